// trimvale-mpgtx: the mpgtx role of the cut engine for MPEG-1/2 program streams.
//   trimvale-mpgtx -s "source" [S-E] -f -o NAME        cut the range into NAME
//   trimvale-mpgtx -j --force A B ... -f -o "target"   join, passed to mpgtx as it is
// S and E are [h:]mm:ss.ss; either may be empty for the file's start or end. Every such range
// cuts what it says: a zero start, a range open at both ends and an end beyond the file
// included, which Debian's mpgtx refuses as written.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mpgtx_range.h"
#include "tool_process.h"

namespace fs = std::filesystem;

namespace {

int usage() {
    std::fprintf(stderr, "Usage: trimvale-mpgtx -s source [start-end] -f -o output\n"
                         "       trimvale-mpgtx -j --force input... -f -o output\n");
    return 2;
}

bool nonEmptyFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0;
}

int finish(const outside::ToolRun& run, const std::string& output) {
    if (nonEmptyFile(output))
        return 0;
    std::error_code ec;
    if (fs::exists(output, ec) && fs::file_size(output, ec) == 0)
        fs::remove(output, ec);
    std::fprintf(stderr, "trimvale-mpgtx: mpgtx left no output (status %d)\n%s", run.exitCode,
                 run.output.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string output;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-o")
            output = args[i + 1];
    if (output.empty())
        return usage();

    bool join = false;
    for (const std::string& a : args)
        join = join || a == "-j";
    if (join) {
        std::vector<std::string> cmd = {"mpgtx"};
        cmd.insert(cmd.end(), args.begin(), args.end());
        return finish(outside::runTool(cmd), output);
    }

    if (args.size() < 3 || args[0] != "-s")
        return usage();
    const std::string source = args[1];
    std::optional<outside::MpgRange> range = outside::parseMpgRange(args[2]);
    if (!range)
        return usage();

    auto cut = [&](const outside::MpgRange& r) {
        return outside::runTool({"mpgtx", "-s", source, outside::mpgtxRangeText(r), "-f", "-o",
                                 output});
    };
    outside::ToolRun run = cut(*range);
    std::error_code ec;
    std::int64_t size = static_cast<std::int64_t>(fs::file_size(source, ec));
    if (!nonEmptyFile(output) && !range->end.empty() && !ec &&
        outside::rangeEndsPastFile(run.output, size)) {
        range->end.clear();
        run = cut(*range);
    }
    return finish(run, output);
}
