// trimvale-rmeditor: the rmeditor role of the cut engine for RealMedia files (rm, ra, ram, rmvb,
// rmv, rma).
//   cut:   trimvale-rmeditor -i SRC -o OUT -s 0:hh:mm:ss.ss -e 0:hh:mm:ss.ss TAGS
//   join:  trimvale-rmeditor -i IN1 -i IN2 ... -o OUT TAGS
//   tags:  trimvale-rmeditor -i SRC -o OUT TAGS
//   read:  trimvale-rmeditor -i SRC
// TAGS: -t title -a author -c copyright -q description -C comment -R rating (1-based).
//
// Writing is stream copy into ffmpeg's RealMedia writer, which takes RealVideo 1.0/2.0 and AC3
// audio; a source with other codecs fails with ffmpeg's message. Its content block holds title,
// author, copyright and comment only: description and rating cannot be stored and are dropped,
// and the inputs' own tags are not carried over. A cut starts at the key frame at or before the
// start and ends with the last packet before the end.
//
// Reading prints one line per tag the file has, in the order "Title: ", "Author: ",
// "Copyright: ", "Description: ", "Comment: ", "Content Rating: ", and nothing for the others.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "media_role.h"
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

} // namespace

int main(int argc, char** argv) {
    media::ContainerJob job;
    job.muxer = "rm";
    std::string start, end, title, author, copyright, description, comment, rating;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        std::string value = argv[++i];
        if (arg == "-i")
            job.inputs.push_back(value);
        else if (arg == "-o")
            job.output = value;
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
    if (job.inputs.empty() || start.empty() != end.empty())
        return usage();
    if (job.output.empty()) {
        if (job.inputs.size() != 1 || !start.empty())
            return usage();
        return readTags(job.inputs[0]);
    }
    if (!start.empty()) {
        if (job.inputs.size() != 1)
            return usage();
        job.start = media::seconds(start);
        job.end = media::seconds(end);
        if (!job.start || !job.end)
            return media::fail(kRole, "unreadable time " + (job.start ? end : start));
    }
    job.metadata = {{"title", title}, {"author", author}, {"copyright", copyright}, {"comment", comment}};

    // A stop ends the role with its work folder removed, half-written output and all.
    outside::catchStopSignals();
    std::string why = media::runContainerJob(job);
    if (outside::stopSignal())
        return 128 + outside::stopSignal();
    return why.empty() ? 0 : media::fail(kRole, why);
}
