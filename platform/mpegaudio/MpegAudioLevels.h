// Peak levels over time of an MPEG audio file, for drawing its level curve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mpegaudio {

class MpegAudioLevels {
public:
    struct Curve {
        // One value per slice of `sliceMs` milliseconds: the left channel's peak in the low
        // 16 bits, the right channel's in the high 16 bits, each 0 (silence) to 32768 (full
        // scale). A mono file gives the same peak on both sides.
        std::vector<uint32_t> levels;
        int sliceMs = 0;
        double seconds = 0;  // decoded length
    };

    // Decodes the whole file. An empty curve when it cannot be decoded; never throws.
    static Curve decode(const std::string& path, int sliceMs);

    static uint16_t left(uint32_t level) { return static_cast<uint16_t>(level & 0xFFFF); }
    static uint16_t right(uint32_t level) { return static_cast<uint16_t>(level >> 16); }
};

}  // namespace mpegaudio
