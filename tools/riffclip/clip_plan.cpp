// Frame arithmetic of riffclip.
#include "clip_plan.h"

#include <algorithm>
#include <cmath>

namespace riffclip {

namespace {
std::int64_t frameAt(std::uint32_t sampleRate, float seconds) {
    double f = std::trunc(static_cast<double>(sampleRate) * static_cast<double>(seconds));
    // Far beyond any 32-bit data size: keeps the conversion defined for absurd times.
    constexpr double kLimit = 9.0e15;
    if (std::isnan(f))
        return 0;
    return static_cast<std::int64_t>(std::clamp(f, -kLimit, kLimit));
}
} // namespace

ClipPlan planClip(std::uint32_t sampleRate, std::uint16_t blockAlign, std::uint32_t dataSize,
                  float startSeconds, float endSeconds) {
    ClipPlan p;
    p.totalFrames = dataSize / blockAlign;
    p.startFrame = frameAt(sampleRate, startSeconds);
    if (p.startFrame < 0)
        p.startFrame = 0;
    p.endFrame = frameAt(sampleRate, endSeconds);
    if (p.endFrame > p.totalFrames)
        p.endFrame = p.totalFrames;
    if (p.endFrame < p.startFrame) {
        p.empty = true;
        p.dataSize = 0;
    } else {
        // Whole frames only: bytes after the last whole frame of the data chunk are not copied,
        // so they are not declared either. At most dataSize, so it fits.
        p.dataSize = static_cast<std::uint32_t>((p.endFrame - p.startFrame) * blockAlign);
    }
    p.riffSize = p.dataSize + 36 + (p.dataSize & 1);
    return p;
}

} // namespace riffclip
