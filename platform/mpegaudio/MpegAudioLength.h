// Exact playing time of an MPEG audio file (layer 1, 2 or 3), measured by reading every frame.
#pragma once

#include <string>

namespace mpegaudio {

class MpegAudioLength {
public:
    // Seconds of audio in `path`, counted frame by frame (not estimated from a header or a bit
    // rate). 0 when the file cannot be opened or holds no MPEG audio; never throws.
    // The last measured file is remembered: asked again, through any name, while it is
    // unchanged (same size, modification and change times) it is not read again.
    static double seconds(const std::string& path);

    // The same count with every frame's samples, the encoder's delay and padding that a LAME
    // header names included: the length players give that read the frame count of a length
    // header, or estimate it from the bit rate, without gapless trimming. Remembered likewise.
    static double framesSeconds(const std::string& path);

    // True when the first frame carries a Xing, Info or VBRI header, from which readers take an
    // exact length. Without one, readers estimate the length from the first frame's bit rate.
    static bool hasLengthHeader(const std::string& path);
};

}  // namespace mpegaudio
