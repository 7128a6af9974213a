// Exact playing time of elementary audio streams that carry no length in any header.
#pragma once

#include <string>

namespace mediainfo {

// True for the demuxers (libavformat names, as the player's core reports them in its
// file-format) whose length is only a guess from the first frames' bit rate: ADTS AAC, AC3,
// E-AC3 and DTS streams.
bool lengthIsGuessed(const std::string& formatName);

// Seconds of audio in `path`, summed from every frame's duration, when it is such a stream; 0
// otherwise or when it cannot be read. The last file measured is remembered while its size and
// times stay the same, so asking again reads nothing.
double elementaryStreamSeconds(const std::string& path);

}  // namespace mediainfo
