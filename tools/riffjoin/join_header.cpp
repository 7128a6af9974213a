// Header arithmetic of riffjoin.
#include "join_header.h"

namespace riffjoin {

smalltools::WavFormat defaultJoinFormat() {
    return joinFormat(smalltools::WavFormat{}, 4);
}

smalltools::WavFormat joinFormat(const smalltools::WavFormat& format, std::uint32_t frameBytes) {
    smalltools::WavFormat f = format;
    f.blockAlign = static_cast<std::uint16_t>(frameBytes);
    f.byteRate = format.sampleRate * frameBytes;
    return f;
}

std::vector<std::uint8_t> joinHeader(const smalltools::WavHead& head, std::uint64_t totalFrames) {
    // Computed in floating point so that the saturation test sees the true size.
    const double limit = kUnknownSize;
    const double x = static_cast<double>(totalFrames) * head.format().blockAlign;
    const double rest = static_cast<double>(head.size() - 8);
    std::uint32_t riff = x + rest < limit ? static_cast<std::uint32_t>(x + rest) : kUnknownSize;
    std::uint32_t data = x < limit ? static_cast<std::uint32_t>(x) : kUnknownSize;
    return head.bytes(riff, data);
}

} // namespace riffjoin
