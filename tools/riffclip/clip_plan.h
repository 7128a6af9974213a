// Frame arithmetic of riffclip: which frames a start and an end time select, and the sizes the
// output header declares.
#pragma once

#include <cstdint>

namespace riffclip {

struct ClipPlan {
    std::int64_t totalFrames = 0;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    std::uint32_t dataSize = 0;   // declared data size of the output: whole frames
    // dataSize + 36, and one more when dataSize is odd: the pad byte that follows an odd chunk.
    std::uint32_t riffSize = 0;
    // The end frame lies before the start frame (an end before the start, or a start beyond
    // the data): there is nothing to copy and the sizes are those of an empty WAV.
    bool empty = false;
};

// Times are single-precision seconds; each frame index is the rate times the seconds, formed
// in double precision and truncated toward zero. A negative start counts as 0; an end beyond
// the data is lowered to the total frame count. `blockAlign` must not be 0.
ClipPlan planClip(std::uint32_t sampleRate, std::uint16_t blockAlign, std::uint32_t dataSize,
                  float startSeconds, float endSeconds);

} // namespace riffclip
