// The header riffjoin writes: the format and the kept chunks of the first merged input, and sizes
// that saturate at 0xFFFFFF00, the value a reader finds in a stream whose header could not be
// rewritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The narrowest format that holds every sample of every one of `inputs` exactly, for inputs of
// one sample rate and channel count that differ in sample format: the widest integer size when
// all are integers; 32-bit float when the integers among floats are of at most 24 bits and the
// floats of 32; 64-bit float otherwise. Integers are taken at their container size (the valid
// bits of an extensible chunk pad with zeros, which widen exactly). Nothing when some input's
// samples fit in no such format (integers wider than 32 bits, floats other than 32 or 64 bits)
// or the inputs differ in rate or channels. The result is WAVE_FORMAT_EXTENSIBLE for integers
// of more than 16 bits or more than 2 channels (the first input's channel mask kept when it
// has one), plain format 3 for floats of at most 2 channels.
std::optional<smalltools::WavFormat> widenedFormat(const std::vector<smalltools::WavFormat>& inputs);

// Converts `frames` frames of `from` at `in` into `to` (as widenedFormat gives it), appending to
// `out`: integers widen by a shift to the left (8-bit unsigned samples are first made signed),
// integers become floats as x / 2^(bits-1), 32-bit floats become 64-bit ones. Every value is
// kept exactly.
void convertFrames(const smalltools::WavFormat& from, const smalltools::WavFormat& to,
                   const std::uint8_t* in, std::size_t frames, std::vector<std::uint8_t>& out);

} // namespace riffjoin
