// trimvale-mpgtx's cuts and joins (mpeg_remux) on hostile program streams: the file is read as
// the tool reads it, through libavformat, and cut or joined with itself. Whatever the input,
// nothing may crash or read out of bounds; a job that fails leaves nothing behind, and one that
// succeeds leaves exactly its output, not empty. (Whether a piece of a damaged file cuts again
// is not asked: a picture the reader took for a key frame in the damaged file's context need
// not read as one alone. The tool itself reads every result back before it keeps it.)
//
// Input: 3 bytes of options, then the file.
//   [0]  bits 0-1: 0 a cut, 1 a join of the file with itself, 2 a cut then a join of the piece
//        with the file, 3 all of them
//   [1]  the cut's start in tenths of a second (0-25.5 s)
//   [2]  the cut's length in tenths of a second; 0 runs to the end of the file
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "fuzz_files.h"
#include "mpeg_remux.h"

namespace {

constexpr std::size_t kOptionBytes = 3;

// libavformat's complaints about broken input are expected here, thousands a second.
void quiet(void*, int, const char*, std::va_list) {}

std::vector<std::string> names(const fuzz::ScratchFolder& scratch) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.file("")))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// After a job: the folder holds what it held before, and on success the output, not empty.
void checkLeftovers(const fuzz::ScratchFolder& scratch, std::vector<std::string> before, const std::string& why,
                    const std::string& output) {
    const std::string outputName = std::filesystem::path(output).filename().string();
    if (why.empty()) {
        std::error_code ec;
        FUZZ_CHECK(std::filesystem::file_size(output, ec) > 0 && !ec);
        before.push_back(outputName);
        std::sort(before.begin(), before.end());
    }
    const std::vector<std::string> after = names(scratch);
    if (after != before) {
        for (const std::string& name : after)
            std::fprintf(stderr, "left: %s\n", name.c_str());
        std::fprintf(stderr, "job: %s\n", why.empty() ? "succeeded" : why.c_str());
        fuzz::finding("a job left files other than its output");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_callback(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kOptionBytes)
        return 0;
    const std::uint8_t mode = data[0] & 3;
    const double start = data[1] / 10.0;
    const std::optional<double> end =
        data[2] == 0 ? std::nullopt : std::optional<double>(start + data[2] / 10.0);
    fuzz::ScratchFolder scratch;
    const std::string input = scratch.write("in.mpg", data + kOptionBytes, size - kOptionBytes);
    const std::string piece = scratch.file("piece.mpg");
    const std::string joined = scratch.file("joined.mpg");

    bool cut = false;
    if (mode != 1) {
        const std::vector<std::string> before = names(scratch);
        const std::string why = mpegremux::cut(input, start, end, piece);
        checkLeftovers(scratch, before, why, piece);
        cut = why.empty();
    }
    if (mode == 1 || mode == 3) {
        const std::vector<std::string> before = names(scratch);
        checkLeftovers(scratch, before, mpegremux::join({input, input}, joined), joined);
        std::filesystem::remove(joined);
    }
    if ((mode == 2 || mode == 3) && cut) {
        const std::vector<std::string> before = names(scratch);
        checkLeftovers(scratch, before, mpegremux::join({piece, input}, joined), joined);
    }
    return 0;
}
