// trimvale-mp3splt: the mp3splt role of the cut engine for MP3, MP2 and Ogg Vorbis sources.
//   trimvale-mp3splt -n "source" START END -o NAME
// START and END are minutes.seconds.hundredths ("01.05.25"). Leaves exactly NAME in the
// current folder, or nothing; Debian's mp3splt itself would add the extension to NAME a second
// time and write next to the source. MP3 and MP2 parts come from Debian's mp3splt, without tags;
// mp3splt writes into a private scratch folder, and its part is renamed to NAME only when
// mp3splt exited 0 without reporting an error and the part holds every frame of the stretch
// (mpeg_part_check): a part cut short by a full disk is never left behind, and the role fails.
// Ogg Vorbis parts are cut here (ogg_vorbis_cut): mp3splt loses most of a file whose audio
// shares few pages and drops comment headers that span pages; ours keep the source's comments.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "file_names.h"
#include "mpeg_part_check.h"
#include "ogg_vorbis_cut.h"
#include "scratch_dir.h"
#include "tool_process.h"

namespace {

int usage() {
    std::fprintf(stderr, "Usage: trimvale-mp3splt -n source start end -o output\n"
                         "  start and end as minutes.seconds.hundredths, e.g. 01.05.25\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string output;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (arg != "-n")
            positional.push_back(arg);
    }
    if (output.empty() || positional.size() != 3)
        return usage();
    std::string source = positional[0];
    if (!source.empty() && source[0] == '-')
        source = "./" + source;   // never read as an option

    // A stop ends the role with its scratch folder removed, half-written part and all.
    outside::catchStopSignals();
    outside::ScratchDir scratch;
    if (scratch.path().empty()) {
        std::fprintf(stderr, "trimvale-mp3splt: cannot create a work folder here\n");
        return 1;
    }
    std::string ext = outside::lowerExtension(source);
    if (ext == "ogg") {
        const double start = oggcut::pointSeconds(positional[1]);
        const double end = oggcut::pointSeconds(positional[2]);
        if (start < 0 || end < 0)
            return usage();
        const std::string part = scratch.path() + "/part.ogg";
        oggcut::Result cut = oggcut::cutVorbis(source, start, end, part);
        if (outside::stopSignal())
            return 128 + outside::stopSignal();
        if (!cut.ok || !outside::moveNonEmpty(part, output)) {
            std::fprintf(stderr, "trimvale-mp3splt: no part written: %s\n",
                         cut.ok ? "the part could not be moved into place" : cut.message.c_str());
            return 1;
        }
        return 0;
    }
    const bool mpegAudio = ext == "mp3" || ext == "mp2";
    double start = 0, end = 0;
    if (mpegAudio) {
        // What the part is checked against; mp3splt's "EOF" stands for the source's end.
        start = oggcut::pointSeconds(positional[1]);
        end = positional[2] == "EOF" ? HUGE_VAL : oggcut::pointSeconds(positional[2]);
        if (start < 0 || end < 0)
            return usage();
    }
    std::vector<std::string> cmd = {"mp3splt", "-Q", "-n", "-x"};
    if (mpegAudio)
        cmd.push_back("-f");   // frame-exact cuts, also for VBR files
    cmd.insert(cmd.end(), {"-d", scratch.path(), "-o", "part", source, positional[1], positional[2]});

    outside::ToolRun run = outside::runTool(cmd);
    if (outside::stopSignal())
        return 128 + outside::stopSignal();
    // A part of a run that failed or said it failed (a write error: a full disk) is not used.
    if (run.exitCode != 0 || mp3check::reportsError(run.output)) {
        std::fprintf(stderr, "trimvale-mp3splt: mp3splt failed (status %d); no part written\n%s",
                     run.exitCode, run.output.c_str());
        return 1;
    }
    const std::string part = scratch.onlyFile();
    if (mpegAudio && !part.empty()) {
        const mp3check::Verdict verdict = mp3check::checkPart(source, part, start, end);
        if (!verdict.ok) {
            std::fprintf(stderr, "trimvale-mp3splt: the part mp3splt wrote is not whole (%s); no part written\n",
                         verdict.message.c_str());
            return 1;
        }
    }
    if (!outside::moveNonEmpty(part, output)) {
        std::fprintf(stderr, "trimvale-mp3splt: mp3splt left no part (status %d)\n%s",
                     run.exitCode, run.output.c_str());
        return 1;
    }
    return 0;
}
