// trimvale-mpgtx: the mpgtx role of the cut engine for MPEG-1/2 program and transport streams.
//   trimvale-mpgtx -s "source" [S-E] -f -o NAME        cut the range into NAME
//   trimvale-mpgtx -j --force A B ... -f -o "target"   join the files in order
// S and E are [h:]mm:ss.ss from the first frame; either may be empty for the file's start or end.
// The command lines are mpgtx's; the work is a packet copy that starts each range at the picture
// group at or before S and gives results whose timestamps run on from 0 (see mpeg_remux.h).
#include <cstdio>
#include <string>
#include <vector>

#include "mpeg_remux.h"
#include "tool_process.h"
#include "mpgtx_range.h"
#include "time_text.h"

namespace {

int usage() {
    std::fprintf(stderr, "Usage: trimvale-mpgtx -s source [start-end] -f -o output\n"
                         "       trimvale-mpgtx -j --force input... -f -o output\n");
    return 2;
}

int finish(const std::string& why) {
    if (why.empty())
        return 0;
    std::fprintf(stderr, "trimvale-mpgtx: %s\n", why.c_str());
    return outside::stopSignal() ? 128 + outside::stopSignal() : 1;
}

} // namespace

int main(int argc, char** argv) {
    // A stop ends the job through its error path, which removes the unfinished output.
    outside::catchStopSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string output;
    std::size_t outputAt = args.size();
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-o") {
            output = args[i + 1];
            outputAt = i;
        }
    if (output.empty())
        return usage();

    if (!args.empty() && args[0] == "-j") {
        std::vector<std::string> inputs;
        for (std::size_t i = 1; i < outputAt; ++i)
            if (args[i] != "--force" && args[i] != "-f")
                inputs.push_back(args[i]);
        if (inputs.empty())
            return usage();
        return finish(mpegremux::join(inputs, output));
    }

    if (args.size() < 3 || args[0] != "-s")
        return usage();
    const std::optional<outside::MpgRange> range = outside::parseMpgRange(args[2]);
    if (!range)
        return usage();
    const double start = range->start.empty() ? 0.0 : *outside::colonSeconds(range->start);
    std::optional<double> end;
    if (!range->end.empty())
        end = *outside::colonSeconds(range->end);
    return finish(mpegremux::cut(args[1], start, end, output));
}
