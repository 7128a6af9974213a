// RIFF chunk walk and canonical WAV header construction.
#include "wav_format.h"

#include <cstring>

namespace smalltools {

void putLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t getLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t getLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t WavFormat::plainFormatTag() const {
    constexpr std::uint16_t kExtensible = 0xFFFE;
    return formatTag == kExtensible && subFormatTag != 0 ? subFormatTag : formatTag;
}

bool WavFormat::sameSamples(const WavFormat& other) const {
    return plainFormatTag() == other.plainFormatTag() && channels == other.channels &&
           sampleRate == other.sampleRate && bitsPerSample == other.bitsPerSample &&
           blockAlign == other.blockAlign;
}

WavScan scanWav(RawFile& file, WavLayout& layout) {
    std::uint8_t head[12];
    if (!file.seek(0) || file.readFull(head, sizeof head) != sizeof head ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return WavScan::NotWav;

    bool haveFormat = false;
    std::int64_t pos = 12;
    for (;;) {
        std::uint8_t chunk[8];
        std::int64_t got = file.readFull(chunk, sizeof chunk);
        if (got >= 4 && std::memcmp(chunk, "data", 4) == 0 && got < 8)
            return haveFormat ? WavScan::DataSizeCut : WavScan::NotWav;
        if (got < 8)
            return haveFormat ? WavScan::NoDataChunk : WavScan::NotWav;
        std::uint32_t size = getLe32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return WavScan::NotWav;
            layout.dataOffset = pos + 8;
            layout.dataSize = size;
            return WavScan::Ok;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::uint8_t f[40] = {};
            std::size_t want = size < sizeof f ? size : sizeof f;
            if (size < 16 || file.readFull(f, want) != static_cast<std::int64_t>(want))
                return WavScan::NotWav;
            WavFormat& fmt = layout.format;
            fmt.formatTag = getLe16(f);
            fmt.channels = getLe16(f + 2);
            fmt.sampleRate = getLe32(f + 4);
            fmt.byteRate = getLe32(f + 8);
            fmt.blockAlign = getLe16(f + 12);
            fmt.bitsPerSample = getLe16(f + 14);
            fmt.subFormatTag = want >= 26 ? getLe16(f + 24) : 0;
            haveFormat = true;
        }
        // Chunk bodies are padded to an even length.
        pos += 8 + static_cast<std::int64_t>(size) + (size & 1);
        if (!file.seek(pos))
            return haveFormat ? WavScan::NoDataChunk : WavScan::NotWav;
    }
}

WavHeader canonicalHeader(const WavFormat& format, std::uint32_t riffSize, std::uint32_t dataSize) {
    WavHeader h{};
    std::memcpy(h.data(), "RIFF", 4);
    putLe32(h.data() + 4, riffSize);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    putLe32(h.data() + 16, 16);
    putLe16(h.data() + 20, format.plainFormatTag());
    putLe16(h.data() + 22, format.channels);
    putLe32(h.data() + 24, format.sampleRate);
    putLe32(h.data() + 28, format.byteRate);
    putLe16(h.data() + 32, format.blockAlign);
    putLe16(h.data() + 34, format.bitsPerSample);
    std::memcpy(h.data() + 36, "data", 4);
    putLe32(h.data() + 40, dataSize);
    return h;
}

} // namespace smalltools
