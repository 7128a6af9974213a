// trimvale-besplit: the besplit role of the cut engine for elementary audio streams (ac3, aac,
// mpa, mp1, pcm, dts).
//   cut:  trimvale-besplit -core( -input SRC -output OUT -type EXT -a ) -split( S E )
//   join: trimvale-besplit -core( -input LIST -prefix OUT -type EXT -join )
// S and E are seconds. LIST names the inputs, one per line. An output that is a file the job
// reads (the source, the list or a file it names) is refused.
//
// Cuts are stream copies by ffmpeg into the raw format of the type, so both ends fall on whole
// audio frames (AC3 32 ms at 48 kHz, AAC 1024 samples, MPEG audio 1152, DTS 512): the part
// starts with the first frame that begins at or after S and ends with the last that begins
// before E. Joins are byte concatenation, which is how these streams are meant to follow one
// another. PCM has no header: it is taken as 48 kHz, 2 channels, 16-bit little endian (the DVD
// LPCM dump convention) and cut by byte arithmetic on whole sample frames of 4 bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "media_role.h"
#include "tool_process.h"

namespace fs = std::filesystem;

namespace {

const char* kRole = "trimvale-besplit";

constexpr std::uint64_t kPcmRate = 48000;
constexpr std::uint64_t kPcmFrameBytes = 4;   // 2 channels of 16 bits

int usage() {
    std::fprintf(stderr,
                 "Usage: trimvale-besplit -core( -input SRC -output OUT -type EXT -a ) -split( S E )\n"
                 "       trimvale-besplit -core( -input LIST -prefix OUT -type EXT -join )\n"
                 "  EXT: ac3, aac, mpa, mp1, pcm or dts; S and E in seconds\n");
    return 2;
}

// The raw muxer that writes a stream of the type.
std::string muxerOf(const std::string& type) {
    static const std::map<std::string, std::string> muxers = {
        {"ac3", "ac3"}, {"aac", "adts"}, {"mpa", "mp2"}, {"mp1", "mp2"}, {"dts", "dts"}};
    auto it = muxers.find(type);
    return it == muxers.end() ? std::string() : it->second;
}

// Empty when the file is a stream of the type (as ffmpeg reads it), otherwise why not: a file of
// another kind must not come out under the type's name.
std::string checkStream(const std::string& path, const std::string& type) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) == 0)
        return "cannot read " + path;
    if (type == "pcm")
        return {};   // any bytes are headerless PCM
    static const std::map<std::string, std::vector<std::string>> codecs = {
        {"ac3", {"ac3", "eac3"}}, {"aac", {"aac"}}, {"mpa", {"mp1", "mp2", "mp3"}},
        {"mp1", {"mp1", "mp2", "mp3"}}, {"dts", {"dts"}}};
    const std::string codec = media::audioCodec(path);
    const std::vector<std::string>& wanted = codecs.at(type);
    if (std::find(wanted.begin(), wanted.end(), codec) == wanted.end())
        return path + " is not " + type + " audio";
    return media::checkReadable(path);
}

// Copies `count` bytes from `in` (already positioned) to `out`; false on a read or write error
// or a stop.
// Copies `count` bytes; what went wrong, or an empty text. A short read blames the source, a
// failed write (a full disk) the target.
std::string copyBytes(std::ifstream& in, std::ofstream& out, std::uint64_t count, const std::string& source,
                      const std::string& target) {
    std::vector<char> buffer(1 << 16);
    while (count > 0) {
        if (outside::stopSignal())
            return "stopped";
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        in.read(buffer.data(), static_cast<std::streamsize>(chunk));
        if (in.gcount() != static_cast<std::streamsize>(chunk))
            return "cannot copy from " + source;
        out.write(buffer.data(), static_cast<std::streamsize>(chunk));
        if (!out)
            return "cannot write " + target;
        count -= chunk;
    }
    return {};
}

// `named` is the output as the user gave it, for messages; `target` the file written.
std::string cutPcm(const std::string& source, const std::string& target, const std::string& named, double start,
                   double end) {
    std::error_code ec;
    std::uint64_t size = fs::file_size(source, ec);
    if (ec)
        return "cannot read " + source;
    std::uint64_t frames = size / kPcmFrameBytes;
    auto frameAt = [&](double t) {
        return std::min<std::uint64_t>(frames, static_cast<std::uint64_t>(std::llround(t * kPcmRate)));
    };
    std::uint64_t first = frameAt(start), last = frameAt(end);
    if (last <= first)
        return "the range lies beyond the end of " + source;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!in || !out)
        return "cannot open " + source;
    in.seekg(static_cast<std::streamoff>(first * kPcmFrameBytes));
    const std::string copied = copyBytes(in, out, (last - first) * kPcmFrameBytes, source, named);
    if (!copied.empty())
        return copied;
    out.close();
    return out.fail() ? "cannot write " + named : std::string();
}

std::string cut(const std::string& source, const std::string& output, const std::string& type,
                const std::string& startText, const std::string& endText) {
    std::optional<double> start = media::seconds(startText), end = media::seconds(endText);
    if (!start || !end)
        return "unreadable time " + (start ? endText : startText);
    if (*end <= *start)
        return "the end " + endText + " is not after the start " + startText;
    // The output replaces the file at its name only after success; the source there is refused.
    std::string why = media::refuseInputAsOutput({source}, output);
    if (!why.empty())
        return why;
    why = checkStream(source, type);
    if (!why.empty())
        return why;
    media::OutputSlot slot(output);
    if (!slot.valid())
        return "cannot create a work folder beside " + output;
    if (type == "pcm") {
        why = cutPcm(source, slot.temporary(), output, *start, *end);
    } else {
        why = media::ffmpeg({"-i", media::fileUrl(source), "-ss", media::secondsText(*start), "-to",
                             media::secondsText(*end), "-map", "0:a:0", "-c", "copy", "-map_metadata",
                             "-1", "-f", muxerOf(type), media::fileUrl(slot.temporary())});
    }
    if (!why.empty())
        return why;
    if (!slot.commit())
        return "the range " + startText + "-" + endText + " of " + source + " holds no audio";
    return {};
}

std::string join(const std::string& listFile, const std::string& output, const std::string& type) {
    std::optional<std::vector<std::string>> lines = media::readLines(listFile);
    if (!lines)
        return "cannot read the list " + listFile;
    std::vector<std::string> inputs;
    for (const std::string& line : *lines)
        if (!line.empty())
            inputs.push_back(line);
    if (inputs.empty())
        return "the list " + listFile + " names no input";
    std::vector<std::string> read = inputs;
    read.push_back(listFile);
    std::string refused = media::refuseInputAsOutput(read, output);
    if (!refused.empty())
        return refused;
    // Every input must be a stream of the type, so that the result is one too.
    for (const std::string& input : inputs) {
        if (outside::stopSignal())
            return "stopped";
        std::string why = checkStream(input, type);
        if (!why.empty())
            return why;
    }
    media::OutputSlot slot(output);
    if (!slot.valid())
        return "cannot create a work folder beside " + output;
    std::ofstream out(slot.temporary(), std::ios::binary | std::ios::trunc);
    for (const std::string& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        std::error_code ec;
        std::uint64_t size = fs::file_size(input, ec);
        if (!in || ec)
            return "cannot copy " + input;
        const std::string copied = copyBytes(in, out, size, input, output);
        if (!copied.empty())
            return copied;
    }
    out.close();
    if (out.fail() || !slot.commit())
        return "cannot write " + output;
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output, prefix, type, start, end;
    bool joining = false, splitting = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == "-input")
            ok = value(input);
        else if (arg == "-output")
            ok = value(output);
        else if (arg == "-prefix")
            ok = value(prefix);
        else if (arg == "-type")
            ok = value(type);
        else if (arg == "-split(") {
            ok = value(start) && value(end);
            splitting = true;
        } else if (arg == "-join")
            joining = true;
        else if (arg != "-core(" && arg != ")" && arg != "-a")
            ok = false;
        if (!ok)
            return usage();
    }
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (input.empty() || (type != "pcm" && muxerOf(type).empty()) || joining == splitting)
        return usage();
    if ((splitting && output.empty()) || (joining && prefix.empty()))
        return usage();

    // A stop ends the role with its work folder removed, half-written output and all.
    outside::catchStopSignals();
    std::string why = splitting ? cut(input, output, type, start, end) : join(input, prefix, type);
    if (outside::stopSignal())
        return 128 + outside::stopSignal();
    return why.empty() ? 0 : media::fail(kRole, why);
}
