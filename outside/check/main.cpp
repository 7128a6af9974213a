// trimvale-check: the cut engine's reading of every part and result it makes.
//   trimvale-check FILE --expect SECONDS [--pieces N] [--frames F] [--slack SECONDS] [--grain-of SOURCE]
//   trimvale-check FILE --sum-of INPUT [INPUT ...]
//   trimvale-check FILE --report
// Decodes every audio and video stream of FILE to its end. Exit 0 when no decoder or the
// demuxer complained and the audio and pictures last SECONDS (or the sum of the INPUTs'
// lengths, decoded likewise) within F frames (1 unless given) per piece; otherwise exit 1 with the reason on
// standard error. A frame is the longest one FILE holds, or of SOURCE's audio packets when
// --grain-of names the file it was cut from (a part of one media object cannot tell its grain).
// A stream that the source (or an input) gives nothing of is not asked of FILE.
// --report prints what was measured ("audio 12.345 frame 0.026 video 12.320 frame 0.040
// problems 0") and exits 0 when the file could be read at all.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MediaCheck.h"

namespace {

int usage()
{
    std::fprintf(stderr, "Usage: trimvale-check FILE --expect SECONDS [--pieces N] [--frames F] [--slack SECONDS] [--grain-of SOURCE]\n"
                         "       trimvale-check FILE --sum-of INPUT [INPUT ...]\n"
                         "       trimvale-check FILE --report\n");
    return 2;
}

bool number(const char* text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == '\0' && *out >= 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string file = argv[1];
    double expect = -1, slack = 0, pieces = 1, frames = 1;
    bool report = false;
    std::vector<std::string> inputs;
    std::string grainOf;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--grain-of" && i + 1 < argc) {
            grainOf = argv[++i];
        } else if (arg == "--report") {
            report = true;
        } else if (arg == "--sum-of") {
            for (++i; i < argc; ++i)
                inputs.push_back(argv[i]);
        } else if (i + 1 < argc && (arg == "--expect" || arg == "--pieces" || arg == "--slack" || arg == "--frames")) {
            double value = 0;
            if (!number(argv[++i], &value))
                return usage();
            (arg == "--expect" ? expect : arg == "--pieces" ? pieces : arg == "--frames" ? frames : slack) = value;
        } else {
            return usage();
        }
    }
    if (!report && expect < 0 && inputs.empty())
        return usage();

    // Streams the source (or an input of a join) cannot give are not asked of the result.
    std::vector<std::string> skip;
    for (const std::string& origin : inputs.empty() ? std::vector<std::string>{grainOf} : inputs)
        if (!origin.empty())
            for (const std::string& name : mediainfo::unreadableStreams(origin))
                if (std::find(skip.begin(), skip.end(), name) == skip.end())
                    skip.push_back(name);
    mediainfo::DecodeReport r = mediainfo::decodeWhole(file, nullptr, skip);
    if (report) {
        std::printf("audio %.3f frame %.3f video %.3f frame %.3f problems %zu\n", r.audioSeconds, r.audioFrameSeconds,
                    r.videoSeconds, r.videoFrameSeconds, r.problems.size());
        for (const std::string& p : r.problems)
            std::printf("  %s\n", p.c_str());
        return r.opened ? 0 : 1;
    }
    double expectVideo = expect;
    if (!inputs.empty()) {
        expect = expectVideo = 0;
        for (const std::string& input : inputs) {
            // Measured as the result is: decoded (packet times alone are not kept by every
            // container), sound and pictures each on its own.
            const mediainfo::DecodeReport in = mediainfo::decodeWhole(input, nullptr, skip);
            const double s = in.hasAudio ? in.audioSeconds : in.videoSeconds;
            expectVideo += in.hasVideo ? in.videoSeconds : s;
            if (s <= 0) {
                std::fprintf(stderr, "trimvale-check: %s: its length cannot be read\n", input.c_str());
                return 1;
            }
            expect += s;
        }
        pieces = double(inputs.size());
        for (const std::string& input : inputs)
            r.audioFrameSeconds = std::max(r.audioFrameSeconds, mediainfo::audioGrain(input));
    }
    if (!grainOf.empty())
        r.audioFrameSeconds = std::max(r.audioFrameSeconds, mediainfo::audioGrain(grainOf));
    if (const auto why = mediainfo::judge(r, expect, expectVideo, int(pieces), slack, int(frames))) {
        std::fprintf(stderr, "trimvale-check: %s: %s\n", file.c_str(), why->c_str());
        return 1;
    }
    return 0;
}
