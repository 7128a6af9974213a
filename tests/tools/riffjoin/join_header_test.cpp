// riffjoin's header sizes and wildcard expansion without running the program.
#include <filesystem>
#include <gtest/gtest.h>

#include "join_header.h"
#include "run_process.h"
#include "wav_writer.h"
#include "wildcard.h"

using namespace testsupport;

namespace {

// Each case gives a block align, a frame count and the RIFF and data sizes the header must hold:
// data is frames times align, RIFF is data plus 36, and neither goes past 0xFFFFFF00. With align
// 1, 0xFFFFFF00 - 36 frames give a RIFF size of exactly 0xFFFFFF00, while 0xFFFFFF00 frames would
// need 0xFFFFFF24 and stop at the cap. kUnknownFrames gives the cap in both fields with either
// align.
TEST(JoinHeader, SizesSaturateAtTheUnknownValue) {
    struct Case {
        std::uint16_t align;
        std::uint64_t frames;
        std::uint32_t riff, data;
    } cases[] = {
        {4, 500000, 2000036, 2000000},
        {4, 0, 36, 0},
        {1, 0xFFFFFF00u - 37, 0xFFFFFF00u - 1, 0xFFFFFF00u - 37},
        {1, 0xFFFFFF00u - 36, 0xFFFFFF00u, 0xFFFFFF00u - 36},
        {1, 0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u},
        {4, riffjoin::kUnknownFrames, 0xFFFFFF00u, 0xFFFFFF00u},
        {1, riffjoin::kUnknownFrames, 0xFFFFFF00u, 0xFFFFFF00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        smalltools::WavFormat f = riffjoin::joinFormat(smalltools::WavFormat{}, c.align);
        const auto h = riffjoin::joinHeader(f, c.frames);
        // In the 44-byte header the RIFF size sits at offset 4 and the data size at offset 40,
        // both little-endian.
        EXPECT_EQ(smalltools::getLe32(h.data() + 4), c.riff);
        EXPECT_EQ(smalltools::getLe32(h.data() + 40), c.data);
    }
}

TEST(JoinHeader, DefaultIsSixteenBitStereoAt44100) {
    const auto h = riffjoin::joinHeader(riffjoin::defaultJoinFormat(), 0);
    const std::string expected = canonicalWav(WavSpec{}, "");
    EXPECT_EQ(std::string(h.begin(), h.end()), expected);
}

// Matches come back sorted, without dot files, folders or other extensions, and a bracket is an
// ordinary character. A pattern that matches nothing is passed on as written, unless only a folder
// matched, which gives nothing. A name without wildcards passes through even when no such file
// exists.
TEST(Wildcard, ExpandsQuestionMarkAndStarOnly) {
    TempDir dir;
    // The files are written out of order (b before a) so the sorting is tested.
    for (const char* name : {"b.wav", "a.wav", "ab.wav", ".hidden.wav", "x[1].wav", "c.txt"})
        writeFile(dir.file(name), "");
    std::filesystem::create_directory(dir.file("d.wav"));
    const std::string d = dir.path() + "/";
    struct Case {
        std::string pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {d + "*.wav", {d + "a.wav", d + "ab.wav", d + "b.wav", d + "x[1].wav"}},
        {d + "?.wav", {d + "a.wav", d + "b.wav"}},
        {d + "x[1]*", {d + "x[1].wav"}},
        {d + "*.mp3", {d + "*.mp3"}},
        {d + "d.wa?", {}},   // only a folder matched
        {d + "plain.wav", {d + "plain.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<std::string> out;
        riffjoin::expandArgument(c.pattern, out);
        EXPECT_EQ(out, c.expected);
    }
}

} // namespace
