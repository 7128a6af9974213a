// riffclip run as a real process: output bytes, messages and exit statuses.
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

// Printed first on standard output by every run whose output these tests check, so each expected
// output starts with it; the space before the first newline is part of the expected bytes.
const std::string kBanner =
    "Riffclip v0.1 \nCopies a stretch of a PCM or floating-point WAV file, from -start to -end "
    "seconds, to a new WAV.\n";
// Printed after the banner when file names are missing, when an option lacks its value, and for -h
// or --help; the exit statuses it lists are the ones the tests below check.
const std::string kUsage =
    "Usage: riffclip input.wav output.wav -start [seconds] -end [seconds]\n"
    "Exit status: 0 saved, 1 saved up to the end of the input or empty, or an error before writing,\n"
    "             2 writing the output failed (the output is removed)\n";

// Runs the built tool with dir's path as the first run setting; the tests pass bare names like
// in.wav and find out.wav inside dir, so every input must be written there before the call.
ProcessResult riffclip(const TempDir& dir, const std::vector<std::string>& args) {
    return runProcess(RIFFCLIP_PATH, args, {dir.path(), ""});
}

// 30 seconds of 16-bit stereo at 44,100 Hz with bytes that differ from frame to frame.
const WavSpec kStereo;
// Built once on first use and shared by every test, since the 5,292,000 bytes are the same each
// time; seed 11 fixes the pattern.
const std::string& samples30s() {
    static const std::string s = patternBytes(30 * 176400, 11);
    return s;
}

// Keeps the first 44 bytes of a canonical file whose data chunk is dataSize zero bytes, so the
// header declares dataSize and can be followed by any sample bytes of that length.
std::string header(const WavSpec& wav, std::uint32_t dataSize) {
    return canonicalWav(wav, std::string(dataSize, '\0')).substr(0, 44);
}

// firstByte and length locate the expected clip inside samples30s(); status is the exit code the
// run must give.
struct ClipCase {
    const char* label;
    std::vector<std::string> times;
    std::size_t firstByte;   // into the samples
    std::size_t length;
    int status;
};

TEST(RiffclipCut, CopiesTheFramesBetweenStartAndEnd) {
    // 1.5 s is frame 66,150 and 2 s is frame 88,200, so 22,050 frames are copied. "1e0" overrides
    // the earlier 9 and starts at byte 176,400. " +0.5xyz" reads as 0.5 s, which is 88,200 bytes.
    // 29 to 100 s stops at 30 s and exits with 1 because the input ended. With no -end the end is
    // 0 and nothing is copied, yet the status is 0.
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
        // A fresh folder per case keeps one case's out.wav from being read by the next.
        TempDir dir;
        writeFile(dir.file("in.wav"), canonicalWav(kStereo, samples30s()));
        std::vector<std::string> args = {"in.wav", "out.wav"};
        // Options may also come first: the file names are still the first two arguments.
        args.insert(args.end(), c.times.begin(), c.times.end());
        ProcessResult r = riffclip(dir, args);
        EXPECT_EQ(r.exitCode, c.status);
        // A clip that stops at the end of the input prints the same success line; only the exit
        // status tells the cases apart.
        EXPECT_EQ(r.out, kBanner + "Saved as out.wav\n");
        std::string expected = header(kStereo, static_cast<std::uint32_t>(c.length)) +
                               samples30s().substr(c.firstByte, c.length);
        std::string got = readFile(dir.file("out.wav"));
        // Sizes are compared on their own and the bytes through EXPECT_TRUE, so a mismatch reports
        // two numbers instead of printing megabytes of samples.
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

TEST(RiffclipCut, CanonicalHeaderFieldsOfTheTenSecondStretch) {
    TempDir dir;
    writeFile(dir.file("in.wav"), canonicalWav(kStereo, samples30s()));
    riffclip(dir, {"in.wav", "out.wav", "-start", "10", "-end", "20"});
    std::string h = readFile(dir.file("out.wav")).substr(0, 44);
    // The RIFF size at offset 4 counts everything after its own field: the 1,764,000 data bytes
    // plus 36 bytes of WAVE tag, format chunk and data chunk header.
    EXPECT_EQ(h.substr(4, 4), le32(1764036));
    EXPECT_EQ(h.substr(40, 4), le32(1764000));
    // The four tags sit at offsets 0, 8, 12 and 36 of the canonical layout; joined, they read
    // "RIFFWAVEfmt data".
    EXPECT_EQ(h.substr(0, 4) + h.substr(8, 8) + h.substr(36, 4), "RIFFWAVEfmt data");
}

TEST(RiffclipCut, OverwritesAnExistingOutput) {
    TempDir dir;
    writeFile(dir.file("in.wav"), canonicalWav(kStereo, samples30s()));
    writeFile(dir.file("out.wav"), std::string(10 * 1000 * 1000, 'x'));
    riffclip(dir, {"in.wav", "out.wav", "-start", "1", "-end", "2"});
    // The old 10 MB file is replaced, not written into: one second of clip plus its header is all
    // that remains.
    EXPECT_EQ(fs::file_size(dir.file("out.wav")), 44u + 176400u);
}

// Files that are not in the canonical layout are cut by their chunks: the output equals the
// cut of the same samples from a canonical file.
TEST(RiffclipLayouts, FindsFormatAndDataByTheirChunks) {
    // Every expected clip is written with mono48's format chunk; longFmt differs only in declaring
    // an 18-byte format chunk, which the clip writes back as the 16-byte one.
    WavSpec mono48{1, 1, 48000, 16, 16};
    const std::string samples = patternBytes(48000 * 2 * 4, 5);   // 4 s
    WavSpec longFmt = mono48;
    longFmt.fmtSize = 18;
    // A LIST chunk of INFO type: the rows expect it kept and placed before the data wherever it
    // sat in the input, while a LIST of pattern bytes after the data is dropped.
    const std::string list = chunk("LIST", "INFOISFT" + le32(13) + "Lavf59.27.100" + '\0');
    struct Layout {
        const char* label;
        std::string file;
        std::string kept;   // the tag chunks the clip carries before its data
    } layouts[] = {
        {"18-byte format chunk", riffWave({fmtChunk(longFmt), chunk("data", samples)}), ""},
        {"LIST chunk before the data", riffWave({fmtChunk(longFmt), list, chunk("data", samples)}),
         list},
        {"odd-sized chunk before the format", riffWave({chunk("JUNK", "abc"), fmtChunk(mono48),
                                                        chunk("data", samples)}), ""},
        {"chunk after the data is no sample", riffWave({fmtChunk(mono48), chunk("data", samples),
                                                        chunk("LIST", patternBytes(500, 1))}), ""},
        {"format chunk after the data", riffWave({chunk("data", samples), list, fmtChunk(mono48)}),
         list},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.label);
        // Seconds 3 to 9 of a 4-second file stop at its end: frames 144,000 to 192,000, the last
        // 96,000 bytes of samples.
        const std::string expected = riffWave(
            {fmtChunk(mono48), l.kept, chunk("data", samples.substr(48000 * 2 * 3, 48000 * 2))});
        TempDir dir;
        writeFile(dir.file("in.wav"), l.file);
        ProcessResult r = riffclip(dir, {"in.wav", "out.wav", "-start", "3", "-end", "9"});
        EXPECT_TRUE(readFile(dir.file("out.wav")) == expected);
        EXPECT_EQ(r.out, kBanner + "Saved as out.wav\n");
    }
}

TEST(RiffclipLayouts, ExitStatusTellsWhetherTheFileWentOnPastTheEndFrame) {
    // 8,000 one-byte frames at 8,000 Hz make exactly one second, so -end 1 reaches the last frame.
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
        // Status 1 follows the file, not the data chunk: with a LIST chunk after the data, copying
        // every sample still gives 0 because the file goes on past the last frame.
        EXPECT_EQ(r.exitCode, c.status);
    }
}

// The data chunk claims one second (176,400 bytes) but only 1,000 frames follow; the run copies
// those 4,000 bytes, declares 4,000 and exits with 1 since the input ran out.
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
    // 9,601 bytes of 2-byte frames give 4,800 frames, so -end 1 (48,000 frames) copies 9,600 bytes
    // and drops the stray one. 1,001 one-byte frames are an odd count, so a zero pad byte follows
    // them that the data size does not count.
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
        // The 44-byte headers are compared first and apart, so a wrong declared size shows as a
        // short byte difference.
        EXPECT_EQ(got.substr(0, 44), c.expected.substr(0, 44));
        EXPECT_TRUE(got == c.expected);
    }
}

// -start 5 -end 2 puts the end before the start, -start 3 alone leaves the end at 0, and -start 40
// lies past the 30 seconds of data; each run still writes a 44-byte header declaring no data and
// exits with 1.
TEST(RiffclipEmpty, AnEndBeforeTheStartGivesAnEmptyValidWav) {
    for (std::vector<std::string> times :
         {std::vector<std::string>{"-start", "5", "-end", "2"}, {"-start", "3"},
          {"-start", "40", "-end", "50"}}) {
        // The start values 5, 3 and 40 tell the three runs apart in failure messages.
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
        // Every fixture is written into each case's folder; only the arguments decide which file
        // is read, and out.wav must not appear in any case.
        writeFile(dir.file("in.wav"), canonicalWav(kStereo, patternBytes(4000, 1)));
        writeFile(dir.file("text.wav"), std::string(100, 'a'));
        // This format yields a block align of 0, which is refused with the same message as a file
        // that is not a WAV.
        writeFile(dir.file("zero.wav"), canonicalWav({1, 0, 44100, 0, 16}, "abcd"));
        // The length 16 is passed because the literal holds NUL bytes, at which the plain const
        // char* constructor would stop; the file ends just after "fmt ", before the format chunk's
        // size.
        writeFile(dir.file("short.wav"), std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
        ProcessResult r = riffclip(dir, c.args);
        // Exit status 1 covers usage and input errors as well as clips that reach the input's end,
        // as kUsage states.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, kBanner + c.out);
        EXPECT_FALSE(fs::exists(dir.file("out.wav")));
    }
}

} // namespace

namespace {

// An output that is the input under any spelling is refused before anything is written.
TEST(RiffclipSafety, RefusesToWriteOverTheInput) {
    // "./in.wav" names the input by another path and link.wav is a hard link to it, so both a
    // different spelling and a different name for the same file must be refused.
    for (const char* output : {"in.wav", "./in.wav", "link.wav"}) {
        SCOPED_TRACE(output);
        TempDir dir;
        const std::string input = canonicalWav(kStereo, patternBytes(40000, 3));
        writeFile(dir.file("in.wav"), input);
        // The link is made in every iteration, also when in.wav itself is the output, so each run
        // sees the same folder.
        fs::create_hard_link(dir.file("in.wav"), dir.file("link.wav"));
        ProcessResult r = riffclip(dir, {"in.wav", output, "-start", "0.1", "-end", "0.2"});
        EXPECT_EQ(r.exitCode, 1);
        // The refusal goes to standard error; standard output holds only the banner.
        EXPECT_EQ(r.out, kBanner);
        EXPECT_EQ(r.err, std::string("Output file ") + output +
                             " is the input file itself: nothing written\n");
        // Comparing the input's bytes after the run shows that nothing was written through any of
        // the three names.
        EXPECT_TRUE(readFile(dir.file("in.wav")) == input);
    }
}

// A disk that fills up during the copy: status 2, which no completed clip has, and no output.
TEST(RiffclipSafety, AFullDiskEndsWithStatusTwoAndNoOutput) {
    TempDir dir;
    writeFile(dir.file("in.wav"), canonicalWav(kStereo, patternBytes(40000, 3)));
    // The third run setting, 8192, is below the 40,044 bytes this clip needs: -end 1 asks for
    // 44,100 frames, but the input holds only 10,000, and all of them would be copied after the
    // 44-byte header.
    ProcessResult r = runProcess(RIFFCLIP_PATH, {"in.wav", "out.wav", "-end", "1"},
                                 {dir.path(), "", 8192});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, kBanner);
    // Only the prefix is compared, through rfind at position 0; what follows the opening
    // parenthesis is not checked.
    EXPECT_EQ(r.err.rfind("Unable to write output file out.wav (", 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("out.wav")));
}

} // namespace

namespace {

// One second at 8,000 Hz whose frames all differ.
std::string secondOf(const WavSpec& format, std::uint32_t seed) {
    return patternBytes(8000u * format.blockAlign(), seed);
}

// Every uncompressed format is cut at frames into a file of the same format: the format chunk
// as the source has it (plain PCM as the 16-byte one), a fact chunk counting the frames for
// every format but plain PCM, then the source's tags and descriptions and the data chunk last.
// FFmpeg reads the clip to its end, in the source's coding, with the source's tags.
TEST(RiffclipFormats, KeepsTheFormatAndTheTagsOfTheSource) {
    const WavSpec pcm24ext{1, 2, 8000, 24, 16, true, 24, 3};
    const WavSpec float32{3, 2, 8000, 32};
    const WavSpec float64{3, 1, 8000, 64};
    const WavSpec floatExt{3, 2, 8000, 32, 16, true, 32, 3};
    const WavSpec pcm16{1, 2, 8000, 16};
    const WavSpec pcm20in24{1, 1, 8000, 24, 16, true, 20, 4};
    const std::string info = listInfo({{"INAM", "Tide"}, {"IART", "Harbour Band"}});
    const std::string artist = listInfo({{"IART", "Harbour Band"}});
    // The bext chunk carries a time reference of 1,000,000; the expected clip's bext has 1,002,000
    // because the clip starts 2,000 frames later.
    const std::string bext = bextChunk("Morning take", 1000000);
    const std::string id3 = id3Chunk("id3 ", "Low water");
    const std::string peak = chunk("PEAK", le32(1) + le32(0) + std::string(16, '\x01'));
    const std::string cue = chunk("cue ", le32(1) + std::string(24, '\0'));
    // beforeFormat, beforeData and afterData place extra chunks around the format and data chunks.
    // The rows expect several chunks to be dropped: the float source's fact and PEAK, the cue
    // chunk, and the JUNK chunks. The iXML chunk is kept with its pad byte, and tags found after
    // the data are moved before it.
    struct Case {
        const char* label;
        WavSpec format;
        std::vector<std::string> beforeFormat, beforeData, afterData;
        std::string kept;   // expected after the format (and fact) chunk
        const char* codec;
        std::map<std::string, std::string> tags;
    } cases[] = {
        {"24-bit extensible PCM with LIST INFO", pcm24ext, {}, {info}, {}, info, "pcm_s24le",
         {{"title", "Tide"}, {"artist", "Harbour Band"}}},
        {"20 valid bits in 24, extensible", pcm20in24, {}, {}, {}, "", "pcm_s24le", {}},
        {"an odd-sized iXML chunk keeps its pad byte", WavSpec{1, 1, 8000, 8}, {},
         {chunk("iXML", "<BWFXML/>")}, {}, chunk("iXML", "<BWFXML/>"), "pcm_u8", {}},
        {"32-bit float with fact and PEAK", float32, {}, {chunk("fact", le32(8000)), peak}, {}, "",
         "pcm_f32le", {}},
        {"64-bit float", float64, {}, {}, {}, "", "pcm_f64le", {}},
        {"extensible float", floatExt, {}, {chunk("fact", le32(8000))}, {}, "", "pcm_f32le", {}},
        {"broadcast wave with bext before the format", pcm16, {bext}, {}, {},
         bextChunk("Morning take", 1000000 + 2000), "pcm_s16le",
         {{"comment", "Morning take"}, {"time_reference", "1002000"}}},
        {"tags after the data, cue points dropped", pcm16, {}, {cue}, {artist, id3, chunk("JUNK", "abc")},
         artist + id3, "pcm_s16le", {{"artist", "Harbour Band"}}},
        // FFmpeg shows the ID3 tag's fields only when the file has no LIST INFO.
        {"an ID3 tag alone", pcm16, {}, {chunk("JUNK", std::string(28, '\0'))},
         {id3Chunk("ID3 ", "Low water")}, id3Chunk("ID3 ", "Low water"), "pcm_s16le",
         {{"title", "Low water"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string samples = secondOf(c.format, 21);
        const std::size_t align = c.format.blockAlign();
        // The file is assembled by hand so chunks can sit before the format chunk; the RIFF size
        // written below is file.size(), which counts "WAVE" and every chunk after the size field.
        std::string file = "WAVE";
        for (const std::string& part : c.beforeFormat)
            file += part;
        file += fmtChunk(c.format);
        for (const std::string& part : c.beforeData)
            file += part;
        file += chunk("data", samples);
        for (const std::string& part : c.afterData)
            file += part;
        TempDir dir;
        writeFile(dir.file("in.wav"), "RIFF" + le32(static_cast<std::uint32_t>(file.size())) + file);

        // Frames 2,000 to 6,000: a quarter and three quarters of a second are exact in floats.
        ProcessResult r = riffclip(dir, {"in.wav", "out.wav", "-start", "0.25", "-end", "0.75"});
        // All 4,000 frames lie inside the 8,000-frame input, so the run ends with 0.
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kBanner + "Saved as out.wav\n");
        // Only plain PCM gets no fact chunk; every other row expects one counting the 4,000 frames
        // copied, whatever fact chunk the source had.
        const bool plain = c.format.formatTag == 1 && !c.format.extensible;
        WavSpec outFormat = c.format;
        // Every row's expected format chunk is built with fmtSize 16, while the rest of the
        // source's format is kept.
        outFormat.fmtSize = 16;
        const std::string expected =
            riffWave({fmtChunk(outFormat), plain ? "" : chunk("fact", le32(4000)), c.kept,
                      chunk("data", samples.substr(2000 * align, 4000 * align))});
        const std::string got = readFile(dir.file("out.wav"));
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);

        // The clip is also read back through probeWav: an empty complaints string, the codec and
        // 4,000 frames show it reads to its end in the source's coding.
        WavProbe p = probeWav(dir.file("out.wav"));
        EXPECT_EQ(p.complaints, "");
        EXPECT_EQ(p.codec, c.codec);
        EXPECT_EQ(p.sampleRate, 8000);
        EXPECT_EQ(p.channels, c.format.channels);
        EXPECT_EQ(p.frames, 4000);
        // operator[] yields an empty string for a tag the probe did not find, so a missing tag
        // fails with its key shown.
        for (const auto& [key, value] : c.tags)
            EXPECT_EQ(p.tags[key], value) << key;
    }
}

// A data chunk that promises more than the file holds: the clip declares the whole frames it
// copied, in the head that carries the format and the tags.
TEST(RiffclipFormats, ADataChunkLongerThanTheFileDeclaresWhatFollowsTheTags) {
    const WavSpec pcm24ext{1, 2, 8000, 24, 16, true, 24, 3};
    const std::string info = listInfo({{"INAM", "Tide"}});
    // 6,004 bytes are 1,000 whole 6-byte frames and 4 stray bytes, while the data chunk declares
    // 8,000 frames.
    const std::string samples = patternBytes(1000 * 6 + 4, 9);   // 1,000 frames and a part
    TempDir dir;
    writeFile(dir.file("in.wav"),
              riffWave({fmtChunk(pcm24ext), info, chunkWithSize("data", 8000 * 6, samples)}));
    ProcessResult r = riffclip(dir, {"in.wav", "out.wav", "-start", "0.1", "-end", "1"});
    // Second 1 is frame 8,000, past the 1,000 frames present, so the copy stops where the input
    // ends, after 200 frames, with status 1.
    EXPECT_EQ(r.exitCode, 1);
    // 0.1 in single precision is a little above 0.1: frame 800.
    const std::string expected = riffWave({fmtChunk(pcm24ext), chunk("fact", le32(200)), info,
                                           chunk("data", samples.substr(800 * 6, 200 * 6))});
    const std::string got = readFile(dir.file("out.wav"));
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(probeWav(dir.file("out.wav")).complaints, "");
}

// Compressed data cannot be cut at frames: the clip is refused before any output exists.
TEST(RiffclipFormats, RefusesCompressedDataWithoutWritingAnything) {
    // The message names the format tag it refuses: for adpcmExt that is 0x0002 from its
    // sub-format, while the altered GUID leaves 0xFFFE.
    WavSpec adpcm{2, 1, 8000, 4, 20};
    WavSpec adpcmExt{2, 1, 8000, 16, 16, true};
    std::string unknownGuid = fmtChunk(WavSpec{1, 2, 8000, 16, 16, true});
    unknownGuid[8 + 30] = 'x';   // inside the GUID's fixed tail
    struct Case {
        const char* label;
        std::string fmt;
        const char* tag;
    } cases[] = {
        {"Microsoft ADPCM", fmtChunk(adpcm), "0x0002"},
        {"mu-law", fmtChunk(WavSpec{7, 1, 8000, 8}), "0x0007"},
        {"extensible with an ADPCM sub-format", fmtChunk(adpcmExt), "0x0002"},
        {"extensible with a GUID of its own", unknownGuid, "0xFFFE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // The fact and data chunks are the same in every row, so only the format chunk differs
        // between them.
        writeFile(dir.file("in.wav"), riffWave({c.fmt, chunk("fact", le32(16000)),
                                                chunk("data", patternBytes(8000, 2))}));
        ProcessResult r = riffclip(dir, {"in.wav", "out.wav", "-start", "0.1", "-end", "0.5"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, kBanner + "The WAV data of in.wav is compressed (format " + c.tag +
                             "), not PCM or floating point: nothing written\n");
        EXPECT_FALSE(fs::exists(dir.file("out.wav")));
    }
}

// The usage, asked for anywhere on the command line, is printed and nothing is read or written.
TEST(RiffclipUsage, HelpPrintsTheUsageAndWritesNothing) {
    // The help option is honoured wherever it appears, after the file names or ahead of -end, and
    // the run exits with 0.
    for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"-h"},
                                          {"in.wav", "out.wav", "--help"},
                                          {"in.wav", "out.wav", "-h", "-end", "1"}}) {
        SCOPED_TRACE(args.back());
        TempDir dir;
        writeFile(dir.file("in.wav"), canonicalWav(kStereo, patternBytes(4000, 1)));
        ProcessResult r = riffclip(dir, args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kBanner + kUsage);
        // The listing holds only in.wav, so not even an empty out.wav was created.
        EXPECT_EQ(folderListing(dir.path()), std::vector<std::string>{"in.wav"});
    }
}

} // namespace
