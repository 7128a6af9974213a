// trimvale-midicat: the midicat role of the cut engine for MIDI parts.
//   trimvale-midicat INPUT... OUTPUT
// OUTPUT becomes a Standard MIDI File with the inputs one after another, each starting where
// the previous one's longest track ended, in the first input's division; format 1 when any
// input is. On failure OUTPUT is not written and the status is non-zero; an OUTPUT that is one
// of the inputs, however spelled, is refused before anything is read or written. OUTPUT is
// written under a temporary name beside it and renamed into place when complete.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "smf.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "Usage: trimvale-midicat input... output\n");
        return 2;
    }
    const std::string output = argv[argc - 1];
    for (int i = 1; i < argc - 1; ++i) {
        if (smf::sameFile(argv[i], output)) {
            std::fprintf(stderr, "trimvale-midicat: the output %s is the input %s itself: nothing written\n",
                         output.c_str(), argv[i]);
            return 1;
        }
    }
    try {
        std::vector<smf::Song> songs;
        for (int i = 1; i < argc - 1; ++i)
            songs.push_back(smf::readFile(argv[i]));
        smf::writeFileAtomically(output, smf::serialize(smf::concat(songs)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trimvale-midicat: %s\n", e.what());
        return 1;
    }
    return 0;
}
