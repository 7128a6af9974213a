// The WAV header walk of riffclip and riffjoin, and what each tool works out from the layout it
// finds: riffclip's clip plan and output header, riffjoin's frame size and header.
//
// Input: two little-endian floats (riffclip's -start and -end seconds, any bit pattern), then
// the file the tools open.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "clip_plan.h"
#include "fuzz_files.h"
#include "join_header.h"
#include "raw_file.h"
#include "wav_format.h"

using namespace smalltools;

namespace {

float floatAt(const std::uint8_t* p) {
    std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                         std::uint32_t(p[3]) << 24;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// riffclip's plan and the header it writes from it.
void clip(const WavLayout& layout, float start, float end) {
    const WavFormat& f = layout.format;
    const riffclip::ClipPlan plan = riffclip::planClip(f.sampleRate, f.blockAlign, layout.dataSize,
                                                       start, end);
    FUZZ_CHECK(plan.totalFrames == layout.dataSize / f.blockAlign);
    if (plan.empty) {
        FUZZ_CHECK(plan.dataSize == 0);
    } else {
        FUZZ_CHECK(plan.startFrame >= 0 && plan.startFrame <= plan.endFrame &&
                   plan.endFrame <= plan.totalFrames);
        FUZZ_CHECK(plan.dataSize == std::uint64_t(plan.endFrame - plan.startFrame) * f.blockAlign);
        FUZZ_CHECK(plan.dataSize <= layout.dataSize);
    }
    FUZZ_CHECK(plan.riffSize == plan.dataSize + 36 + (plan.dataSize & 1));

    // The head riffclip writes must read back as the same samples and sizes.
    const WavHead head(f);
    const std::vector<std::uint8_t> header = head.bytes(head.riffSizeFor(plan.dataSize), plan.dataSize);
    fuzz::MemoryFile written(header.data(), header.size());
    RawFile again;
    FUZZ_CHECK(again.openRead(written.path()));
    WavLayout back;
    FUZZ_CHECK(scanWav(again, back) == WavScan::Ok);
    FUZZ_CHECK(back.dataOffset == std::int64_t(header.size()) && back.dataSize == plan.dataSize);
    FUZZ_CHECK(back.format.sameSamples(f));
}

// riffjoin's checks and header for an input it would merge.
void join(const WavLayout& layout) {
    const WavFormat& f = layout.format;
    const std::uint32_t frameBytes = f.channels * ((f.bitsPerSample + 7u) / 8u);
    if (f.coding() == SampleCoding::Compressed || frameBytes == 0 || frameBytes > 0xFFFF || layout.dataSize == 0 ||
        layout.dataSize >= riffjoin::kUnknownSize || layout.dataSize % frameBytes != 0)
        return;
    const WavFormat format = riffjoin::joinFormat(f, frameBytes);
    FUZZ_CHECK(format.blockAlign == frameBytes);
    const WavHead head(format);
    const std::vector<std::uint8_t> header = riffjoin::joinHeader(head, layout.dataSize / frameBytes);
    FUZZ_CHECK(getLe32(header.data() + header.size() - 4) == layout.dataSize);
    (void)riffjoin::joinHeader(head, riffjoin::kUnknownFrames);
}

// The tag chunks the tools carry: read whole, written into a head before the data chunk, and
// found again there by the same walk.
void keptChunks(RawFile& in, const WavLayout& layout) {
    std::vector<std::uint8_t> kept;
    if (!readKeptChunks(in, layout, kept))
        return;
    shiftBextTimeReference(kept, layout.dataSize);
    const WavHead head(layout.format, kept);
    const std::vector<std::uint8_t> header = head.bytes(head.riffSizeFor(layout.dataSize), layout.dataSize);
    FUZZ_CHECK(header.size() == head.size());
    fuzz::MemoryFile written(header.data(), header.size());
    RawFile again;
    FUZZ_CHECK(again.openRead(written.path()));
    WavLayout back;
    FUZZ_CHECK(scanWav(again, back) == WavScan::Ok);
    FUZZ_CHECK(back.dataOffset == std::int64_t(header.size()) && back.dataSize == layout.dataSize);
    FUZZ_CHECK(back.kept.size() == layout.kept.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    const float start = floatAt(data);
    const float end = floatAt(data + 4);
    fuzz::MemoryFile input(data + 8, size - 8);

    RawFile in;
    if (!in.openRead(input.path()))
        fuzz::finding("the memory file cannot be opened");
    WavLayout layout;
    const WavScan result = scanWav(in, layout);
    if (result != WavScan::Ok)
        return 0;
    // A format chunk may also follow the data chunk: the data can begin right after "WAVE".
    FUZZ_CHECK(layout.dataOffset >= 20 && layout.dataOffset <= std::int64_t(size - 8));
    join(layout);
    keptChunks(in, layout);
    // riffclip refuses these before planning
    if (layout.format.blockAlign == 0 || layout.format.coding() == SampleCoding::Compressed)
        return 0;
    const float inf = std::numeric_limits<float>::infinity();
    clip(layout, start, end);
    clip(layout, 0.0f, inf);
    clip(layout, -1.0f, 0.5f);
    clip(layout, end, start);
    clip(layout, std::numeric_limits<float>::quiet_NaN(), -inf);
    return 0;
}
