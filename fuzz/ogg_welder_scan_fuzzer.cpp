// ReelWelder's first pass over its inputs (InputScanner: the first pages up to the end of every
// stream's header packets, then the last pages for where each stream ends) and the stream mapping
// that follows it, for the join of a file with itself (ReelWelder -o out a.ogm a.ogm). What the
// scan records must be consistent, the second scan of the same bytes must give the same, and the
// mapping must continue every stream that can be continued.
//
// Input: one byte of options, then the Ogg file.
//   [0]  bit 0: page checksums left as they are (otherwise every page's checksum is set, see
//        ogg_input.h)
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "InputScanner.h"
#include "fuzz_files.h"
#include "name_mesh.h"
#include "ogg_input.h"
#include "prog_event.h"
#include "stream_mapping.h"

namespace {

// What one scan recorded of one input: one entry per serial, the video stream (of the reference
// only) among them, a setup header only for a Vorbis stream with an accepted identification
// header or for a Theora stream.
void checkScan(const name_mesh& input, const video_info* video) {
    std::set<std::uint32_t> serials;
    for (const auto& s : input.streams) {
        FUZZ_CHECK(serials.insert(s->serial).second);
        FUZZ_CHECK(video ? s->mapped == s->serial : !s->mapped);
        FUZZ_CHECK(!s->has_setup || s->vorbis || s->is_theora());
        FUZZ_CHECK(s->last_granule >= -1);
        const double end = s->end_ms();
        FUZZ_CHECK(std::isfinite(end) && end >= 0.0);
    }
    if (video && video->serial) {
        const serials_mesh* v = input.find(*video->serial);
        FUZZ_CHECK(v != nullptr);
        FUZZ_CHECK(v->is_ogm_video());
    }
}

// Both scans read the same bytes: the same streams with the same findings.
void checkSameScan(const name_mesh& a, const name_mesh& b) {
    FUZZ_CHECK(a.streams.size() == b.streams.size());
    for (std::size_t i = 0; i < a.streams.size(); ++i) {
        const serials_mesh& x = *a.streams[i];
        const serials_mesh& y = *b.streams[i];
        FUZZ_CHECK(x.serial == y.serial);
        FUZZ_CHECK(x.vorbis == y.vorbis);
        FUZZ_CHECK(x.has_comments == y.has_comments);
        FUZZ_CHECK(x.comments == y.comments);
        FUZZ_CHECK(x.has_setup == y.has_setup);
        FUZZ_CHECK(x.last_granule == y.last_granule);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceOggReports();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    std::vector<std::uint8_t> file(data + 1, data + size);
    if (!(data[0] & 1))
        fuzz::setOggPageChecksums(file);
    fuzz::MemoryFile memory(file.data(), file.size());

    input_list inputs;
    for (int i = 0; i < 2; ++i) {
        inputs.push_back(std::make_unique<name_mesh>());
        inputs.back()->name = memory.path();
    }
    video_info video;
    try {
        InputScanner(*inputs[0], &video).run();
    } catch (const prog_event&) {
        return 0;
    }
    checkScan(*inputs[0], &video);
    // The later input is scanned without looking for a video stream, which takes away the only
    // refusal the reference's scan has that this one has not.
    try {
        InputScanner(*inputs[1], nullptr).run();
    } catch (const prog_event&) {
        fuzz::finding("the second scan of an input whose first scan passed failed");
    }
    checkScan(*inputs[1], nullptr);
    checkSameScan(*inputs[0], *inputs[1]);

    // As ReelWelder goes on: the mapping, where streams end, the start times.
    map_streams(inputs);
    (void)mapping_report(inputs);
    set_ends_here(inputs);
    set_start_times(inputs, video.serial);
    const name_mesh& reference = *inputs[0];
    const name_mesh& later = *inputs[1];
    std::set<std::uint32_t> mappedTo;
    for (std::size_t i = 0; i < later.streams.size(); ++i) {
        const serials_mesh& s = *later.streams[i];
        FUZZ_CHECK(reference.streams[i]->mapped == reference.streams[i]->serial);
        // Matching is an equality of what the streams carry, so every stream that matches its own
        // copy finds a free reference stream to continue, and none is continued twice.
        const bool continuable = streams_match(*reference.streams[i], s);
        FUZZ_CHECK(s.mapped.has_value() == continuable);
        if (!s.mapped)
            continue;
        FUZZ_CHECK(mappedTo.insert(*s.mapped).second);
        const serials_mesh* ref = reference.find(*s.mapped);
        FUZZ_CHECK(ref != nullptr && streams_match(*ref, s));
        FUZZ_CHECK(!reference.streams[i]->ends_here);
        FUZZ_CHECK(s.ends_here);
    }
    FUZZ_CHECK(reference.start_ms == 0.0);
    FUZZ_CHECK(std::isfinite(reference.duration_ms) && reference.duration_ms >= 0.0);
    FUZZ_CHECK(later.duration_ms == reference.duration_ms);
    FUZZ_CHECK(later.start_ms == reference.duration_ms);
    return 0;
}
