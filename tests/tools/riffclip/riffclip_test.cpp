// riffclip run as a real process: output bytes, messages and exit statuses.
#include <filesystem>
#include <gtest/gtest.h>

#include "run_process.h"
#include "wav_writer.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const std::string kBanner =
    "Riffclip v0.1 \nCopies a stretch of a PCM WAV file, from -start to -end seconds, to a new WAV.\n";
const std::string kUsage =
    "Usage: riffclip input.wav output.wav -start [seconds] -end [seconds]\n"
    "Exit status: 0 saved, 1 saved up to the end of the input or empty, or an error before writing,\n"
    "             2 writing the output failed (the output is removed)\n";

ProcessResult riffclip(const TempDir& dir, const std::vector<std::string>& args) {
    return runProcess(RIFFCLIP_PATH, args, {dir.path(), ""});
}

// 30 seconds of 16-bit stereo at 44,100 Hz with bytes that differ from frame to frame.
const WavSpec kStereo;
const std::string& samples30s() {
    static const std::string s = patternBytes(30 * 176400, 11);
    return s;
}

std::string header(const WavSpec& wav, std::uint32_t dataSize) {
    return canonicalWav(wav, std::string(dataSize, '\0')).substr(0, 44);
}

struct ClipCase {
    const char* label;
    std::vector<std::string> times;
    std::size_t firstByte;   // into the samples
    std::size_t length;
    int status;
};

TEST(RiffclipCut, CopiesTheFramesBetweenStartAndEnd) {
    const ClipCase cases[] = {
        {"ten to twenty seconds", {"-start", "10", "-end", "20"}, 441000 * 4, 1764000, 0},
        {"start truncated to frames", {"-start", "1.5", "-end", "2"}, 66150 * 4, 22050 * 4, 0},
        {"options before the file names", {"-end", "2", "-start", "1.5"}, 66150 * 4, 22050 * 4, 0},
        {"later option wins, exponent form", {"-start", "9", "-start", "1e0", "-end", "2"}, 176400,
         176400, 0},
        {"no number reads as 0", {"-start", "abc", "-end", " +0.5xyz"}, 0, 88200, 0},
        {"negative start counts as 0", {"-start", "-3", "-end", "1"}, 0, 176400, 0},
        {"end beyond the file runs to the end", {"-start", "29", "-end", "100"}, 29 * 176400,
         176400, 1},
        {"start 0 and no end copies nothing", {"-start", "0"}, 0, 0, 0},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFile(dir.file("in.wav"), canonicalWav(kStereo, samples30s()));
        std::vector<std::string> args = {"in.wav", "out.wav"};
        // Options may also come first: the file names are still the first two arguments.
        args.insert(args.end(), c.times.begin(), c.times.end());
        ProcessResult r = riffclip(dir, args);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_EQ(r.out, kBanner + "Saved as out.wav\n");
        std::string expected = header(kStereo, static_cast<std::uint32_t>(c.length)) +
                               samples30s().substr(c.firstByte, c.length);
        std::string got = readFile(dir.file("out.wav"));
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

TEST(RiffclipCut, CanonicalHeaderFieldsOfTheTenSecondStretch) {
    TempDir dir;
    writeFile(dir.file("in.wav"), canonicalWav(kStereo, samples30s()));
    riffclip(dir, {"in.wav", "out.wav", "-start", "10", "-end", "20"});
    std::string h = readFile(dir.file("out.wav")).substr(0, 44);
    EXPECT_EQ(h.substr(4, 4), le32(1764036));
    EXPECT_EQ(h.substr(40, 4), le32(1764000));
    EXPECT_EQ(h.substr(0, 4) + h.substr(8, 8) + h.substr(36, 4), "RIFFWAVEfmt data");
}

TEST(RiffclipCut, OverwritesAnExistingOutput) {
    TempDir dir;
    writeFile(dir.file("in.wav"), canonicalWav(kStereo, samples30s()));
    writeFile(dir.file("out.wav"), std::string(10 * 1000 * 1000, 'x'));
    riffclip(dir, {"in.wav", "out.wav", "-start", "1", "-end", "2"});
    EXPECT_EQ(fs::file_size(dir.file("out.wav")), 44u + 176400u);
}

// Files that are not in the canonical layout are cut by their chunks: the output equals the
// cut of the same samples from a canonical file.
TEST(RiffclipLayouts, FindsFormatAndDataByTheirChunks) {
    WavSpec mono48{1, 1, 48000, 16, 16};
    const std::string samples = patternBytes(48000 * 2 * 4, 5);   // 4 s
    WavSpec longFmt = mono48;
    longFmt.fmtSize = 18;
    const std::string list = chunk("LIST", "INFOISFT" + le32(13) + "Lavf59.27.100" + '\0');
    struct Layout {
        const char* label;
        std::string file;
    } layouts[] = {
        {"18-byte format chunk", riffWave({fmtChunk(longFmt), chunk("data", samples)})},
        {"LIST chunk before the data", riffWave({fmtChunk(longFmt), list, chunk("data", samples)})},
        {"odd-sized chunk before the format", riffWave({chunk("JUNK", "abc"), fmtChunk(mono48),
                                                        chunk("data", samples)})},
        {"chunk after the data is no sample", riffWave({fmtChunk(mono48), chunk("data", samples),
                                                        chunk("LIST", patternBytes(500, 1))})},
    };
    const std::string expected =
        header(mono48, 48000 * 2) + samples.substr(48000 * 2 * 3, 48000 * 2);
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.label);
        TempDir dir;
        writeFile(dir.file("in.wav"), l.file);
        ProcessResult r = riffclip(dir, {"in.wav", "out.wav", "-start", "3", "-end", "9"});
        EXPECT_TRUE(readFile(dir.file("out.wav")) == expected);
        EXPECT_EQ(r.out, kBanner + "Saved as out.wav\n");
    }
}

TEST(RiffclipLayouts, ExitStatusTellsWhetherTheFileWentOnPastTheEndFrame) {
    WavSpec mono{1, 1, 8000, 8, 16};
    const std::string samples = patternBytes(8000, 2);
    struct Case {
        const char* label;
        std::string file;
        const char* end;
        int status;
    } cases[] = {
        {"data chunk last, cut to its end", canonicalWav(mono, samples), "1", 1},
        {"data chunk last, cut inside", canonicalWav(mono, samples), "0.5", 0},
        {"chunk after the data, cut to its end",
         riffWave({fmtChunk(mono), chunk("data", samples), chunk("LIST", "abcd")}), "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFile(dir.file("in.wav"), c.file);
        ProcessResult r = riffclip(dir, {"in.wav", "out.wav", "-end", c.end});
        EXPECT_EQ(r.exitCode, c.status);
    }
}

TEST(RiffclipLayouts, DataChunkLongerThanTheFileDeclaresOnlyWhatWasCopied) {
    TempDir dir;
    const std::string samples = patternBytes(1000 * 4, 8);
    writeFile(dir.file("in.wav"),
              riffWave({fmtChunk(kStereo), chunkWithSize("data", 44100 * 4, samples)}));
    ProcessResult r = riffclip(dir, {"in.wav", "out.wav", "-end", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(readFile(dir.file("out.wav")) == header(kStereo, 4000) + samples);
}

// The header declares exactly the whole frames written; odd data is followed by a pad byte
// that the RIFF size counts.
TEST(RiffclipLayouts, DeclaresExactlyTheWholeFramesWritten) {
    const WavSpec mono16{1, 1, 48000, 16, 16};
    const WavSpec mono8{1, 1, 8000, 8, 16};
    const std::string odd = patternBytes(9601, 4);    // 4,800 frames and one stray byte
    const std::string bytes8 = patternBytes(1001, 5);
    struct Case {
        const char* label;
        std::string file;
        std::vector<std::string> times;
        std::string expected;
    } cases[] = {
        {"odd data size, whole clip", canonicalWav(mono16, odd), {"-end", "1"},
         header(mono16, 9600) + odd.substr(0, 9600)},
        {"odd data size, no end", canonicalWav(mono16, odd), {"-start", "0"}, header(mono16, 0)},
        {"odd number of one-byte frames gets a pad byte", canonicalWav(mono8, bytes8),
         {"-end", "1"},
         header(mono8, 1001) + bytes8 + '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFile(dir.file("in.wav"), c.file);
        std::vector<std::string> args = {"in.wav", "out.wav"};
        args.insert(args.end(), c.times.begin(), c.times.end());
        ProcessResult r = riffclip(dir, args);
        EXPECT_EQ(r.out, kBanner + "Saved as out.wav\n");
        std::string got = readFile(dir.file("out.wav"));
        EXPECT_EQ(got.size(), c.expected.size());
        EXPECT_EQ(got.substr(0, 44), c.expected.substr(0, 44));
        EXPECT_TRUE(got == c.expected);
    }
}

TEST(RiffclipEmpty, AnEndBeforeTheStartGivesAnEmptyValidWav) {
    for (std::vector<std::string> times :
         {std::vector<std::string>{"-start", "5", "-end", "2"}, {"-start", "3"},
          {"-start", "40", "-end", "50"}}) {
        SCOPED_TRACE(times[1]);
        TempDir dir;
        writeFile(dir.file("in.wav"), canonicalWav(kStereo, samples30s()));
        std::vector<std::string> args = {"in.wav", "out.wav"};
        args.insert(args.end(), times.begin(), times.end());
        ProcessResult r = riffclip(dir, args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, kBanner +
                             "Nothing to copy: the end time lies before the start time or the "
                             "start time lies beyond the end of the data\nSaved as out.wav\n");
        EXPECT_EQ(readFile(dir.file("out.wav")), header(kStereo, 0));
    }
}

TEST(RiffclipErrors, ReportAndExitOneWithoutAnOutput) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"no arguments", {}, kUsage},
        {"one argument", {"in.wav"}, kUsage},
        {"option without its value", {"in.wav", "out.wav", "-start", "1", "-end"},
         "Missing seconds after -end\n" + kUsage},
        {"missing input", {"none.wav", "out.wav", "-end", "1"}, "Could not find wave file\n"},
        {"folder as input", {".", "out.wav", "-end", "1"}, "Could not find wave file\n"},
        {"not a WAV", {"text.wav", "out.wav", "-end", "1"},
         "Not a WAV file with a format and a data chunk: text.wav\n"},
        {"block align 0", {"zero.wav", "out.wav", "-end", "1"},
         "Not a WAV file with a format and a data chunk: zero.wav\n"},
        {"shorter than a header", {"short.wav", "out.wav", "-end", "1"},
         "Not a WAV file with a format and a data chunk: short.wav\n"},
        {"output folder missing", {"in.wav", "no/such/out.wav", "-end", "1"},
         "Unable to open output file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFile(dir.file("in.wav"), canonicalWav(kStereo, patternBytes(4000, 1)));
        writeFile(dir.file("text.wav"), std::string(100, 'a'));
        writeFile(dir.file("zero.wav"), canonicalWav({1, 0, 44100, 0, 16}, "abcd"));
        writeFile(dir.file("short.wav"), std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
        ProcessResult r = riffclip(dir, c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, kBanner + c.out);
        EXPECT_FALSE(fs::exists(dir.file("out.wav")));
    }
}

} // namespace

namespace {

// An output that is the input under any spelling is refused before anything is written.
TEST(RiffclipSafety, RefusesToWriteOverTheInput) {
    for (const char* output : {"in.wav", "./in.wav", "link.wav"}) {
        SCOPED_TRACE(output);
        TempDir dir;
        const std::string input = canonicalWav(kStereo, patternBytes(40000, 3));
        writeFile(dir.file("in.wav"), input);
        fs::create_hard_link(dir.file("in.wav"), dir.file("link.wav"));
        ProcessResult r = riffclip(dir, {"in.wav", output, "-start", "0.1", "-end", "0.2"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, kBanner);
        EXPECT_EQ(r.err, std::string("Output file ") + output +
                             " is the input file itself: nothing written\n");
        EXPECT_TRUE(readFile(dir.file("in.wav")) == input);
    }
}

// A disk that fills up during the copy: status 2, which no completed clip has, and no output.
TEST(RiffclipSafety, AFullDiskEndsWithStatusTwoAndNoOutput) {
    TempDir dir;
    writeFile(dir.file("in.wav"), canonicalWav(kStereo, patternBytes(40000, 3)));
    ProcessResult r = runProcess(RIFFCLIP_PATH, {"in.wav", "out.wav", "-end", "1"},
                                 {dir.path(), "", 8192});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err.rfind("Unable to write output file out.wav (", 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("out.wav")));
}

} // namespace
