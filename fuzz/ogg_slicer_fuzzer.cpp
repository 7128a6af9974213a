// ReelSlicer's first pass over an Ogg Media file and the cut planning on the video index it
// builds, as ReelSlicer -v runs them: no part is written. The index and the plan must keep the
// promises the part writer and the reader of the second pass build on.
//
// Input: 22 bytes of options, then the Ogg file.
//   [0]      bit 0: -f (a cut list); bit 1: -s (a split size); bit 2: page checksums left as they
//            are (otherwise every page's checksum is set, see ogg_input.h); bits 4-7: -n
//   [1]      bits 0-2: number of cut tokens (at most 4); bit 4+i: token i is a time, else a frame
//   [2..5]   the split size in bytes, signed 32-bit little-endian
//   [6..21]  four cut values, signed 32-bit little-endian: a frame number, or for a time its
//            unsigned value in ms, written H:MM:SS.mmm as the program's -f takes it
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CutPointPlanner.h"
#include "FirstPass.h"
#include "InputFile.h"
#include "SlicerOptions.h"
#include "fuzz_files.h"
#include "ogg_input.h"
#include "prog_event.h"

namespace {

constexpr std::size_t kOptionBytes = 22;
constexpr int kMaxTokens = 4;
// No progress line: the pass never counts this many pages.
constexpr std::int64_t kNoProgress = std::numeric_limits<std::int64_t>::max();

std::int32_t le32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

// The "-f" text of the cut tokens.
std::string cutList(const std::uint8_t* options) {
    const int tokens = std::min(options[1] & 7, kMaxTokens);
    std::string list;
    for (int i = 0; i < tokens; ++i) {
        const std::int32_t value = le32(options + 6 + 4 * i);
        char token[48];
        if (options[1] & (0x10 << i)) {
            const std::uint32_t ms = std::uint32_t(value);
            std::snprintf(token, sizeof token, "%u:%02u:%02u.%03u", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                          ms % 1000);
        } else {
            std::snprintf(token, sizeof token, "%" PRId32, value);
        }
        if (!list.empty())
            list += ' ';
        list += token;
    }
    return list;
}

// The video index: one entry per video data packet in file order. Frame numbers start at 0 and
// grow by each packet's duration (at least 1), packet numbers grow, the byte counts never fall
// nor pass the file's size, and every time is a number.
void checkIndex(const FirstPass& pass, std::int64_t inputSize) {
    const std::vector<video_frame>& frames = pass.frames();
    FUZZ_CHECK(frames.empty() || pass.has_video());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const video_frame& f = frames[i];
        FUZZ_CHECK(std::isfinite(f.time));
        FUZZ_CHECK(f.bytes > 0 && f.bytes <= inputSize);
        FUZZ_CHECK(f.frame >= 0 && f.frame < pass.total_frames());
        if (i == 0) {
            FUZZ_CHECK(f.frame == 0);
            continue;
        }
        const video_frame& before = frames[i - 1];
        FUZZ_CHECK(f.packet > before.packet);
        FUZZ_CHECK(f.frame > before.frame);
        FUZZ_CHECK(f.bytes >= before.bytes);
    }
    FUZZ_CHECK(std::isfinite(pass.end_time()));
}

// The plan: cut points in the order of the packets they follow, each right before a frame of the
// index and at that frame's time; splits by size (boundary 1 outside a cut list) on key frames;
// the written-parts count the part writer names its files by matches the plan.
void checkPlan(const CutPointPlanner& planner, const SlicerOptions& options, const FirstPass& pass) {
    const std::vector<video_frame>& frames = pass.frames();
    const std::vector<cut_point>& cuts = planner.cut_points();
    std::size_t at = 0;  // index of the frame after the previous cut
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const cut_point& c = cuts[i];
        FUZZ_CHECK(c.boundary == 0 || c.boundary == 1);
        if (i > 0)
            FUZZ_CHECK(c.packet > cuts[i - 1].packet);
        while (at < frames.size() && frames[at].packet <= c.packet)
            ++at;
        FUZZ_CHECK(at < frames.size() && frames[at].packet == c.packet + 1);
        FUZZ_CHECK(c.time == frames[at].time);
        if (!options.list_mode) {
            FUZZ_CHECK(c.boundary == 1);
            FUZZ_CHECK(frames[at].key);
        }
    }
    FUZZ_CHECK(planner.written_parts() == CutPointPlanner::count_written_parts(options.write, cuts));
    if (!options.list_mode) {
        FUZZ_CHECK(planner.written_parts() == int(cuts.size()) + 1);
        if (options.max_parts > 0)
            FUZZ_CHECK(cuts.size() < options.max_parts);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceOggReports();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kOptionBytes)
        return 0;
    const std::uint8_t* opt = data;
    std::vector<std::uint8_t> file(data + kOptionBytes, data + size);
    if (!(opt[0] & 4))
        fuzz::setOggPageChecksums(file);
    fuzz::MemoryFile memory(file.data(), file.size());

    // ReelSlicer's own order (ReelSlicer.cpp): the options, the refusals that need no reading, the
    // first pass, then the plan.
    SlicerOptions options;
    options.input_name = memory.path();
    try {
        options.input = std::make_unique<InputFile>(options.input_name.c_str(), SlicerOptions::input_buffer_size);
    } catch (const prog_event&) {
        fuzz::finding("the input file cannot be opened");
    }
    if (opt[0] & 1) {
        options.list_mode = true;
        options.write = false;
        options.cuts = SlicerOptions::parse_cut_list(cutList(opt));
    }
    if (opt[0] & 2)
        options.split_size = le32(opt + 2);
    options.max_parts = opt[0] >> 4;
    const std::int64_t inputSize = options.input->size();
    FUZZ_CHECK(inputSize == std::int64_t(file.size()));
    if (!options.list_mode && options.split_size <= 0)
        return 0;  // "No valid split size specified"
    if (options.split_size > 0 && options.split_size >= inputSize)
        return 0;  // already below the split size
    if (options.max_parts == 1)
        return 0;  // no need to cut into 1 part

    FirstPass pass;
    try {
        pass.run(*options.input, kNoProgress);
    } catch (const prog_event&) {
        return 0;
    }
    checkIndex(pass, inputSize);
    if (pass.frames().empty())
        return 0;  // "No video frame found": the planner needs frames

    CutPointPlanner planner(options, pass, inputSize);
    try {
        planner.verify_subsets();
        planner.search();
    } catch (const prog_event&) {
        return 0;
    }
    checkPlan(planner, options, pass);
    return 0;
}
