// What FFmpeg makes of a WAV file that a test wrote or had written: its audio stream, its tags,
// and how many frames decode from it before its end.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace testsupport {

struct WavProbe {
    std::string codec;                         // ffprobe's codec name ("pcm_s24le", ...)
    int sampleRate = 0;
    int channels = 0;
    std::map<std::string, std::string> tags;   // the container's tags, as ffprobe names them
    std::int64_t frames = -1;                  // frames decoded to the end; -1 when none could be
    std::string complaints;                    // what ffmpeg said while decoding (empty: nothing)
};

WavProbe probeWav(const std::string& path);

} // namespace testsupport
