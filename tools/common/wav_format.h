// WAV layout: finding the format and data chunks by walking the RIFF chunks, and the canonical
// 44-byte header that riffclip and riffjoin write.
#pragma once

#include <array>
#include <cstdint>

#include "raw_file.h"

namespace smalltools {

struct WavFormat {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 2;
    std::uint32_t sampleRate = 44100;
    std::uint32_t byteRate = 176400;
    std::uint16_t blockAlign = 4;
    std::uint16_t bitsPerSample = 16;
    // For WAVE_FORMAT_EXTENSIBLE: the first two bytes of the sub-format GUID (1 PCM, 3 float).
    std::uint16_t subFormatTag = 0;

    // The tag a 16-byte format chunk must carry to describe the same samples.
    std::uint16_t plainFormatTag() const;
    bool sameSamples(const WavFormat& other) const;
};

enum class WavScan {
    Ok,            // format and data chunk found
    NotWav,        // not "RIFF"/"WAVE", or no usable format chunk before the data chunk
    NoDataChunk,   // the file ended before a data chunk
    DataSizeCut,   // the file ended inside the data chunk's size field
};

struct WavLayout {
    WavFormat format;
    std::int64_t dataOffset = 0;   // first sample byte
    std::uint32_t dataSize = 0;    // as declared by the data chunk
};

// Walks the chunks from the start of `file`; on Ok the file is positioned at dataOffset.
WavScan scanWav(RawFile& file, WavLayout& layout);

using WavHeader = std::array<std::uint8_t, 44>;

// Canonical header: RIFF, WAVE, a 16-byte fmt chunk with `format`'s fields, data chunk.
WavHeader canonicalHeader(const WavFormat& format, std::uint32_t riffSize, std::uint32_t dataSize);

void putLe16(std::uint8_t* p, std::uint16_t v);
void putLe32(std::uint8_t* p, std::uint32_t v);
std::uint16_t getLe16(const std::uint8_t* p);
std::uint32_t getLe32(const std::uint8_t* p);

} // namespace smalltools
