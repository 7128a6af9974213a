// trimvale-asfcut: the asfcut role of the cut engine for Windows Media files (wmv, wma, asf).
//   cut:   trimvale-asfcut [-istart] -i SRC -y -o OUT -start mm:ss.ss -stop mm:ss.ss -a ATTRS
//   join:  trimvale-asfcut -i IN1 -i IN2 ... -y -o OUT -a ATTRS
//   tags:  trimvale-asfcut -i SRC -o OUT -a ATTRS
// ATTRS is a text file of "Title=", "Copyright= ", "Author=", "Description=" and "Rating=" lines
// (the space after "Copyright=" belongs to the form, not to the value). The output carries
// exactly these attributes, the non-empty ones, in its content description: title, author,
// copyright, description and rating are all kept by the ASF writer; the inputs' own tags are
// not carried over.
//
// Everything is stream copy. A cut starts at the key frame at or before the start (a whole
// audio packet for wma), which ASF seeking may place up to about a second earlier still, and
// ends with the last packet before the stop. "-istart" (given for splits into equal parts) and
// "-y" (overwrite) change nothing: the output is always replaced.
#include <cstdio>
#include <string>
#include <vector>

#include "media_role.h"
#include "tool_process.h"

namespace {

const char* kRole = "trimvale-asfcut";

int usage() {
    std::fprintf(stderr, "Usage: trimvale-asfcut -i SRC [-i SRC...] [-y] -o OUT [-start mm:ss.ss -stop mm:ss.ss] -a ATTRS\n");
    return 2;
}

// The attributes of the file as ffmpeg metadata; nullopt when it cannot be read.
std::optional<std::vector<std::pair<std::string, std::string>>> readAttributes(const std::string& path) {
    std::optional<std::vector<std::string>> lines = media::readLines(path);
    if (!lines)
        return std::nullopt;
    static const std::pair<const char*, const char*> keys[] = {
        {"Title", "title"}, {"Copyright", "copyright"}, {"Author", "author"},
        {"Description", "comment"}, {"Rating", "rating"}};
    std::vector<std::pair<std::string, std::string>> metadata;
    for (std::string line : *lines) {
        if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        for (const auto& [name, metadataKey] : keys) {
            if (key != name)
                continue;
            if (key == "Copyright" && !value.empty() && value[0] == ' ')
                value.erase(0, 1);
            metadata.emplace_back(metadataKey, value);
        }
    }
    return metadata;
}

} // namespace

int main(int argc, char** argv) {
    media::ContainerJob job;
    job.muxer = "asf";
    std::string start, stop, attributes;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-y" || arg == "-istart")
            continue;
        if (i + 1 >= argc)
            return usage();
        std::string value = argv[++i];
        if (arg == "-i")
            job.inputs.push_back(value);
        else if (arg == "-o")
            job.output = value;
        else if (arg == "-start")
            start = value;
        else if (arg == "-stop")
            stop = value;
        else if (arg == "-a")
            attributes = value;
        else
            return usage();
    }
    if (job.inputs.empty() || job.output.empty() || start.empty() != stop.empty())
        return usage();
    if (!start.empty()) {
        if (job.inputs.size() != 1)
            return usage();
        job.start = media::seconds(start);
        job.end = media::seconds(stop);
        if (!job.start || !job.end)
            return media::fail(kRole, "unreadable time " + (job.start ? stop : start));
    }
    if (!attributes.empty()) {
        auto metadata = readAttributes(attributes);
        if (!metadata)
            return media::fail(kRole, "cannot read the attribute file " + attributes);
        job.metadata = *metadata;
    }

    // A stop ends the role with its work folder removed, half-written output and all.
    outside::catchStopSignals();
    std::string why = media::runContainerJob(job);
    if (outside::stopSignal())
        return 128 + outside::stopSignal();
    return why.empty() ? 0 : media::fail(kRole, why);
}
