// ffprobe and ffmpeg run on a WAV file.
#include "wav_probe.h"

#include <sstream>

#include "run_process.h"

namespace testsupport {

WavProbe probeWav(const std::string& path) {
    WavProbe p;
    // With default=noprint_wrappers=1 each entry comes out as one key=value line, and container
    // tags come out as TAG:name=value.
    const ProcessResult info = runProcess(
        "/usr/bin/ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                             "stream=codec_name,sample_rate,channels:format_tags", "-of",
                             "default=noprint_wrappers=1", path});
    std::istringstream lines(info.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        // Lines without '=' are skipped; std::stoi throws when a rate or channel value is not a
        // number.
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name")
            p.codec = value;
        else if (key == "sample_rate")
            p.sampleRate = std::stoi(value);
        else if (key == "channels")
            p.channels = std::stoi(value);
        else if (key.rfind("TAG:", 0) == 0)
            p.tags[key.substr(4)] = value;
    }
    // One 16-bit channel out, so that the byte count gives the frames whatever the input's format.
    const ProcessResult decoded = runProcess(
        "/usr/bin/ffmpeg", {"-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-f", "s16le",
                            "-c:a", "pcm_s16le", "-"});
    // Standard error is kept whatever the exit status, so a failed decode still reports why.
    p.complaints = decoded.err;
    if (decoded.exitCode == 0)
        p.frames = static_cast<std::int64_t>(decoded.out.size() / 2);
    return p;
}

} // namespace testsupport
