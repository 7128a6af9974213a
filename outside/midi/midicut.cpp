// trimvale-midicut: the midicut role of the cut engine for MIDI sources.
//   trimvale-midicut -from START -till END SOURCE OUTPUT
// START and END are seconds ("2.5", "75.50"; "1:15.50" is read too). OUTPUT becomes a Standard
// MIDI File of the same format and division holding START..END of SOURCE, starting with the
// tempo, signatures, names and channel settings in force at START. Notes sounding at START are
// not restarted (the part starts clean); notes sounding at END are ended there. An END past the
// music's end cuts to its end. On failure OUTPUT is not written and the status is non-zero; an
// OUTPUT that is SOURCE, however spelled, is refused before anything is read or written.
// OUTPUT is written under a temporary name beside it and renamed into place when complete.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "smf.h"

namespace {

int usage() {
    std::fprintf(stderr, "Usage: trimvale-midicut -from start -till end source output\n"
                         "  start and end in seconds, e.g. 2.5\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string from, till;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-from" && i + 1 < argc)
            from = argv[++i];
        else if (arg == "-till" && i + 1 < argc)
            till = argv[++i];
        else
            positional.push_back(arg);
    }
    double start = 0, end = 0;
    if (positional.size() != 2 || from.empty() || till.empty())
        return usage();
    if (!smf::parseSeconds(from, start) || !smf::parseSeconds(till, end)) {
        std::fprintf(stderr, "trimvale-midicut: bad time \"%s\" or \"%s\"\n", from.c_str(), till.c_str());
        return 2;
    }
    if (smf::sameFile(positional[0], positional[1])) {
        std::fprintf(stderr, "trimvale-midicut: the output %s is the source %s itself: nothing written\n",
                     positional[1].c_str(), positional[0].c_str());
        return 1;
    }
    try {
        const smf::Song part = smf::cut(smf::readFile(positional[0]), start, end);
        smf::writeFileAtomically(positional[1], smf::serialize(part));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trimvale-midicut: %s\n", e.what());
        return 1;
    }
    return 0;
}
