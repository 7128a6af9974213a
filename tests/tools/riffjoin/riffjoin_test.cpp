// riffjoin run as a real process: output choice, merged bytes, header sizes, messages, statuses.
#include <bit>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

#include "media_probe.h"
#include "run_process.h"
#include "wav_probe.h"
#include "wav_writer.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Runs the built riffjoin with `dir` as its working folder, so relative names in `args` resolve
// inside it. An empty `stdoutFile` leaves standard output on a pipe whose bytes come back in
// `out`; otherwise standard output is redirected into that file, the one case besides a named
// output where the tests expect real header sizes.
ProcessResult riffjoin(const TempDir& dir, const std::vector<std::string>& args,
                       const std::string& stdoutFile = "") {
    return runProcess(RIFFJOIN_PATH, args, {dir.path(), stdoutFile});
}

// The default spec is 16-bit stereo at 44,100 Hz with 4 bytes per frame, so kA, kB and kC hold
// 1000, 2000 and 100 frames; their distinct seeds keep the inputs' bytes apart in the merged
// output.
const WavSpec kStereo;
const std::string kA = patternBytes(4000, 1), kB = patternBytes(8000, 2), kC = patternBytes(400, 3);

// A folder holding a.wav, b.wav (and c.wav when asked) of 16-bit stereo at 44,100 Hz.
void writeInputs(const TempDir& dir, bool withC) {
    writeFile(dir.file("a.wav"), canonicalWav(kStereo, kA));
    writeFile(dir.file("b.wav"), canonicalWav(kStereo, kB));
    if (withC)
        writeFile(dir.file("c.wav"), canonicalWav(kStereo, kC));
}

// Builds the 44-byte canonical header of `wav` with two fields replaced: the 4 tag bytes, the new
// RIFF size, the 32 bytes from offset 8 up to the data size, then the new data size.
std::string header(const WavSpec& wav, std::uint32_t riff, std::uint32_t data) {
    std::string h = canonicalWav(wav, "").substr(0, 44);
    return h.substr(0, 4) + le32(riff) + h.substr(8, 32) + le32(data);
}

// The RIFF size counts the 36 header bytes after offset 8 plus the samples, e.g. 12000 data bytes
// give 12036.
std::string sized(const WavSpec& wav, std::uint32_t data) { return header(wav, data + 36, data); }

// The last argument is the output when no such file exists or when it is '-'; an existing file
// becomes one more input and the merge goes to standard output. A pipe keeps 0xFFFFFF00 in both
// size fields, while a named file or a redirected standard output gets the summed size, e.g. 4000
// + 8000 = 12000.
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
        // With `redirect`, standard output goes to `fileName` inside the folder; otherwise it
        // stays a pipe.
        ProcessResult r = riffjoin(dir, c.args, c.redirect ? dir.file(c.fileName) : "");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, c.err);
        // An empty fileName means the merge went to the pipe, so the bytes are read from `out`.
        std::string merged = c.fileName.empty() ? r.out : readFile(dir.file(c.fileName));
        // Sizes go through EXPECT_EQ so a failure reports them; the bytes go through EXPECT_TRUE
        // so a mismatch does not print whole binaries.
        EXPECT_EQ(merged.size(), c.expected.size());
        EXPECT_TRUE(merged == c.expected);
        // A named output, not reached through redirection, leaves standard output empty.
        if (!c.fileName.empty() && !c.redirect) {
            EXPECT_EQ(r.out, "");
        }
    }
}

// With no arguments the usage goes to standard error with status 0; the help test below compares
// against this same text.
TEST(RiffjoinOutput, UsageWithoutArguments) {
    TempDir dir;
    ProcessResult r = riffjoin(dir, {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Riffjoin v0.2\nUsage: riffjoin [-w] <files> [outwav]\n"
                     "Merge PCM data from all input wavs into outwav, or alternatively to stdout.\n"
                     "-w: inputs that differ only in sample format are merged, not refused: the result\n"
                     "takes the narrowest format that holds every input's samples exactly (the widest\n"
                     "integer size; 32-bit float for floats with integers of at most 24 bits; else\n"
                     "64-bit float).\n"
                     "Exit status: the number of inputs skipped (at most 254); 1 when the output cannot\n"
                     "be created, is also an input or its header cannot be written, or when an input is\n"
                     "compressed or differs in format from the first (nothing is merged); 255 when writing\n"
                     "the merged data failed (a named output is removed).\n");
    EXPECT_EQ(r.out, "");
}

// The folder 'no/such' does not exist, so creating the output fails before any input is processed:
// no 'Processing' line appears and the status is 1.
TEST(RiffjoinOutput, UncreatableOutputEndsWithStatusOne) {
    TempDir dir;
    writeInputs(dir, false);
    ProcessResult r = riffjoin(dir, {"a.wav", "no/such/out.wav"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Merging WAVs to 'no/such/out.wav'...\n"
                     "Failed to open 'no/such/out.wav' for writing\n");
}

// Two inputs of 1,000,000 bytes each give a data size of 2,000,000 and a RIFF size of 2,000,036,
// the first case of the header unit test.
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
    // Mono 16-bit has 2-byte frames, so the odd data size of 1,000,001 bytes cannot be split into
    // whole frames.
    const WavSpec mono{1, 1, 44100, 16, 16};
    struct Case {
        const char* label;
        std::string file;
        std::string message;   // after the "Processing" line
    } cases[] = {
        {"missing file", "", "Failed to open file\n"},
        {"not a whole number of frames", canonicalWav(mono, patternBytes(1000001, 6)),
         "Data size 1000001 of 'bad.wav' is not a whole number of 2-byte frames: skipped\n"},
        {"not RIFF", std::string(200, 'R'), "Invalid WAV\n"},
        {"no data chunk", riffWave({fmtChunk(kStereo), chunk("LIST", "abcd")}), "Invalid WAV\n"},
        {"empty data chunk", canonicalWav(kStereo, ""), ""},
        {"zero bytes per frame", canonicalWav({1, 0, 44100, 16, 16}, "abcd"), "Invalid WAV\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeInputs(dir, true);
        // In the missing-file case no bad.wav is written at all.
        if (!c.file.empty())
            writeFile(dir.file("bad.wav"), c.file);
        // bad.wav is named twice, so it fails twice, and only a.wav and c.wav reach the output:
        // 4000 + 400 = 4400 data bytes.
        ProcessResult r = riffjoin(dir, {"a.wav", "bad.wav", "c.wav", "bad.wav", "out.wav"});
        // The status counts skipped inputs: 2 here. The empty data chunk prints no message yet
        // still counts as skipped.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "Merging WAVs to 'out.wav'...\nProcessing 'a.wav'...\n"
                         "Processing 'bad.wav'...\n" + c.message + "Processing 'c.wav'...\n"
                         "Processing 'bad.wav'...\n" + c.message);
        EXPECT_TRUE(readFile(dir.file("out.wav")) == sized(kStereo, 4400) + kA + kC);
    }
}

// When every input named fails, the named output holds nothing of them and is not left behind;
// standard output gets the header of an empty WAV.
TEST(RiffjoinInputs, NoOutputIsLeftWhenEveryInputFails) {
    // An input with an empty data chunk counts as skipped, so the lone empty.wav gives status 1
    // and the named output is removed, as with two failed inputs and status 2.
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string stdoutFile;
        int status;
    } cases[] = {
        {"two failures, named output", {"missing.wav", "text.wav", "out.wav"}, "", 2},
        {"an empty data chunk, named output", {"empty.wav", "out.wav"}, "", 1},
        {"standard output", {"missing.wav", "text.wav", "-"}, "std.wav", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFile(dir.file("text.wav"), std::string(100, 'a'));
        writeFile(dir.file("empty.wav"), canonicalWav(kStereo, ""));
        ProcessResult r = riffjoin(dir, c.args, c.stdoutFile.empty() ? "" : dir.file(c.stdoutFile));
        EXPECT_EQ(r.exitCode, c.status);
        // out.wav is absent after every case: named and removed in the first two, never named in
        // the third.
        EXPECT_FALSE(fs::exists(dir.file("out.wav")));
        if (c.stdoutFile.empty()) {
            // find, not equality, because only the removal message is checked here, not the
            // messages of the failed inputs.
            EXPECT_NE(r.err.find("No input merged: 'out.wav' removed\n"), std::string::npos) << r.err;
        } else {
            // Standard output cannot be removed, so it ends up holding the 44-byte header of a WAV
            // with no data.
            EXPECT_TRUE(readFile(dir.file(c.stdoutFile)) == sized(kStereo, 0));
        }
    }
}

// cut.wav ends one byte into the size field of its data chunk header. It adds no frames and does
// not count as skipped (status 0), so the output holds kA alone.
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
    // The data chunk declares 4000 bytes, but the file ends after 3002. 750 whole 4-byte frames
    // (3000 bytes) are kept and the 2 spare bytes dropped, so c.wav follows on a frame boundary
    // and the data totals 3000 + 400 = 3400.
    writeFile(dir.file("cut.wav"), riffWave({fmtChunk(kStereo), chunkWithSize("data", 4000, cut)}));
    ProcessResult r = riffjoin(dir, {"cut.wav", "c.wav", "out.wav"});
    // A data chunk cut short only warns; it is not a skipped input, so the status stays 0.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Merging WAVs to 'out.wav'...\nProcessing 'cut.wav'...\n"
                     "Warning: 'cut.wav' ends inside its data chunk: 750 whole frames merged\n"
                     "Processing 'c.wav'...\n");
    EXPECT_TRUE(readFile(dir.file("out.wav")) == sized(kStereo, 3400) + cut.substr(0, 3000) + kC);
}

// The declared format is that of the first merged input, and so are the tags, carried before the
// data chunk; of the other chunks only the data chunks are copied.
TEST(RiffjoinInputs, KeepsTheInputFormatTheFirstTagsAndOnlyTheSamples) {
    const WavSpec mono48{1, 1, 48000, 16, 16};
    // The first input has an 18-byte fmt chunk; the output carries the 16-byte form of mono48.
    WavSpec longFmt = mono48;
    longFmt.fmtSize = 18;
    // 9600 bytes are 4800 mono 16-bit frames and 4802 bytes are 2401.
    const std::string s1 = patternBytes(9600, 7), s2 = patternBytes(4802, 8);
    TempDir dir;
    const std::string list = chunk("LIST", "INFOIART\x02\0\0\0me");
    const std::string id3 = chunk("id3 ", "TAG tail bytes");
    writeFile(dir.file("one.wav"),
              riffWave({fmtChunk(longFmt), list, chunk("data", s1), id3, chunk("PEAK", "peak")}));
    writeFile(dir.file("two.wav"), riffWave({fmtChunk(mono48), listInfo({{"INAM", "Two"}}),
                                             chunk("data", s2)}));
    ProcessResult r = riffjoin(dir, {"one.wav", "two.wav", "out.wav"});
    EXPECT_EQ(r.exitCode, 0);
    // Expected: the first input's LIST and id3 chunks, both placed before the data. Its PEAK chunk
    // and the second input's LIST are dropped, and the two data chunks are concatenated.
    EXPECT_TRUE(readFile(dir.file("out.wav")) ==
                riffWave({fmtChunk(mono48), list, id3, chunk("data", s1 + s2)}));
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
    // './out.wav' names the output the run is about to create. '-' with standard output redirected
    // into b.wav makes b.wav both input and output. Either is refused with status 1 before any
    // input is processed.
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
        // The first input is left byte for byte as it was.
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
        // Each input holds 6000 data bytes, so a complete output would take 44 + 12000 = 12044
        // bytes.
        writeFile(dir.file("a.wav"), canonicalWav(kStereo, patternBytes(6000, 1)));
        writeFile(dir.file("b.wav"), canonicalWav(kStereo, patternBytes(6000, 2)));
        ProcessResult r = runProcess(
            RIFFJOIN_PATH, c.args,
            {dir.path(), c.stdoutFile.empty() ? "" : dir.file(c.stdoutFile), 8192});
        EXPECT_EQ(r.exitCode, 255);
        // rfind at position 0 tests that standard error starts with the expected text; whatever
        // follows the '(' is not compared.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        // The named output is removed after the failure; in the standard output case no out.wav
        // was ever named.
        EXPECT_FALSE(fs::exists(dir.file("out.wav")));
    }
}

} // namespace

namespace {

// Inputs of every uncompressed format are joined in that format: the first input's format chunk
// (plain PCM as the 16-byte one), a fact chunk counting all frames for every format but plain
// PCM, the first input's tags, the data chunk last. FFmpeg reads the result to its end.
TEST(RiffjoinFormats, JoinsInTheFormatAndWithTheTagsOfTheFirstInput) {
    const WavSpec pcm24ext{1, 2, 8000, 24, 16, true, 24, 3};
    const WavSpec float32{3, 2, 8000, 32};
    const WavSpec floatExt{3, 2, 8000, 32, 16, true, 32, 3};
    const WavSpec pcm16{1, 2, 8000, 16};
    const std::string info = listInfo({{"INAM", "Tide"}, {"IART", "Harbour Band"}});
    const std::string bext = bextChunk("Morning take", 1000000);
    const std::string id3 = id3Chunk("id3 ", "Low water");
    const std::string peak = chunk("PEAK", le32(1) + le32(0) + std::string(16, '\x01'));
    struct Case {
        const char* label;
        WavSpec first, second;   // the second may differ in its format chunk only
        std::vector<std::string> beforeFormat, beforeData, afterData;   // of the first input
        // The first input's chunks the output must carry before its data, in their order; its own
        // fact and PEAK chunks are not among them.
        std::string kept;
        const char* codec;
        std::map<std::string, std::string> tags;
    } cases[] = {
        {"32-bit float with fact and PEAK", float32, float32, {},
         {chunk("fact", le32(8000)), peak}, {}, "", "pcm_f32le", {}},
        {"extensible 24-bit PCM with LIST INFO, then plain 24-bit PCM", pcm24ext,
         WavSpec{1, 2, 8000, 24}, {}, {info}, {}, info, "pcm_s24le",
         {{"title", "Tide"}, {"artist", "Harbour Band"}}},
        {"extensible float, then float", floatExt, float32, {}, {chunk("fact", le32(8000))}, {},
         "", "pcm_f32le", {}},
        {"bext before the format and id3 after the data", pcm16, pcm16, {bext}, {}, {id3},
         bext + id3, "pcm_s16le",
         {{"time_reference", "1000000"}, {"comment", "Morning take"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Bytes per frame of the first input: s1 holds 8000 frames and s2 4000, so the output
        // counts 12000, the value both in its fact chunk and in the frames FFmpeg reads.
        const std::size_t align = c.first.blockAlign();
        const std::string s1 = patternBytes(8000 * align, 31), s2 = patternBytes(4000 * align, 32);
        std::string one = "WAVE";
        for (const std::string& part : c.beforeFormat)
            one += part;
        one += fmtChunk(c.first);
        for (const std::string& part : c.beforeData)
            one += part;
        one += chunk("data", s1);
        for (const std::string& part : c.afterData)
            one += part;
        TempDir dir;
        // The RIFF size counts every byte after it, starting with 'WAVE'.
        writeFile(dir.file("one.wav"), "RIFF" + le32(static_cast<std::uint32_t>(one.size())) + one);
        // The second input's own LIST INFO (title 'Other') must not reach the output. In two cases
        // its format chunk is the non-extensible form of the first's and is still accepted.
        writeFile(dir.file("two.wav"),
                  riffWave({fmtChunk(c.second), listInfo({{"INAM", "Other"}}), chunk("data", s2)}));

        ProcessResult r = riffjoin(dir, {"one.wav", "two.wav", "out.wav"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "Merging WAVs to 'out.wav'...\nProcessing 'one.wav'...\n"
                         "Processing 'two.wav'...\n");
        // Plain PCM, tag 1 without the extensible form, is the one kind written without a fact
        // chunk.
        const bool plain = c.first.formatTag == 1 && !c.first.extensible;
        WavSpec outSpec = c.first;
        outSpec.fmtSize = 16;
        const std::string expected = riffWave({fmtChunk(outSpec),
                                               plain ? "" : chunk("fact", le32(12000)), c.kept,
                                               chunk("data", s1 + s2)});
        const std::string got = readFile(dir.file("out.wav"));
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);

        // probeWav reads the result back; no complaints, the codec and the summed frame count show
        // that the header and fact chunk agree with the data.
        WavProbe p = probeWav(dir.file("out.wav"));
        EXPECT_EQ(p.complaints, "");
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.sampleRate, 8000);
        EXPECT_EQ(p.channels, c.first.channels);
        EXPECT_EQ(p.frames, 12000);
        // Each expected tag, under FFmpeg's name for it, comes from the first input's LIST INFO or
        // bext chunk.
        for (const auto& [key, value] : c.tags)
            EXPECT_EQ(p.tags[key], value) << key;
    }
}

// Inputs that differ in format, or that hold compressed data, make the whole join refused:
// everything is checked before anything is written, so no output is left, and standard output
// gets nothing either.
TEST(RiffjoinFormats, RefusesDifferentFormatsAndCompressedDataLeavingNothing) {
    const WavSpec adpcm{2, 1, 8000, 4, 20};
    const std::string first = "'a.wav' (44100 Hz, 2 channels, 16-bit PCM)";
    struct Case {
        const char* label;
        std::string bad;
        std::string message;
    } cases[] = {
        {"another sample rate", canonicalWav({1, 2, 48000, 16}, patternBytes(400, 6)),
         "'bad.wav' (48000 Hz, 2 channels, 16-bit PCM) differs in format from " + first +
             ": nothing merged\n"},
        {"another channel count", canonicalWav({1, 1, 44100, 16}, patternBytes(400, 6)),
         "'bad.wav' (44100 Hz, 1 channels, 16-bit PCM) differs in format from " + first +
             ": nothing merged\n"},
        {"other bits", canonicalWav({1, 2, 44100, 24}, patternBytes(600, 6)),
         "'bad.wav' (44100 Hz, 2 channels, 24-bit PCM) differs in format from " + first +
             ": nothing merged\n"},
        {"fewer valid bits", canonicalWav({1, 2, 44100, 16, 16, true, 12, 3}, patternBytes(400, 6)),
         "'bad.wav' (44100 Hz, 2 channels, 12-bit PCM in 16 bits) differs in format from " + first +
             ": nothing merged\n"},
        {"floating point", canonicalWav({3, 1, 44100, 32}, patternBytes(400, 6)),
         "'bad.wav' (44100 Hz, 1 channels, 32-bit floating point) differs in format from " +
             first + ": nothing merged\n"},
        {"Microsoft ADPCM", riffWave({fmtChunk(adpcm), chunk("data", patternBytes(512, 6))}),
         "'bad.wav' holds compressed WAV data (format 0x0002), not PCM or floating point: "
         "nothing merged\n"},
        {"extensible mu-law", canonicalWav({7, 2, 44100, 8, 16, true}, patternBytes(512, 6)),
         "'bad.wav' holds compressed WAV data (format 0x0007), not PCM or floating point: "
         "nothing merged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case runs both to a named file and to standard output redirected into std.wav.
        // bad.wav comes third, after c.wav, yet standard error shows no 'Processing' line, so no
        // input is processed before the refusal.
        for (bool toStdout : {false, true}) {
            SCOPED_TRACE(toStdout ? "to standard output" : "to a named file");
            TempDir dir;
            writeInputs(dir, true);
            writeFile(dir.file("bad.wav"), c.bad);
            ProcessResult r = riffjoin(
                dir, {"a.wav", "c.wav", "bad.wav", "b.wav", toStdout ? "-" : "out.wav"},
                toStdout ? dir.file("std.wav") : "");
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, std::string(toStdout ? "Merging WAVs to stdout...\n"
                                                  : "Merging WAVs to 'out.wav'...\n") +
                                 c.message);
            EXPECT_FALSE(fs::exists(dir.file("out.wav")));
            if (toStdout) {
                // Not even a header reaches standard output.
                EXPECT_EQ(fs::file_size(dir.file("std.wav")), 0u);
            }
        }
    }
}

// A sample of a test input: an integer at its own size, or a float.
struct Sample {
    // Set for integer formats, holding the signed value even for 8-bit data; `real` is set instead
    // for floating point.
    std::int64_t integer = 0;
    double real = 0;
};

// Frames of `spec` holding a deterministic signal that reaches both ends of an integer range and
// floats with all their mantissa bits in use; `frames` of them. Returns the bytes and the samples.
std::string sampleBytes(const WavSpec& spec, std::size_t frames, std::uint32_t seed,
                        std::vector<Sample>& samples) {
    // Bytes per sample, with a partial byte rounded up: 24 bits give 3.
    const unsigned bytes = (spec.bitsPerSample + 7) / 8;
    const bool real = spec.formatTag == 3;
    std::string out;
    // Multiplying the seed by an odd constant gives each seed its own start state. Each sample
    // then takes one step of a 64-bit linear congruential generator, wrapping modulo 2^64.
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t i = 0; i < frames * spec.channels; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        Sample s;
        std::uint64_t raw;
        if (real) {
            // Values in (-1, 1) with more mantissa bits than a 24-bit integer carries.
            const double v = static_cast<double>(static_cast<std::int64_t>(x) >> 11) / 4503599627370496.0;
            if (bytes == 4) {
                const float f = static_cast<float>(v / 2);
                // s.real keeps the value after rounding to float, so the expected conversions
                // start from what was actually stored.
                s.real = f;
                raw = std::bit_cast<std::uint32_t>(f);
            } else {
                s.real = v / 2;
                raw = std::bit_cast<std::uint64_t>(s.real);
            }
        } else {
            const unsigned bits = 8 * bytes;
            // The top `bits` bits of x, sign-extended, spread over the whole signed range of the
            // size.
            std::int64_t v = static_cast<std::int64_t>(x) >> (64 - bits);
            // The first two samples are the ends of the range, e.g. -32768 and 32767 at 16 bits,
            // so the conversion is checked at both extremes.
            if (i < 2)
                v = i == 0 ? -(std::int64_t{1} << (bits - 1)) : (std::int64_t{1} << (bits - 1)) - 1;
            s.integer = v;
            // 8-bit WAV samples are unsigned, so -128 to 127 are stored as 0 to 255. Wider sizes
            // are stored in two's complement, and the loop below writes their low bytes
            // little-endian.
            raw = static_cast<std::uint64_t>(bytes == 1 ? v + 128 : v);
        }
        samples.push_back(s);
        for (unsigned b = 0; b < bytes; ++b)
            out.push_back(static_cast<char>(raw >> (8 * b)));
    }
    return out;
}

// With -w, inputs that differ only in sample format are joined in the narrowest format that holds
// all their samples, each converted exactly: FFmpeg decodes the result to raw samples of its
// format that equal the inputs' samples converted in the same way, and the frames are the sum.
TEST(RiffjoinWiden, JoinsDifferentSampleFormatsWithoutLoss) {
    // 32-bit integers with floats need 64-bit floats: by the usage text, 32-bit float takes
    // integers of at most 24 bits.
    struct Case {
        const char* label;
        WavSpec first, second;
        const char* codec;   // of the result, as FFmpeg names it
        const char* raw;     // FFmpeg's raw format of the same samples
        unsigned bytes;      // of a result sample
        bool real;           // the result is floating point
        bool extensible;
    } cases[] = {
        {"16 and 24-bit integers give 24-bit integers", {1, 2, 8000, 16}, {1, 2, 8000, 24},
         "pcm_s24le", "s24le", 3, false, true},
        {"24-bit integers and 32-bit floats give 32-bit floats",
         {1, 2, 8000, 24, 16, true, 24, 3}, {3, 2, 8000, 32}, "pcm_f32le", "f32le", 4, true, false},
        {"32-bit integers and 32-bit floats give 64-bit floats", {1, 1, 8000, 32},
         {3, 1, 8000, 32}, "pcm_f64le", "f64le", 8, true, false},
        {"8-bit unsigned and 16-bit integers give 16-bit integers", {1, 1, 8000, 8},
         {1, 1, 8000, 16}, "pcm_s16le", "s16le", 2, false, false},
        {"6 channels of 16 and 24-bit integers", {1, 6, 8000, 16}, {1, 6, 8000, 24, 16, true, 24, 0x3F},
         "pcm_s24le", "s24le", 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        std::vector<Sample> one, two;
        // The first input carries a LIST INFO title, which the output must keep (checked as
        // 'title' below).
        writeFile(dir.file("one.wav"),
                  riffWave({fmtChunk(c.first), listInfo({{"INAM", "Tide"}}),
                            chunk("data", sampleBytes(c.first, 3000, 1, one))}));
        writeFile(dir.file("two.wav"), canonicalWav(c.second, sampleBytes(c.second, 5000, 2, two)));

        // The inputs' samples converted to the result's format.
        std::string expected;
        // The first input's samples, then the second's, in the order they are joined.
        for (const auto& [spec, samples] : {std::pair{c.first, &one}, std::pair{c.second, &two}}) {
            // Storage bits of the input sample, e.g. 8 for 8-bit or 24 for 24-bit data.
            const unsigned bits = 8 * ((spec.bitsPerSample + 7) / 8);
            for (const Sample& s : *samples) {
                std::uint64_t raw;
                if (!c.real) {
                    // An integer result keeps the value scaled to the wider size: a 16-bit sample
                    // in a 24-bit result is multiplied by 2^8, so -32768 becomes -8388608. An
                    // 8-bit sample uses its signed value, so -128 becomes -32768 at 16 bits.
                    raw = static_cast<std::uint64_t>(s.integer * (std::int64_t{1} << (8 * c.bytes - bits)));
                } else {
                    // Integer inputs become floats by dividing by 2^(bits - 1): the 24-bit maximum
                    // 8388607 gives 8388607 / 8388608, which a 32-bit float holds exactly. Float
                    // inputs keep their value, exactly, in either float size.
                    const double v = spec.formatTag == 3 ? s.real
                                                         : static_cast<double>(s.integer) / std::pow(2.0, bits - 1);
                    raw = c.bytes == 4 ? std::bit_cast<std::uint32_t>(static_cast<float>(v))
                                       : std::bit_cast<std::uint64_t>(v);
                }
                for (unsigned b = 0; b < c.bytes; ++b)
                    expected.push_back(static_cast<char>(raw >> (8 * b)));
            }
        }

        ProcessResult r = riffjoin(dir, {"-w", "one.wav", "two.wav", "out.wav"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "Merging WAVs to 'out.wav'...\nProcessing 'one.wav'...\n"
                         "Processing 'two.wav'...\n");
        WavProbe p = probeWav(dir.file("out.wav"));
        EXPECT_EQ(p.complaints, "");
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.channels, c.first.channels);
        // 3000 frames from one.wav plus 5000 from two.wav.
        EXPECT_EQ(p.frames, 8000);
        EXPECT_EQ(p.tags["title"], "Tide");
        const std::string out = readFile(dir.file("out.wav"));
        ASSERT_GE(out.size(), 22u);
        // Bytes 20 and 21 are the format tag of the fmt chunk that follows the 12-byte RIFF
        // header: 0xFFFE for the extensible form, 3 for plain float, 1 for plain PCM.
        EXPECT_EQ(static_cast<unsigned char>(out[20]) | static_cast<unsigned char>(out[21]) << 8,
                  c.extensible ? 0xFFFE : c.real ? 3 : 1);
        // FFmpeg decodes out.wav into headerless samples of the result's own format, e.g. -f s24le
        // with codec pcm_s24le, which must equal the expected bytes.
        ASSERT_TRUE(ffmpeg({"-i", "out.wav", "-f", c.raw, "-c:a", std::string("pcm_") + c.raw, "out.raw"},
                           dir.path()));
        const std::string decoded = readFile(dir.file("out.raw"));
        EXPECT_EQ(decoded.size(), expected.size());
        EXPECT_TRUE(decoded == expected);
    }
}

// With -w, inputs of another sample rate or channel count are refused as without it; inputs of
// one format are joined byte for byte as without it.
TEST(RiffjoinWiden, StillRefusesOtherRatesAndChannelsAndKeepsOneFormat) {
    const std::string first = "'a.wav' (44100 Hz, 2 channels, 16-bit PCM)";
    struct Case {
        const char* label;
        std::string bad;
        std::string message;
    } cases[] = {
        {"another sample rate", canonicalWav({3, 2, 48000, 32}, patternBytes(800, 6)),
         "'bad.wav' (48000 Hz, 2 channels, 32-bit floating point) differs in format from " + first +
             ": nothing merged\n"},
        {"another channel count", canonicalWav({1, 1, 44100, 24}, patternBytes(300, 6)),
         "'bad.wav' (44100 Hz, 1 channels, 24-bit PCM) differs in format from " + first +
             ": nothing merged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeInputs(dir, false);
        writeFile(dir.file("bad.wav"), c.bad);
        ProcessResult r = riffjoin(dir, {"-w", "a.wav", "bad.wav", "out.wav"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "Merging WAVs to 'out.wav'...\n" + c.message);
        EXPECT_FALSE(fs::exists(dir.file("out.wav")));
    }
    // Two inputs of one format under -w: the output equals the join without -w, with a header
    // sized for 12000 bytes.
    TempDir dir;
    writeInputs(dir, false);
    ProcessResult r = riffjoin(dir, {"-w", "a.wav", "b.wav", "out.wav"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(readFile(dir.file("out.wav")) == sized(kStereo, 12000) + kA + kB);
}

// The usage, asked for anywhere among the arguments, is printed and no file is written.
TEST(RiffjoinUsage, HelpPrintsTheUsageAndWritesNothing) {
    // '--help' or '-h' anywhere, even before the output name, overrides merging.
    for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"-h"},
                                          {"a.wav", "--help"}, {"a.wav", "-h", "out.wav"}}) {
        SCOPED_TRACE(args.back());
        TempDir dir;
        writeFile(dir.file("a.wav"), canonicalWav(kStereo, kA));
        ProcessResult r = riffjoin(dir, args);
        EXPECT_EQ(r.exitCode, 0);
        // The usage that a run without arguments prints.
        EXPECT_EQ(r.err, riffjoin(dir, {}).err);
        EXPECT_EQ(r.out, "");
        // The folder still holds only a.wav: no output was created, not even the out.wav named
        // after -h.
        EXPECT_EQ(folderListing(dir.path()), std::vector<std::string>{"a.wav"});
    }
}

} // namespace
