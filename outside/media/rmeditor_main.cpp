// trimvale-rmeditor: the rmeditor role of the cut engine for RealMedia files (rm, ra, ram, rmvb,
// rmv, rma).
//   cut:   trimvale-rmeditor -i SRC -o OUT -s 0:hh:mm:ss.ss -e 0:hh:mm:ss.ss TAGS
//   join:  trimvale-rmeditor -i IN1 -i IN2 ... -o OUT TAGS
//   tags:  trimvale-rmeditor -i SRC -o OUT TAGS
//   read:  trimvale-rmeditor -i SRC
// TAGS: -t title -a author -c copyright -q description -C comment -R rating (1-based).
// An output that is one of the inputs is refused: the input stays as it is.
//
// Writing is done here, not by a media library: the packets of the source reach the output byte
// for byte, whatever their codecs (see rm_file.h). A tag rewrite copies the whole file around a
// new content block; a cut or a join copies whole packets, changes only their timestamps and
// leaves the index out. The content block holds title, author, copyright and comment only:
// description and rating cannot be stored and are dropped, and the inputs' own tags are not
// carried over. A cut starts at the video key frame at or before the start (without video, at
// the audio packet at or before it) and ends with the last packet before the end. A join takes
// the headers of the first input and needs inputs with the same streams and codecs. Inputs that
// ffmpeg cannot read are refused; files of the older RealAudio form (no chunks, audio only) are
// written by ffmpeg's stream copy, which handles them correctly.
//
// Reading prints one line per tag the file has, in the order "Title: ", "Author: ",
// "Copyright: ", "Description: ", "Comment: ", "Content Rating: ", and nothing for the others.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "media_role.h"
#include "rm_file.h"
#include "tool_process.h"

namespace {

const char* kRole = "trimvale-rmeditor";

int usage() {
    std::fprintf(stderr, "Usage: trimvale-rmeditor -i SRC [-i SRC...] -o OUT [-s 0:hh:mm:ss.ss -e 0:hh:mm:ss.ss]\n"
                         "         [-t title] [-a author] [-c copyright] [-q description] [-C comment] [-R rating]\n"
                         "       trimvale-rmeditor -i SRC    (prints the tags)\n");
    return 2;
}

int readTags(const std::string& source) {
    std::string why = media::checkReadable(source);
    if (!why.empty())
        return media::fail(kRole, why);
    outside::ToolRun run = outside::runTool({"ffprobe", "-v", "error", "-show_entries", "format_tags",
                                             "-of", "default=noprint_wrappers=1", media::fileUrl(source)});
    if (run.exitCode != 0)
        return media::fail(kRole, "ffprobe cannot read " + source);
    std::vector<std::pair<std::string, std::string>> tags;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 4, "TAG:") != 0)
            continue;
        std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            tags.emplace_back(line.substr(4, equals - 4), line.substr(equals + 1));
    }
    auto tag = [&](const std::string& key) {
        for (const auto& [k, v] : tags)
            if (k == key)
                return v;
        return std::string();
    };
    const std::pair<const char*, const char*> fields[] = {
        {"Title", "title"}, {"Author", "author"}, {"Copyright", "copyright"},
        {"Description", "description"}, {"Comment", "comment"}};
    for (const auto& [label, key] : fields) {
        std::string value = tag(key);
        if (!value.empty())
            std::printf("%s: %s\n", label, value.c_str());
    }
    std::string rating = tag("rating");
    char* end = nullptr;
    long number = rating.empty() ? 0 : std::strtol(rating.c_str(), &end, 10);
    if (!rating.empty() && *end == '\0' && number > 0)
        std::printf("Content Rating: %ld\n", number);
    return 0;
}

// The file begins as a RealMedia chunk file (".RMF").
bool isChunkFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char magic[4] = {};
    const bool chunks = std::fread(magic, 1, 4, f) == 4 && std::string(magic, 4) == ".RMF";
    std::fclose(f);
    return chunks;
}

// Writes the output of a cut (`start`), a join (several inputs) or a tag rewrite. Empty on
// success, otherwise why not; on failure nothing is left at the output's name.
std::string writeOutput(const std::vector<std::string>& inputs, const std::string& output,
                        std::optional<double> start, std::optional<double> end, const rm::Tags& tags) {
    if (start && end && *end <= *start)
        return "the end is not after the start";
    // The output replaces the file at its name only after success; an input there is refused.
    std::string refused = media::refuseInputAsOutput(inputs, output);
    if (!refused.empty())
        return refused;
    for (const std::string& input : inputs) {
        if (outside::stopSignal())
            return "stopped";
        std::string why = media::checkReadable(input);
        if (!why.empty())
            return why;
    }
    // Files of the older RealAudio form (".ra\xfd", no chunks) hold audio only, which ffmpeg's
    // stream copy writes correctly: they keep going that way.
    for (const std::string& input : inputs) {
        if (!isChunkFile(input)) {
            media::ContainerJob job;
            job.muxer = "rm";
            job.inputs = inputs;
            job.output = output;
            job.start = start;
            job.end = end;
            job.metadata = {{"title", tags.title}, {"author", tags.author}, {"copyright", tags.copyright},
                            {"comment", tags.comment}};
            return media::runContainerJob(job);
        }
    }
    media::OutputSlot slot(output);
    if (!slot.valid())
        return "cannot create a work folder beside " + output;
    std::string why = inputs.size() > 1 ? rm::join(inputs, tags, slot.temporary(), output)
                      : start           ? rm::cut(inputs[0], *start, *end, tags, slot.temporary(), output)
                                        : rm::rewriteTags(inputs[0], tags, slot.temporary(), output);
    if (!why.empty())
        return why;
    if (!slot.commit())
        return "cannot write " + output;
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string output, start, end, title, author, copyright, description, comment, rating;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        std::string value = argv[++i];
        if (arg == "-i")
            inputs.push_back(value);
        else if (arg == "-o")
            output = value;
        else if (arg == "-s")
            start = value;
        else if (arg == "-e")
            end = value;
        else if (arg == "-t")
            title = value;
        else if (arg == "-a")
            author = value;
        else if (arg == "-c")
            copyright = value;
        else if (arg == "-q")
            description = value;
        else if (arg == "-C")
            comment = value;
        else if (arg == "-R")
            rating = value;
        else
            return usage();
    }
    if (inputs.empty() || start.empty() != end.empty())
        return usage();
    if (output.empty()) {
        if (inputs.size() != 1 || !start.empty())
            return usage();
        return readTags(inputs[0]);
    }
    std::optional<double> from, to;
    if (!start.empty()) {
        if (inputs.size() != 1)
            return usage();
        from = media::seconds(start);
        to = media::seconds(end);
        if (!from || !to)
            return media::fail(kRole, "unreadable time " + (from ? end : start));
    }

    // A stop ends the role with its work folder removed, half-written output and all.
    outside::catchStopSignals();
    std::string why = writeOutput(inputs, output, from, to, {title, author, copyright, comment});
    if (outside::stopSignal())
        return 128 + outside::stopSignal();
    return why.empty() ? 0 : media::fail(kRole, why);
}
