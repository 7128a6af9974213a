// Media fixtures and probes for tests.
#include "media_probe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "run_process.h"

namespace testsupport {

// "-v error" limits messages to errors and "-y" overwrites existing outputs. Only the exit status
// is kept; all text is dropped.
bool ffmpeg(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> all = {"-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    return runProcess("/usr/bin/ffmpeg", all, {cwd, ""}).exitCode == 0;
}

bool sox(const std::vector<std::string>& args, const std::string& cwd) {
    return runProcess("/usr/bin/sox", args, {cwd, ""}).exitCode == 0;
}

// "-f null -" decodes everything and throws it away. stdout and stderr are joined, and a nonzero
// exit appends "exit status N", so a failure without messages still gives non-empty text.
std::string decoderComplaints(const std::string& path) {
    const ProcessResult r = runProcess("/usr/bin/ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
    return r.out + r.err + (r.exitCode == 0 ? "" : "exit status " + std::to_string(r.exitCode));
}

// inputFormat goes before "-i" to name a demuxer for headerless input. -vn drops video, and stdout
// carries raw little-endian 16-bit mono samples at 44.1 kHz. On failure the result is empty.
std::string decodeMono44k(const std::string& path, const std::vector<std::string>& inputFormat) {
    std::vector<std::string> args = {"-v", "error"};
    args.insert(args.end(), inputFormat.begin(), inputFormat.end());
    args.insert(args.end(), {"-i", path, "-vn", "-ac", "1", "-ar", "44100", "-f", "s16le", "-"});
    ProcessResult r = runProcess("/usr/bin/ffmpeg", args);
    return r.exitCode == 0 ? r.out : std::string();
}

// Two bytes a sample: 88200 bytes give 1.0 s.
double monoSeconds(const std::string& pcm) {
    return pcm.size() / 2 / 44100.0;
}

// The sample range is clamped to the samples present, and fewer than two samples give -1. Example:
// 1 s of a 440 Hz tone has about 880 sign changes, and 880 / 2 / 1.0 gives 440.
double toneAt(const std::string& pcm, double from, double to) {
    const std::size_t first = std::size_t(from * 44100);
    const std::size_t last = std::min(std::size_t(to * 44100), pcm.size() / 2);
    if (last <= first + 1)
        return -1;
    int crossings = 0;
    int16_t previous = 0;
    for (std::size_t i = first; i < last; ++i) {
        int16_t v;
        std::memcpy(&v, pcm.data() + 2 * i, 2);
        // Counts sign changes between neighbouring samples; zero counts as non-negative.
        if (i > first && ((previous < 0) != (v < 0)))
            ++crossings;
        previous = v;
    }
    // Two crossings a period.
    return crossings / 2.0 / (double(last - first) / 44100);
}

double probeDuration(const std::string& path) {
    ProcessResult r = runProcess("/usr/bin/ffprobe", {"-v", "error", "-show_entries",
                                                      "format=duration", "-of", "csv=p=0", path});
    if (r.exitCode != 0 || r.out.empty())
        return -1;
    // ffprobe prints only the number. A non-numeric answer such as "N/A" parses as 0.
    return std::strtod(r.out.c_str(), nullptr);
}

// -count_frames decodes the whole stream to count its frames, so this is slow on long files.
int probeVideoFrames(const std::string& path) {
    ProcessResult r = runProcess("/usr/bin/ffprobe",
                                 {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                  "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    if (r.exitCode != 0 || r.out.empty())
        return -1;
    return std::atoi(r.out.c_str());
}

std::vector<int> probeVideoPacketSizes(const std::string& path) {
    const ProcessResult r = runProcess("/usr/bin/ffprobe",
                                       {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "packet=size", "-of", "csv=p=0", path});
    std::vector<int> sizes;
    std::istringstream in(r.out);
    // Reads whitespace-separated integers until the first non-number. The exit status is not
    // checked, so a failure gives whatever was parsed.
    for (int size; in >> size;)
        sizes.push_back(size);
    return sizes;
}

std::vector<std::string> folderListing(const std::string& folder) {
    std::vector<std::string> names;
    // directory_iterator skips "." and ".." and throws filesystem_error when the folder cannot be
    // opened.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Sorted because the iteration order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
