// trimvale-besplit, trimvale-asfcut and trimvale-rmeditor run as the cut engine runs them, on
// files made by ffmpeg whose three 6-second regions each carry their own tone.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "media_probe.h"
#include "run_process.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The three 6-second regions of each source, in order: 0 to 6 s at 300 Hz, 6 to 12 s at 700 Hz and
// 12 to 18 s at 1500 Hz.
constexpr int kTones[3] = {300, 700, 1500};

// Writes the exact bytes in binary mode, replacing any earlier content.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The tolerance is 5% of the expected frequency, for example ±35 Hz at 700 Hz; `hz` is evaluated
// twice, once as the value and once in the tolerance.
#define EXPECT_TONE(pcm, from, to, hz) EXPECT_NEAR(toneAt(pcm, from, to), hz, (hz) * 0.05) \
    << "tone between " << (from) << " and " << (to) << " s"

// The first line "ffmpeg -v error" says while decoding the whole file, with the count of lines and
// its status when not 0: empty for a file that decodes to its end without an error.
std::string decodeErrors(const std::string& path) {
    ProcessResult r = runProcess("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    std::string said = r.err.substr(0, r.err.find('\n'));
    if (!r.err.empty())
        said += " (" + std::to_string(std::count(r.err.begin(), r.err.end(), '\n')) + " lines)";
    return (r.exitCode == 0 ? std::string() : "status " + std::to_string(r.exitCode) + ": ") + said;
}

std::string formatTags(const std::string& path) {
    return runProcess("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of",
                                           "default=noprint_wrappers=1", path}).out;
}

class MediaRole : public ::testing::Test {
protected:
    TempDir media;
    TempDir work;

    // "<media>/源 'a' b.<ext>": 18 s, the three tones in turn, with the given output options.
    std::string makeSource(const std::string& ext, const std::vector<std::string>& options,
                           bool video = false) {
        std::vector<std::string> args;
        // Each tone is its own lavfi input, and the concat filter joins inputs 0 to 2 into one
        // track, so the video, when present, is input 3.
        for (int tone : kTones)
            args.insert(args.end(), {"-f", "lavfi", "-i", "sine=f=" + std::to_string(tone) + ":d=6:r=44100"});
        if (video)
            args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:d=18"});
        args.insert(args.end(), {"-filter_complex", "[0:a][1:a][2:a]concat=n=3:v=0:a=1[a]", "-map", "[a]"});
        // With `-g 25` at 25 pictures a second, a key frame comes once a second, at 0, 1, 2 s and
        // so on.
        if (video)
            args.insert(args.end(), {"-map", "3:v", "-g", "25"});
        args.insert(args.end(), options.begin(), options.end());
        // The source name holds non-ASCII characters, quotes and spaces, so the role must take its
        // arguments as given.
        const std::string path = media.file("源 'a' b." + ext);
        args.push_back(path);
        return ffmpeg(args) ? path : std::string();
    }

    // The role runs in `work`, so relative output and list names land there.
    ProcessResult role(const char* program, const std::vector<std::string>& args) {
        return runProcess(program, args, {work.path(), ""});
    }
};

TEST_F(MediaRole, BesplitCutsAndJoinsEveryStreamType) {
    // Raw s16le has no header, so the decoder must be told its format; this is passed only for the
    // pcm case.
    const std::vector<std::string> pcmFormat = {"-f", "s16le", "-ar", "48000", "-ac", "2"};
    struct Case {
        std::string type;
        std::vector<std::string> encode;
        double grain;   // seconds: a frame at each end, and the encoder's delay
    } cases[] = {
        {"ac3", {"-c:a", "ac3", "-ar", "48000", "-f", "ac3"}, 0.07},
        {"aac", {"-c:a", "aac", "-f", "adts"}, 0.07},
        {"mpa", {"-c:a", "mp2", "-f", "mp2"}, 0.06},
        {"mp1", {"-c:a", "mp2", "-f", "mp2"}, 0.06},
        {"dts", {"-c:a", "dca", "-strict", "-2", "-ar", "48000", "-f", "dts"}, 0.03},
        {"pcm", {"-c:a", "pcm_s16le", "-ar", "48000", "-ac", "2", "-f", "s16le"}, 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string source = makeSource(c.type, c.encode);
        // DTS is the only encoder allowed to be missing; the case is skipped with a note instead
        // of failing.
        if (source.empty() && c.type == "dts") {
            std::printf("[  NOTE    ] ffmpeg cannot encode DTS here; the dts case is not run\n");
            continue;
        }
        ASSERT_FALSE(source.empty());
        const std::vector<std::string> in = c.type == "pcm" ? pcmFormat : std::vector<std::string>{};
        const std::string part1 = "~tmpS001." + c.type, part2 = "~tmpS002." + c.type;

        // One stretch over all three regions.
        ProcessResult r = role(BESPLIT_ROLE_PATH, {"-core(", "-input", source, "-output", part1, "-type", c.type,
                                                   "-a", ")", "-split(", "4.50", "13.20", ")"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string pcm = decodeMono44k(work.file(part1), in);
        EXPECT_NEAR(monoSeconds(pcm), 8.7, c.grain);
        EXPECT_TONE(pcm, 0.2, 1.2, 300);
        EXPECT_TONE(pcm, 3.0, 6.0, 700);
        EXPECT_TONE(pcm, 7.9, 8.5, 1500);

        // A trim of two stretches, the later one marked first.
        r = role(BESPLIT_ROLE_PATH, {"-core(", "-input", source, "-output", part1, "-type", c.type,
                                     "-a", ")", "-split(", "12.00", "16.00", ")"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = role(BESPLIT_ROLE_PATH, {"-core(", "-input", source, "-output", part2, "-type", c.type,
                                     "-a", ")", "-split(", "6.50", "9.50", ")"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The join list holds relative names with CRLF line ends, in the order the parts are to be
        // joined.
        writeFile(work.file("~tmpS.lst"), part1 + "\r\n" + part2 + "\r\n");
        // The `$` in the name, as well as the quotes, must reach the role as plain characters.
        const std::string target = work.file("結果 'x' $y." + c.type);
        r = role(BESPLIT_ROLE_PATH, {"-core(", "-input", "~tmpS.lst", "-prefix", target, "-type", c.type,
                                     "-join", ")"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        pcm = decodeMono44k(target, in);
        // The tolerance is twice `grain` because the join contains two cuts.
        EXPECT_NEAR(monoSeconds(pcm), 7.0, 2 * c.grain);
        EXPECT_TONE(pcm, 0.5, 3.5, 1500);
        EXPECT_TONE(pcm, 4.5, 6.5, 700);
        // Only the list, the two parts and the result may remain, so no temporary file is left
        // behind.
        EXPECT_EQ(folderListing(work.path()),
                  (std::vector<std::string>{"~tmpS.lst", part1, part2, "結果 'x' $y." + c.type}));
        // The working folder is emptied so the next stream type starts clean.
        for (const std::string& name : folderListing(work.path()))
            fs::remove(work.file(name));
    }
}

TEST_F(MediaRole, AsfcutCutsJoinsAndWritesAttributes) {
    const std::string attributes = "Title=標題 \"q\"\r\nCopyright= (c) 2026\r\nAuthor=作者\r\n"
                                   "Description=Desc\r\nRating=PG\r\n";
    struct Case {
        std::string ext;
        bool video;
        std::vector<std::string> encode;
        // For wmv, the cut may start at the key frame at 4.00, 0.5 s before 4.50, so 0.55 is
        // allowed.
        double early;   // how much earlier than asked a cut may start (the key frame at 4.00)
    } cases[] = {
        {"wmv", true, {"-c:v", "wmv2", "-c:a", "wmav2", "-metadata", "title=Old"}, 0.55},
        {"wma", false, {"-c:a", "wmav2", "-metadata", "title=Old"}, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        const std::string source = makeSource(c.ext, c.encode, c.video);
        ASSERT_FALSE(source.empty());
        writeFile(work.file("~tmpS.lst"), attributes);
        const std::string part1 = "~tmpS001." + c.ext, part2 = "~tmpS002." + c.ext;

        // Because the start may move earlier, the later tones are checked from the end: 1500 Hz
        // fills the last 1.2 s, and 700 Hz the 6 s before that.
        ProcessResult r = role(ASFCUT_ROLE_PATH, {"-i", source, "-y", "-o", part1, "-start", "00:04.50",
                                                  "-stop", "00:13.20", "-a", "~tmpS.lst"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string pcm = decodeMono44k(work.file(part1));
        const double d = monoSeconds(pcm);
        EXPECT_GT(d, 8.6);
        EXPECT_LT(d, 8.7 + c.early);
        EXPECT_TONE(pcm, 0.1, 0.6, 300);
        EXPECT_TONE(pcm, d - 6.0, d - 4.0, 700);
        EXPECT_TONE(pcm, d - 0.8, d - 0.3, 1500);
        const std::string tags = formatTags(work.file(part1));
        // The attribute file's Author appears as "artist" and its Description as "comment"; the
        // old title must be gone.
        for (const char* line : {"TAG:title=標題 \"q\"\n", "TAG:copyright=(c) 2026\n", "TAG:artist=作者\n",
                                 "TAG:comment=Desc\n", "TAG:Rating=PG\n"})
            EXPECT_NE(tags.find(line), std::string::npos) << line << " in\n" << tags;
        EXPECT_EQ(tags.find("Old"), std::string::npos);

        // A trim of two stretches joins them in marking order.
        r = role(ASFCUT_ROLE_PATH, {"-i", source, "-y", "-o", part1, "-start", "00:12.00", "-stop", "00:16.00",
                                    "-a", "~tmpS.lst"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = role(ASFCUT_ROLE_PATH, {"-istart", "-i", source, "-y", "-o", part2, "-start", "00:06.50", "-stop",
                                    "00:09.50", "-a", "~tmpS.lst"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Each part's decoded length is measured first, since with video the start may move to a
        // key frame.
        const double d1 = monoSeconds(decodeMono44k(work.file(part1))), d2 = monoSeconds(decodeMono44k(work.file(part2)));
        const std::string target = work.file("結果 'x' $y." + c.ext);
        r = role(ASFCUT_ROLE_PATH, {"-i", part1, "-i", part2, "-y", "-o", target, "-a", "~tmpS.lst"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        pcm = decodeMono44k(target);
        EXPECT_NEAR(monoSeconds(pcm), d1 + d2, 0.15);
        // Part one (12 to 16 s, 1500 Hz) comes first and part two (6.5 to 9.5 s, 700 Hz) last,
        // which matches the order of `-i`.
        EXPECT_TONE(pcm, d1 - 1.5, d1 - 0.5, 1500);
        EXPECT_TONE(pcm, d1 + d2 - 1.5, d1 + d2 - 0.5, 700);
        EXPECT_NE(formatTags(target).find("TAG:title=標題"), std::string::npos);

        // Tag writing with every value empty sets nothing: the copy keeps the source's title.
        writeFile(work.file("~tmpCvt.lst"), "Title=\r\nCopyright= \r\nAuthor=\r\nDescription=\r\nRating=\r\n");
        const std::string retagged = work.file("源_newTag." + c.ext);
        r = role(ASFCUT_ROLE_PATH, {"-i", source, "-o", retagged, "-a", "~tmpCvt.lst"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The whole 18 seconds must survive the rewrite.
        EXPECT_NEAR(monoSeconds(decodeMono44k(retagged)), 18.0, 0.1);
        const std::string kept = formatTags(retagged);
        // Only the source's title may remain; none of the attribute file's other keys may have
        // been added.
        EXPECT_NE(kept.find("TAG:title=Old\n"), std::string::npos) << kept;
        for (const char* key : {"copyright=", "artist=", "comment=", "rating="})
            EXPECT_EQ(kept.find(key), std::string::npos) << key << " in\n" << kept;
        for (const std::string& name : folderListing(work.path()))
            fs::remove(work.file(name));
    }
}

TEST_F(MediaRole, RmeditorCutsJoinsWritesAndReadsTags) {
    const std::string source = makeSource("rm", {"-c:v", "rv20", "-c:a", "ac3", "-metadata", "title=Old"}, true);
    ASSERT_FALSE(source.empty());
    const std::vector<std::string> tags = {"-t", "標題 \"q\"", "-a", "作者", "-c", "(c)", "-q", "Desc",
                                           "-C", "say hi", "-R", "3"};
    const std::vector<std::string> noTags = {"-t", "", "-a", "", "-c", "", "-q", "", "-C", "", "-R", "1"};
    // The tag arguments always go after the job's own arguments.
    auto run = [&](std::vector<std::string> args, const std::vector<std::string>& tagArgs) {
        args.insert(args.end(), tagArgs.begin(), tagArgs.end());
        return role(RMEDITOR_ROLE_PATH, args);
    };

    // RealVideo frames are copied as the source holds them: every output decodes without an error.
    ProcessResult r = run({"-i", source, "-o", "~tmpS001.rm", "-s", "0:00:00:04.50", "-e", "0:00:00:13.20"}, tags);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(decodeErrors(work.file("~tmpS001.rm")), "");
    std::string pcm = decodeMono44k(work.file("~tmpS001.rm"));
    const double d = monoSeconds(pcm);
    // From the key frame at or before the start (one a second: 4.00) to the end.
    EXPECT_NEAR(d, 9.2, 0.1);
    EXPECT_NEAR(probeDuration(work.file("~tmpS001.rm")), 9.2, 0.05);
    EXPECT_TONE(pcm, 0.1, 0.6, 300);
    EXPECT_TONE(pcm, d - 6.0, d - 4.0, 700);
    EXPECT_TONE(pcm, d - 0.8, d - 0.3, 1500);
    // What the tag reader of the engine parses; description and rating have no place in the file.
    r = role(RMEDITOR_ROLE_PATH, {"-i", "~tmpS001.rm"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Title: 標題 \"q\"\nAuthor: 作者\nCopyright: (c)\nComment: say hi\n");

    // A join in the given order, with the no-tags form: the result has no tags at all.
    r = run({"-i", source, "-o", "~tmpS002.rm", "-s", "0:00:00:01.00", "-e", "0:00:00:04.00"}, noTags);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const double d2 = monoSeconds(decodeMono44k(work.file("~tmpS002.rm")));
    const std::string target = work.file("結果 'x' $y.rm");
    r = run({"-i", "~tmpS001.rm", "-i", "~tmpS002.rm", "-o", target}, noTags);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(decodeErrors(target), "");
    EXPECT_NEAR(probeDuration(target), probeDuration(work.file("~tmpS001.rm")) + probeDuration(work.file("~tmpS002.rm")),
                0.05);
    pcm = decodeMono44k(target);
    EXPECT_NEAR(monoSeconds(pcm), d + d2, 0.15);
    EXPECT_TONE(pcm, d - 0.8, d - 0.3, 1500);
    EXPECT_TONE(pcm, d + d2 - 1.5, d + d2 - 0.5, 300);
    r = role(RMEDITOR_ROLE_PATH, {"-i", target});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The join was written with every tag empty, so reading it prints nothing.
    EXPECT_EQ(r.out, "");

    // Tag writing: the whole file under the temporary name, with the new tags.
    r = run({"-i", source, "-o", "~tmpCvt.rm"}, {"-t", "New", "-a", "", "-c", "", "-q", "", "-C", "", "-R", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(decodeErrors(work.file("~tmpCvt.rm")), "");
    EXPECT_NEAR(monoSeconds(decodeMono44k(work.file("~tmpCvt.rm"))), 18.0, 0.1);
    r = role(RMEDITOR_ROLE_PATH, {"-i", "~tmpCvt.rm"});
    EXPECT_EQ(r.out, "Title: New\n");
    // Exactly these four files remain, so no temporary file is left behind.
    EXPECT_EQ(folderListing(work.path()),
              (std::vector<std::string>{"~tmpCvt.rm", "~tmpS001.rm", "~tmpS002.rm", "結果 'x' $y.rm"}));
}

TEST_F(MediaRole, RmeditorCutsAudioOnlyFromThePacketBeforeTheStart) {
    const std::string source = makeSource("rm", {"-c:a", "ac3"});
    ASSERT_FALSE(source.empty());
    // With no key frames to follow, the cut keeps 4.5 to 13.2 to within one frame: 300 Hz up to
    // 1.5 s, 700 Hz up to 7.5 s and 1500 Hz after that.
    const ProcessResult r = role(RMEDITOR_ROLE_PATH, {"-i", source, "-o", "~tmpS001.rm", "-s", "0:00:00:04.50",
                                                      "-e", "0:00:00:13.20", "-t", "", "-R", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(decodeErrors(work.file("~tmpS001.rm")), "");
    const std::string pcm = decodeMono44k(work.file("~tmpS001.rm"));
    EXPECT_NEAR(monoSeconds(pcm), 8.7, 0.07);   // an AC-3 frame (35 ms) at each end
    EXPECT_TONE(pcm, 0.1, 1.4, 300);
    EXPECT_TONE(pcm, 2.0, 7.4, 700);
    EXPECT_TONE(pcm, 7.6, 8.6, 1500);
}

TEST_F(MediaRole, FailuresLeaveNoOutput) {
    // A fixed seed gives the same 60000 random bytes on every run; these bytes are written under
    // three extensions.
    std::mt19937 random(7);
    std::string noise(60000, '\0');
    for (char& ch : noise)
        ch = char(random());
    for (const char* name : {"noise.ac3", "noise.wmv", "noise.rm"})
        writeFile(media.file(name), noise);
    // ffmpeg reads Vorbis in any file, but cannot write it into RealMedia.
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "libvorbis", "-f", "ogg", media.file("vorbis.rm")}));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "ac3", "-f", "ac3", media.file("good.ac3")}));
    // RealMedia files of different streams, which cannot be joined.
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "ac3", "-f", "rm", media.file("audio.rm")}));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=d=2", "-f", "lavfi", "-i", "testsrc=size=160x120:d=2", "-c:v", "rv20",
                        "-c:a", "ac3", "-f", "rm", media.file("video.rm")}));
    // One list names a file that does not exist, and the other names the noise file, so both joins
    // must fail.
    writeFile(work.file("~tmpS.lst"), media.file("good.ac3") + "\r\n" + media.file("missing.ac3") + "\r\n");
    writeFile(work.file("~tmpCvt.lst"), media.file("good.ac3") + "\r\n" + media.file("noise.ac3") + "\r\n");
    const std::vector<std::string> before = folderListing(work.path());

    const std::string ac3 = media.file("good.ac3");
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {BESPLIT_ROLE_PATH, {"-core(", "-input", media.file("missing.ac3"), "-output", "o.ac3", "-type", "ac3", "-a", ")", "-split(", "0.00", "1.00", ")"}, 1},
        {BESPLIT_ROLE_PATH, {"-core(", "-input", media.file("noise.ac3"), "-output", "o.ac3", "-type", "ac3", "-a", ")", "-split(", "0.00", "1.00", ")"}, 1},
        {BESPLIT_ROLE_PATH, {"-core(", "-input", ac3, "-output", "o.ac3", "-type", "ac3", "-a", ")", "-split(", "5.00", "6.00", ")"}, 1},
        {BESPLIT_ROLE_PATH, {"-core(", "-input", "~tmpS.lst", "-prefix", "o.ac3", "-type", "ac3", "-join", ")"}, 1},
        {BESPLIT_ROLE_PATH, {"-core(", "-input", "~tmpCvt.lst", "-prefix", "o.ac3", "-type", "ac3", "-join", ")"}, 1},
        {BESPLIT_ROLE_PATH, {"-core(", "-input", ac3, "-output", "o.ac3", "-type", "wav", "-a", ")", "-split(", "0.00", "1.00", ")"}, 2},
        {ASFCUT_ROLE_PATH, {"-i", media.file("missing.wmv"), "-y", "-o", "o.wmv", "-start", "00:00.00", "-stop", "00:01.00", "-a", "~tmpS.lst"}, 1},
        {ASFCUT_ROLE_PATH, {"-i", media.file("noise.wmv"), "-y", "-o", "o.wmv", "-start", "00:00.00", "-stop", "00:01.00", "-a", "~tmpS.lst"}, 1},
        {ASFCUT_ROLE_PATH, {"-i", media.file("noise.wmv"), "-y", "-o", "o.wmv", "-a", "missing.lst"}, 1},
        {RMEDITOR_ROLE_PATH, {"-i", media.file("missing.rm"), "-o", "o.rm", "-s", "0:00:00:00.00", "-e", "0:00:00:01.00"}, 1},
        {RMEDITOR_ROLE_PATH, {"-i", media.file("noise.rm"), "-o", "o.rm", "-s", "0:00:00:00.00", "-e", "0:00:00:01.00"}, 1},
        {RMEDITOR_ROLE_PATH, {"-i", media.file("vorbis.rm"), "-o", "o.rm", "-t", "", "-R", "1"}, 1},
        {RMEDITOR_ROLE_PATH, {"-i", media.file("noise.rm")}, 1},
        {RMEDITOR_ROLE_PATH, {"-i", media.file("video.rm"), "-i", media.file("audio.rm"), "-o", "o.rm"}, 1},
    };
    // The command line is assembled only for the trace, so a failure shows which run it was.
    for (const Case& c : cases) {
        std::string line = c.program;
        for (const std::string& a : c.args)
            line += " " + a;
        SCOPED_TRACE(line);
        ProcessResult r = role(c.program, c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        if (c.status == 1) {
            // A status of 1 must come with exactly one line on stderr beginning "trimvale-".
            EXPECT_EQ(r.err.rfind("trimvale-", 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        // Comparing against the listing taken before the runs proves that no failure leaves an
        // "o.*" file or a temporary file.
        EXPECT_EQ(folderListing(work.path()), before);
    }
}

// A role writes its output beside it and renames it into place; named as a file the job reads
// (by another spelling of its name, or a link to it), the output is refused before anything is
// written, and the file stays as it was.
TEST_F(MediaRole, AnOutputThatIsAFileTheJobReadsIsRefused) {
    // The hard link to `rm` and the "/./" spelling from `again` name the same file by another
    // path.
    const std::string ac3 = media.file("in.ac3"), wma = media.file("in.wma"), rm = media.file("in.rm");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "ac3", "-f", "ac3", ac3}));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "wmav2", "-f", "asf", wma}));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "ac3", "-f", "rm", rm}));
    fs::create_hard_link(rm, media.file("link.rm"));
    writeFile(work.file("~tmpS.lst"), ac3 + "\r\n" + ac3 + "\r\n");
    writeFile(work.file("~tmpCvt.lst"), "Title=New\r\n");
    auto again = [&](const std::string& path) { return media.path() + "/./" + fs::path(path).filename().string(); };

    const std::vector<std::string> files = {ac3, wma, rm, work.file("~tmpS.lst"), work.file("~tmpCvt.lst")};
    // Reads every input and list file in full, so each case can confirm that none was changed.
    auto contents = [&] {
        std::vector<std::string> all;
        for (const std::string& f : files) {
            std::ifstream in(f, std::ios::binary);
            all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    };
    const std::vector<std::string> before = contents();
    const std::vector<std::string> mediaListing = folderListing(media.path()), workListing = folderListing(work.path());

    struct Case {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {RMEDITOR_ROLE_PATH, {"-i", rm, "-o", again(rm), "-t", "New"}},
        {RMEDITOR_ROLE_PATH, {"-i", rm, "-o", media.file("link.rm"), "-s", "0:00:00:00.50", "-e", "0:00:00:01.50"}},
        {RMEDITOR_ROLE_PATH, {"-i", rm, "-i", rm, "-o", rm}},
        {BESPLIT_ROLE_PATH, {"-core(", "-input", ac3, "-output", again(ac3), "-type", "ac3", "-a", ")", "-split(", "0.50", "1.50", ")"}},
        {BESPLIT_ROLE_PATH, {"-core(", "-input", "~tmpS.lst", "-prefix", ac3, "-type", "ac3", "-join", ")"}},
        {BESPLIT_ROLE_PATH, {"-core(", "-input", "~tmpS.lst", "-prefix", "~tmpS.lst", "-type", "ac3", "-join", ")"}},
        {ASFCUT_ROLE_PATH, {"-i", wma, "-y", "-o", again(wma), "-start", "00:00.50", "-stop", "00:01.50", "-a", "~tmpCvt.lst"}},
        {ASFCUT_ROLE_PATH, {"-i", wma, "-i", wma, "-y", "-o", wma, "-a", "~tmpCvt.lst"}},
        {ASFCUT_ROLE_PATH, {"-i", wma, "-o", "~tmpCvt.lst", "-a", "~tmpCvt.lst"}},
    };
    for (const Case& c : cases) {
        std::string line = c.program;
        for (const std::string& a : c.args)
            line += " " + a;
        SCOPED_TRACE(line);
        const ProcessResult r = role(c.program, c.args);
        // Each refusal must give status 1 and one line that contains "is the input".
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err.rfind("trimvale-", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("is the input"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(contents() == before);
        EXPECT_EQ(folderListing(media.path()), mediaListing);
        EXPECT_EQ(folderListing(work.path()), workListing);
    }
}

TEST_F(MediaRole, BesplitOnAFullDiskBlamesTheOutputAndLeavesNothing) {
    const std::string source = makeSource("pcm", {"-c:a", "pcm_s16le", "-ar", "48000", "-ac", "2", "-f", "s16le"});
    ASSERT_FALSE(source.empty());
    // The list names the source twice, for the join run.
    writeFile(work.file("~tmpS.lst"), source + "\r\n" + source + "\r\n");
    const std::vector<std::string> before = folderListing(work.path());
    const std::vector<std::vector<std::string>> runs = {
        {"-core(", "-input", source, "-output", "~tmpS001.pcm", "-type", "pcm", "-a", ")", "-split(", "0.00", "5.00", ")"},
        {"-core(", "-input", "~tmpS.lst", "-prefix", "joined.pcm", "-type", "pcm", "-join", ")"},
    };
    for (const auto& args : runs) {
        // The trace shows the input, which is the source for the split and the list for the join.
        SCOPED_TRACE(args[2]);
        const ProcessResult r = runProcess(BESPLIT_ROLE_PATH, args, {work.path(), "", 65536});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // The message must name the output being written: "~tmpS001.pcm" for the split and
        // "joined.pcm" for the join.
        EXPECT_NE(r.err.find("cannot write " + args[4]), std::string::npos) << r.err;
        // Neither the output nor any temporary file may remain.
        EXPECT_EQ(folderListing(work.path()), before);
    }
}

TEST_F(MediaRole, AStopRemovesTheHalfWrittenOutput) {
    // An ffmpeg that, asked to write a file (its last argument, a file: URL), writes the start of
    // it and then works on until it is ended; the role's checks of its input run the real one.
    TempDir fake;
    // The script takes its last argument. For a "file:" URL, it writes "partial" to that path and
    // sleeps 60 s; any other call runs the real ffmpeg.
    writeFile(fake.file("ffmpeg"), "#!/bin/sh\nfor last; do :; done\ncase \"$last\" in file:*)\n"
                                   "  printf partial > \"${last#file:}\"; exec sleep 60;;\nesac\n"
                                   "exec /usr/bin/ffmpeg \"$@\"\n");
    // Setting the owner's permissions makes the script executable.
    fs::permissions(fake.file("ffmpeg"), fs::perms::owner_all);
    // Putting the fake directory first on the PATH makes the role find the script before
    // /usr/bin/ffmpeg.
    const std::string path = fake.path() + ":" + std::getenv("PATH");
    const std::string source = media.file("in.ac3");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=d=3", "-c:a", "ac3", "-f", "ac3", source}));

    for (bool wholeGroup : {true, false}) {
        SCOPED_TRACE(wholeGroup ? "process group" : "role alone");
        // Exits on its own after cleaning up, with the status of the signal.
        EXPECT_EQ(stopWhileWriting(BESPLIT_ROLE_PATH, {"-core(", "-input", source, "-output", "~tmpS001.ac3", "-type", "ac3", "-a", ")", "-split(", "1.00", "2.00", ")"}, work.path(), path, "part.ac3", wholeGroup), 128 + SIGTERM)
            << "-2: the role ended before ffmpeg wrote; -1: ended by the signal instead of cleaning up";
        // MediaRole writes nothing into `work` beforehand, so after the stop the folder must be
        // empty.
        EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{});
    }
}

} // namespace
