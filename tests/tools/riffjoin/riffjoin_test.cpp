// riffjoin run as a real process: output choice, merged bytes, header sizes, messages, statuses.
#include <filesystem>
#include <gtest/gtest.h>

#include "run_process.h"
#include "wav_writer.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

ProcessResult riffjoin(const TempDir& dir, const std::vector<std::string>& args,
                       const std::string& stdoutFile = "") {
    return runProcess(RIFFJOIN_PATH, args, {dir.path(), stdoutFile});
}

const WavSpec kStereo;
const std::string kA = patternBytes(4000, 1), kB = patternBytes(8000, 2), kC = patternBytes(400, 3);

// A folder holding a.wav, b.wav (and c.wav when asked) of 16-bit stereo at 44,100 Hz.
void writeInputs(const TempDir& dir, bool withC) {
    writeFile(dir.file("a.wav"), canonicalWav(kStereo, kA));
    writeFile(dir.file("b.wav"), canonicalWav(kStereo, kB));
    if (withC)
        writeFile(dir.file("c.wav"), canonicalWav(kStereo, kC));
}

std::string header(const WavSpec& wav, std::uint32_t riff, std::uint32_t data) {
    std::string h = canonicalWav(wav, "").substr(0, 44);
    return h.substr(0, 4) + le32(riff) + h.substr(8, 32) + le32(data);
}

std::string sized(const WavSpec& wav, std::uint32_t data) { return header(wav, data + 36, data); }

TEST(RiffjoinOutput, LastArgumentChoosesTheOutput) {
    const std::string unknown = header(kStereo, 0xFFFFFF00u, 0xFFFFFF00u);
    struct Case {
        const char* label;
        bool withC;
        std::vector<std::string> args;
        bool redirect;          // standard output to a disk file instead of a pipe
        std::string fileName;   // where the merged WAV is
        std::string expected;
        std::string err;
    } cases[] = {
        {"absent last name is the output file", false, {"a.wav", "b.wav", "c.wav"}, false, "c.wav",
         sized(kStereo, 12000) + kA + kB,
         "Merging WAVs to 'c.wav'...\nProcessing 'a.wav'...\nProcessing 'b.wav'...\n"},
        {"existing last name is an input, piped output keeps unknown sizes", true,
         {"a.wav", "b.wav", "c.wav"}, false, "", unknown + kA + kB + kC,
         "Merging WAVs to stdout...\nProcessing 'a.wav'...\nProcessing 'b.wav'...\n"
         "Processing 'c.wav'...\n"},
        {"dash is standard output, piped", false, {"a.wav", "b.wav", "-"}, false, "",
         unknown + kA + kB,
         "Merging WAVs to stdout...\nProcessing 'a.wav'...\nProcessing 'b.wav'...\n"},
        {"dash is standard output, redirected to a file gets real sizes", false,
         {"a.wav", "b.wav", "-"}, true, "redirect.wav", sized(kStereo, 12000) + kA + kB,
         "Merging WAVs to stdout...\nProcessing 'a.wav'...\nProcessing 'b.wav'...\n"},
        {"a lone absent name gets only a header", false, {"new.wav"}, false, "new.wav",
         sized(kStereo, 0), "Merging WAVs to 'new.wav'...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeInputs(dir, c.withC);
        ProcessResult r = riffjoin(dir, c.args, c.redirect ? dir.file(c.fileName) : "");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        std::string merged = c.fileName.empty() ? r.out : readFile(dir.file(c.fileName));
        EXPECT_EQ(merged.size(), c.expected.size());
        EXPECT_TRUE(merged == c.expected);
        if (!c.fileName.empty() && !c.redirect) {
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST(RiffjoinOutput, UsageWithoutArguments) {
    TempDir dir;
    ProcessResult r = riffjoin(dir, {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Riffjoin v0.2\nUsage: riffjoin <files> [outwav]\n"
                     "Merge PCM data from all input wavs into outwav, or alternatively to stdout.\n"
                     "Exit status: the number of inputs skipped (at most 254); 1 when the output cannot\n"
                     "be created, is also an input or its header cannot be written; 255 when writing the\n"
                     "merged data failed (a named output is removed).\n");
    EXPECT_EQ(r.out, "");
}

TEST(RiffjoinOutput, UncreatableOutputEndsWithStatusOne) {
    TempDir dir;
    writeInputs(dir, false);
    ProcessResult r = riffjoin(dir, {"a.wav", "no/such/out.wav"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Merging WAVs to 'no/such/out.wav'...\n"
                     "Failed to open 'no/such/out.wav' for writing\n");
}

TEST(RiffjoinSizes, TwoMegabyteInputsGiveTheirSummedSizes) {
    TempDir dir;
    const std::string a = patternBytes(1000000, 4), b = patternBytes(1000000, 5);
    writeFile(dir.file("a.wav"), canonicalWav(kStereo, a));
    writeFile(dir.file("b.wav"), canonicalWav(kStereo, b));
    ProcessResult r = riffjoin(dir, {"a.wav", "b.wav", "out.wav"});
    EXPECT_EQ(r.exitCode, 0);
    std::string out = readFile(dir.file("out.wav"));
    EXPECT_EQ(out.substr(0, 44), header(kStereo, 2000036, 2000000));
    EXPECT_TRUE(out.substr(44) == a + b);
}

// Inputs that fail are skipped and counted; the others are merged in order.
TEST(RiffjoinInputs, FailuresAreCountedAndSkipped) {
    const WavSpec mono{1, 1, 44100, 16, 16};
    struct Case {
        const char* label;
        std::string file;
        std::string message;   // after the "Processing" line
    } cases[] = {
        {"missing file", "", "Failed to open file\n"},
        {"not a whole number of frames", canonicalWav(mono, patternBytes(1000001, 6)),
         "Data size 1000001 of 'bad.wav' is not a whole number of 2-byte frames: skipped\n"},
        {"compressed format", canonicalWav({2, 2, 44100, 4, 16}, patternBytes(4000, 6)),
         "Invalid WAV\n"},
        {"not RIFF", std::string(200, 'R'), "Invalid WAV\n"},
        {"no data chunk", riffWave({fmtChunk(kStereo), chunk("LIST", "abcd")}), "Invalid WAV\n"},
        {"empty data chunk", canonicalWav(kStereo, ""), ""},
        {"zero bytes per frame", canonicalWav({1, 0, 44100, 16, 16}, "abcd"), "Invalid WAV\n"},
        {"another sample rate", canonicalWav({1, 2, 48000, 16, 16}, patternBytes(400, 6)),
         "Different format (48000 Hz, 2 channels, 16 bits) from the first WAV (44100 Hz, 2 "
         "channels, 16 bits): skipped\n"},
        {"another channel count", canonicalWav(mono, patternBytes(400, 6)),
         "Different format (44100 Hz, 1 channels, 16 bits) from the first WAV (44100 Hz, 2 "
         "channels, 16 bits): skipped\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeInputs(dir, true);
        if (!c.file.empty())
            writeFile(dir.file("bad.wav"), c.file);
        ProcessResult r = riffjoin(dir, {"a.wav", "bad.wav", "c.wav", "bad.wav", "out.wav"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "Merging WAVs to 'out.wav'...\nProcessing 'a.wav'...\n"
                         "Processing 'bad.wav'...\n" + c.message + "Processing 'c.wav'...\n"
                         "Processing 'bad.wav'...\n" + c.message);
        EXPECT_TRUE(readFile(dir.file("out.wav")) == sized(kStereo, 4400) + kA + kC);
    }
}

TEST(RiffjoinInputs, ADataSizeCutShortCountsAsNoFramesAndNoFailure) {
    TempDir dir;
    writeInputs(dir, false);
    writeFile(dir.file("cut.wav"), riffWave({fmtChunk(kStereo)}) + "data\x01");
    ProcessResult r = riffjoin(dir, {"cut.wav", "a.wav", "out.wav"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(readFile(dir.file("out.wav")) == sized(kStereo, 4000) + kA);
}

// A data chunk that the end of its file cuts inside a frame gives only its whole frames, so
// the next input still starts on a frame boundary.
TEST(RiffjoinInputs, ADataChunkEndingInsideAFrameGivesOnlyItsWholeFrames) {
    TempDir dir;
    writeInputs(dir, true);
    const std::string cut = patternBytes(3002, 6);   // 750 frames and half of one
    writeFile(dir.file("cut.wav"), riffWave({fmtChunk(kStereo), chunkWithSize("data", 4000, cut)}));
    ProcessResult r = riffjoin(dir, {"cut.wav", "c.wav", "out.wav"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Merging WAVs to 'out.wav'...\nProcessing 'cut.wav'...\n"
                     "Warning: 'cut.wav' ends inside its data chunk: 750 whole frames merged\n"
                     "Processing 'c.wav'...\n");
    EXPECT_TRUE(readFile(dir.file("out.wav")) == sized(kStereo, 3400) + cut.substr(0, 3000) + kC);
}

// The declared format is that of the first merged input, and only data chunks are copied.
TEST(RiffjoinInputs, KeepsTheInputFormatAndOnlyTheDataChunks) {
    const WavSpec mono48{1, 1, 48000, 16, 16};
    WavSpec longFmt = mono48;
    longFmt.fmtSize = 18;
    const std::string s1 = patternBytes(9600, 7), s2 = patternBytes(4802, 8);
    TempDir dir;
    writeFile(dir.file("one.wav"), riffWave({fmtChunk(longFmt), chunk("LIST", "INFOIART\x02\0\0\0me"),
                                             chunk("data", s1), chunk("id3 ", "TAG tail bytes")}));
    writeFile(dir.file("two.wav"), canonicalWav(mono48, s2));
    ProcessResult r = riffjoin(dir, {"one.wav", "two.wav", "out.wav"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(readFile(dir.file("out.wav")) == sized(mono48, 9600 + 4802) + s1 + s2);
}

TEST(RiffjoinWildcards, PatternsExpandToSortedMatchesInTheCurrentFolder) {
    TempDir dir;
    writeInputs(dir, true);
    writeFile(dir.file(".hidden.wav"), canonicalWav(kStereo, patternBytes(40, 9)));
    fs::create_directory(dir.file("sub"));
    writeFile(dir.file("sub/z.wav"), canonicalWav(kStereo, kC));
    ProcessResult r = riffjoin(dir, {"sub/*.wav", "?.wav", "zz*.wav", "out.wav"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Merging WAVs to 'out.wav'...\nProcessing 'sub/z.wav'...\n"
                     "Processing 'a.wav'...\nProcessing 'b.wav'...\nProcessing 'c.wav'...\n"
                     "Processing 'zz*.wav'...\nFailed to open file\n");
    EXPECT_TRUE(readFile(dir.file("out.wav")) == sized(kStereo, 12800) + kC + kA + kB + kC);
}

} // namespace

namespace {

// The output is never also read as an input, however it is spelled; nothing is merged then.
TEST(RiffjoinSafety, RefusesAnInputThatIsTheOutput) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string stdoutFile;
        std::string err;
    } cases[] = {
        {"another spelling of the new output", {"a.wav", "./out.wav", "out.wav"}, "",
         "Merging WAVs to 'out.wav'...\nInput './out.wav' is the output itself: nothing merged\n"},
        {"standard output is an input", {"a.wav", "b.wav", "-"}, "b.wav",
         "Merging WAVs to stdout...\nInput 'b.wav' is the output itself: nothing merged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeInputs(dir, false);
        ProcessResult r =
            riffjoin(dir, c.args, c.stdoutFile.empty() ? "" : dir.file(c.stdoutFile));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(readFile(dir.file("a.wav")) == canonicalWav(kStereo, kA));
        EXPECT_FALSE(fs::exists(dir.file("out.wav")));
        if (!c.stdoutFile.empty()) {
            // Emptied by the redirection, and nothing written since.
            EXPECT_TRUE(readFile(dir.file(c.stdoutFile)).empty());
        }
    }
}

// A disk that fills up during the merge: status 255, which no count of skipped inputs reaches,
// and a named output is removed; standard output cannot be removed, only reported.
TEST(RiffjoinSafety, AFullDiskEndsWithStatus255) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string stdoutFile;
        std::string err;
    } cases[] = {
        {"named output", {"a.wav", "b.wav", "out.wav"}, "",
         "Merging WAVs to 'out.wav'...\nProcessing 'a.wav'...\nProcessing 'b.wav'...\n"
         "Failed to write the merged data to 'out.wav' ("},
        {"standard output in a file", {"a.wav", "b.wav", "-"}, "std.wav",
         "Merging WAVs to stdout...\nProcessing 'a.wav'...\nProcessing 'b.wav'...\n"
         "Failed to write the merged data to stdout ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFile(dir.file("a.wav"), canonicalWav(kStereo, patternBytes(6000, 1)));
        writeFile(dir.file("b.wav"), canonicalWav(kStereo, patternBytes(6000, 2)));
        ProcessResult r = runProcess(
            RIFFJOIN_PATH, c.args,
            {dir.path(), c.stdoutFile.empty() ? "" : dir.file(c.stdoutFile), 8192});
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(dir.file("out.wav")));
    }
}

} // namespace
