// trimvale-rmeditor's RealMedia reader and writer on hostile files: a tag rewrite, a cut and a
// join of the input with itself. Whatever the input, nothing may crash; and whatever the writer
// made, its own reader must take again (a tag rewrite of the output succeeds), so no output is a
// file that the next job cannot read.
//
// Input: 3 bytes of options, then the file.
//   [0]  bits 0-1: 0 tag rewrite, 1 cut, 2 join with itself, 3 all three; bit 2: empty tags
//   [1]  the cut's start in tenths of a second (0-25.5 s)
//   [2]  the cut's length in tenths of a second
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "rm_file.h"

namespace {

constexpr std::size_t kOptionBytes = 3;

// The output, read back by the same reader.
void checkReadable(const fuzz::ScratchFolder& scratch, const std::string& made, const rm::Tags& tags) {
    const std::string again = scratch.file("again.rm");
    const std::string why = rm::rewriteTags(made, tags, again, "again.rm");
    if (!why.empty()) {
        std::fprintf(stderr, "the output is not readable again: %s\n", why.c_str());
        FUZZ_CHECK(why.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kOptionBytes)
        return 0;
    const std::uint8_t mode = data[0] & 3;
    const rm::Tags tags = (data[0] & 4) ? rm::Tags{} : rm::Tags{"標題", "author", "", "comment"};
    const double start = data[1] / 10.0;
    const double end = start + (data[2] + 1) / 10.0;
    fuzz::ScratchFolder scratch;
    const std::string input = scratch.write("in.rm", data + kOptionBytes, size - kOptionBytes);
    const std::string out = scratch.file("out.rm");
    if (mode == 0 || mode == 3) {
        if (rm::rewriteTags(input, tags, out, "out.rm").empty())
            checkReadable(scratch, out, tags);
    }
    if (mode == 1 || mode == 3) {
        if (rm::cut(input, start, end, tags, out, "out.rm").empty())
            checkReadable(scratch, out, tags);
    }
    if (mode == 2 || mode == 3) {
        if (rm::join({input, input}, tags, out, "out.rm").empty())
            checkReadable(scratch, out, tags);
    }
    return 0;
}
