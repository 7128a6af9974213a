// trimvale-asfcut: the asfcut role of the cut engine for Windows Media files (wmv, wma, asf).
//   cut:   trimvale-asfcut [-istart] -i SRC -y -o OUT -start mm:ss.ss -stop mm:ss.ss -a ATTRS
//   join:  trimvale-asfcut -i IN1 -i IN2 ... -y -o OUT -a ATTRS
//   tags:  trimvale-asfcut -i SRC -o OUT -a ATTRS
// ATTRS is a text file of "Title=", "Copyright= ", "Author=", "Description=" and "Rating=" lines
// (the space after "Copyright=" belongs to the form, not to the value). The output keeps the
// source's attributes (its content description, extended content such as album titles and
// pictures, metadata); each non-empty line replaces the source's field of that name, so a file
// whose values are all empty changes nothing.
//
// Writing is done here, not by a media library: the data packets of the source reach the output
// as the source holds them, whatever their codecs (see asf_file.h). A cut starts at the video key
// frame at or before the start (audio alone: at the first media object at or after it) and ends
// with the last media object before the stop. A join takes the headers of the first input and
// refuses inputs whose streams or packet sizes differ. "-istart" (given for splits into equal
// parts) and "-y" (overwrite) change nothing: the output is always replaced, unless it is a
// file the job reads (an input or the attribute file), which is refused.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "asf_file.h"
#include "media_role.h"
#include "tool_process.h"

namespace {

const char* kRole = "trimvale-asfcut";

int usage() {
    std::fprintf(stderr, "Usage: trimvale-asfcut -i SRC [-i SRC...] [-y] -o OUT [-start mm:ss.ss -stop mm:ss.ss] -a ATTRS\n");
    return 2;
}

// The attributes the file sets; nullopt when it cannot be read.
std::optional<asf::Attributes> readAttributes(const std::string& path) {
    std::optional<std::vector<std::string>> lines = media::readLines(path);
    if (!lines)
        return std::nullopt;
    asf::Attributes attributes;
    const std::pair<const char*, std::string*> keys[] = {
        {"Title", &attributes.title}, {"Copyright", &attributes.copyright}, {"Author", &attributes.author},
        {"Description", &attributes.description}, {"Rating", &attributes.rating}};
    for (std::string line : *lines) {
        if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        for (const auto& [name, field] : keys) {
            if (key != name)
                continue;
            if (key == "Copyright" && !value.empty() && value[0] == ' ')
                value.erase(0, 1);
            *field = value;
        }
    }
    return attributes;
}

// Writes the output of a cut (`start`), a join (several inputs) or a tag rewrite. Empty on
// success, otherwise why not; on failure nothing is left at the output's name.
std::string writeOutput(const std::vector<std::string>& inputs, const std::string& output,
                        std::optional<double> start, std::optional<double> end, const asf::Attributes& attributes) {
    if (start && end && *end <= *start)
        return "the end is not after the start";
    media::OutputSlot slot(output);
    if (!slot.valid())
        return "cannot create a work folder beside " + output;
    std::string why = inputs.size() > 1 ? asf::join(inputs, attributes, slot.temporary(), output)
                      : start           ? asf::cut(inputs[0], *start, *end, attributes, slot.temporary(), output)
                                        : asf::rewriteTags(inputs[0], attributes, slot.temporary(), output);
    if (!why.empty())
        return why;
    if (!slot.commit())
        return "cannot write " + output;
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string output, start, stop, attributesFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-y" || arg == "-istart")
            continue;
        if (i + 1 >= argc)
            return usage();
        std::string value = argv[++i];
        if (arg == "-i")
            inputs.push_back(value);
        else if (arg == "-o")
            output = value;
        else if (arg == "-start")
            start = value;
        else if (arg == "-stop")
            stop = value;
        else if (arg == "-a")
            attributesFile = value;
        else
            return usage();
    }
    if (inputs.empty() || output.empty() || start.empty() != stop.empty())
        return usage();
    std::optional<double> from, to;
    if (!start.empty()) {
        if (inputs.size() != 1)
            return usage();
        from = media::seconds(start);
        to = media::seconds(stop);
        if (!from || !to)
            return media::fail(kRole, "unreadable time " + (from ? stop : start));
    }
    // The output replaces the file at its name only after success; a file the job reads is refused.
    std::vector<std::string> read = inputs;
    if (!attributesFile.empty())
        read.push_back(attributesFile);
    std::string refused = media::refuseInputAsOutput(read, output);
    if (!refused.empty())
        return media::fail(kRole, refused);
    asf::Attributes attributes;
    if (!attributesFile.empty()) {
        std::optional<asf::Attributes> read = readAttributes(attributesFile);
        if (!read)
            return media::fail(kRole, "cannot read the attribute file " + attributesFile);
        attributes = *read;
    }

    // A stop ends the role with its work folder removed, half-written output and all.
    outside::catchStopSignals();
    std::string why = writeOutput(inputs, output, from, to, attributes);
    if (outside::stopSignal())
        return 128 + outside::stopSignal();
    return why.empty() ? 0 : media::fail(kRole, why);
}
