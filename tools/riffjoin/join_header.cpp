// Header arithmetic of riffjoin.
#include "join_header.h"

namespace riffjoin {

smalltools::WavFormat defaultJoinFormat() {
    return joinFormat(smalltools::WavFormat{}, 4);
}

smalltools::WavFormat joinFormat(const smalltools::WavFormat& format, std::uint32_t frameBytes) {
    smalltools::WavFormat f;
    f.formatTag = 1;
    f.channels = format.channels;
    f.sampleRate = format.sampleRate;
    f.bitsPerSample = format.bitsPerSample;
    f.blockAlign = static_cast<std::uint16_t>(frameBytes);
    f.byteRate = format.sampleRate * frameBytes;
    return f;
}

smalltools::WavHeader joinHeader(const smalltools::WavFormat& format, std::uint64_t totalFrames) {
    // Computed in floating point so that the saturation test sees the true size.
    const double limit = kUnknownSize;
    double x = static_cast<double>(totalFrames) * format.blockAlign;
    std::uint32_t riff = x + 36 < limit ? static_cast<std::uint32_t>(x + 36) : kUnknownSize;
    std::uint32_t data = x < limit ? static_cast<std::uint32_t>(x) : kUnknownSize;
    return smalltools::canonicalHeader(format, riff, data);
}

} // namespace riffjoin
