// The header riffjoin writes: the format and the kept chunks of the first merged input, and sizes
// that saturate at 0xFFFFFF00, the value a reader finds in a stream whose header could not be
// rewritten.
#pragma once

#include <cstdint>
#include <vector>

#include "wav_format.h"

namespace riffjoin {

inline constexpr std::uint32_t kUnknownSize = 0xFFFFFF00u;
// Frame count of the first header, written before any size is known.
inline constexpr std::uint64_t kUnknownFrames = 0xFFFFFFFFull;

// Format declared when no input is merged: 16-bit stereo PCM at 44,100 Hz.
smalltools::WavFormat defaultJoinFormat();

// `format` (its coding, format chunk and extensible fields kept) declaring frames of
// `frameBytes` bytes.
smalltools::WavFormat joinFormat(const smalltools::WavFormat& format, std::uint32_t frameBytes);

std::vector<std::uint8_t> joinHeader(const smalltools::WavHead& head, std::uint64_t totalFrames);

} // namespace riffjoin
