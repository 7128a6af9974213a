// Frame arithmetic of riffclip without files.
#include <gtest/gtest.h>

#include "clip_plan.h"

namespace {

// One row of the table: a format (rate in frames per second, align in bytes per frame), a data
// chunk size in bytes and the seconds asked for, then the frames, declared data size and emptiness
// that planClip must return.
struct PlanCase {
    const char* label;
    std::uint32_t rate;
    std::uint16_t align;
    std::uint32_t dataSize;
    float start, end;
    std::int64_t startFrame, endFrame;
    std::uint32_t dataOut;
    bool empty;
};

TEST(ClipPlan, FramesAndDeclaredSizes) {
    // For the first row, 10 s × 44,100 is frame 441,000 and 20 s is frame 882,000, so (882,000 −
    // 441,000) × 4 bytes gives 1,764,000. The end frame is clamped to the whole frames in the
    // data, even when the clip is empty, while a negative end stays negative. Empty is set in the
    // rows whose end frame falls below the start frame. Equal frames give zero bytes with empty
    // false.
    const PlanCase cases[] = {
        {"ten to twenty seconds", 44100, 4, 30 * 176400, 10.0f, 20.0f, 441000, 882000, 1764000, false},
        {"start truncated to a frame", 44100, 4, 30 * 176400, 1.5f, 2.0f, 66150, 88200, 88200, false},
        {"negative start counts as 0", 44100, 4, 30 * 176400, -3.0f, 1.0f, 0, 44100, 176400, false},
        {"end beyond the data is lowered", 8000, 1, 8000, 0.5f, 60.0f, 4000, 8000, 4000, false},
        {"no end: nothing, not even the stray bytes", 44100, 4, 4003, 0.0f, 0.0f, 0, 0, 0, false},
        {"stray bytes after the last frame are not declared", 48000, 2, 9601, 0.0f, 1.0f, 0, 4800,
         9600, false},
        {"odd data size", 8000, 1, 1001, 0.0f, 1.0f, 0, 1001, 1001, false},
        // Seconds are single precision: 3723.37 is held as 3723.3701171875 and 3723.38 as
        // 3723.3798828125; exact decimals would give frames 164200617 and 164201058.
        {"an hour in single precision", 44100, 4, 0xFFFFFFF0u, 3723.37f, 3723.38f, 164200622,
         164201052, 1720, false},
        {"end before start", 44100, 4, 30 * 176400, 5.0f, 2.0f, 220500, 88200, 0, true},
        {"start beyond the data", 44100, 2, 44100 * 2, 3.0f, 4.0f, 132300, 44100, 0, true},
        {"negative end", 44100, 4, 176400, 0.0f, -1.0f, 0, -44100, 0, true},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.label);
        riffclip::ClipPlan p = riffclip::planClip(c.rate, c.align, c.dataSize, c.start, c.end);
        EXPECT_EQ(p.startFrame, c.startFrame);
        EXPECT_EQ(p.endFrame, c.endFrame);
        // The declared size counts whole frames only: 9,601 bytes of 2-byte frames give 4,800
        // frames and 9,600 bytes, with the stray byte left out.
        EXPECT_EQ(p.dataSize, c.dataOut);
        // An odd data chunk is followed by a pad byte that the RIFF size counts.
        EXPECT_EQ(p.riffSize, c.dataOut + 36 + c.dataOut % 2);
        EXPECT_EQ(p.empty, c.empty);
    }
}

} // namespace
