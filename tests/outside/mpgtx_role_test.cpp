// trimvale-mpgtx on MPEG-1 and MPEG-2 program streams made by ffmpeg: every range starts at the
// picture group at or before its start, ends before its end, and decodes without an error with
// a duration that matches its frames; joins run on without a gap. Video that gives its sequence
// header only once, sound that first appears late in the file, long target names and a target
// that is an input.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

#include "media_probe.h"
#include "run_process.h"

using namespace testsupport;

namespace {

// 20 s at 25 frames per second; picture groups of 12 (MPEG-1) and 15 frames (MPEG-2). Program
// streams start their clock at about 0.5 s, as MPEG program streams usually do.
constexpr int kFrames = 500;
constexpr double kFrame = 0.04;

struct Source {
    const char* name;
    int group;
};
const Source kSources[] = {{"v1.mpg", 12}, {"v2.mpg", 15}};

// ffmpeg's arguments for reading `path`, with `opening` (options of the input) before it.
std::vector<std::string> ffmpegReading(const std::string& path, const std::vector<std::string>& opening,
                                       const std::vector<std::string>& output) {
    std::vector<std::string> args{"-nostdin", "-v", "error"};
    args.insert(args.end(), opening.begin(), opening.end());
    args.insert(args.end(), {"-i", path});
    args.insert(args.end(), output.begin(), output.end());
    return args;
}

// What ffmpeg says while decoding every frame of a file (empty when all is well).
std::string decodeErrors(const std::string& path, const std::vector<std::string>& opening = {}) {
    return runProcess("/usr/bin/ffmpeg", ffmpegReading(path, opening, {"-f", "null", "-"})).err;
}

// Pictures ffmpeg decodes from the first video stream.
int decodedPictures(const std::string& path, const std::vector<std::string>& opening = {}) {
    const std::string crcs =
        runProcess("/usr/bin/ffmpeg", ffmpegReading(path, opening, {"-map", "0:v:0", "-f", "framecrc", "-"})).out;
    int pictures = 0;
    for (std::size_t at = 0; at < crcs.size(); at = crcs.find('\n', at) + 1) {
        pictures += crcs[at] != '#';
        if (crcs.find('\n', at) == std::string::npos)
            break;
    }
    return pictures;
}

// MD5 of all pictures of the first video stream, decoded.
std::string videoMd5(const std::string& path) {
    return runProcess("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-f", "md5", "-"}).out;
}

// MD5 of one decoded picture (frame `n` in display order).
std::string pictureMd5(const std::string& path, int n) {
    return runProcess("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-an", "-vf",
                                 "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1", "-f",
                                 "md5", "-"})
        .out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Removes every sequence header of an MPEG-1/2 video elementary stream but the first, each with
// the extensions and user data up to its picture group: the stream then gives the header only
// once, as the standard allows. Gives how many it removed.
int keepFirstSequenceHeaderOnly(const std::string& path) {
    const std::string es = readFile(path);
    const std::string header("\0\0\1\xB3", 4), group("\0\0\1\xB8", 4);
    const std::size_t first = es.find(header);
    if (first == std::string::npos)
        return 0;
    std::string kept = es.substr(0, first + header.size());
    int removed = 0;
    std::size_t at = first + header.size();
    for (std::size_t h = es.find(header, at); h != std::string::npos; h = es.find(header, at)) {
        kept += es.substr(at, h - at);
        at = std::min(es.find(group, h), es.size());
        ++removed;
    }
    kept += es.substr(at);
    writeFile(path, kept);
    return removed;
}

class MpgtxRole : public ::testing::Test {
protected:
    static TempDir* media;
    TempDir work;

    static void SetUpTestSuite() {
        media = new TempDir;
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=20:size=320x240:rate=25", "-f",
                            "lavfi", "-i", "sine=frequency=440:duration=20", "-c:v",
                            "mpeg1video", "-g", "12", "-b:v", "800k", "-c:a", "mp2", "-f", "mpeg",
                            "v1.mpg"},
                           media->path()));
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=20:size=320x240:rate=25", "-f",
                            "lavfi", "-i", "sine=frequency=440:duration=20", "-c:v",
                            "mpeg2video", "-g", "15", "-b:v", "800k", "-c:a", "mp2", "-f", "vob",
                            "v2.mpg"},
                           media->path()));
    }
    static void TearDownTestSuite() { delete media; }

    ProcessResult role(const std::vector<std::string>& args) {
        return runProcess(MPGTX_ROLE_PATH, args, {work.path(), ""});
    }
};
TempDir* MpgtxRole::media = nullptr;

// A result holds `frames` pictures, decodes cleanly, and lasts as long as its pictures do.
void expectClean(const std::string& path, int frames) {
    EXPECT_EQ(probeVideoFrames(path), frames);
    EXPECT_EQ(decodeErrors(path), "");
    EXPECT_NEAR(probeDuration(path), frames * kFrame, kFrame);
}

TEST_F(MpgtxRole, EveryRangeStartsAtTheGroupAtOrBeforeItAndEndsBeforeItsEnd) {
    struct Case {
        std::string range;
        int startFrame;   // the range's start, as a frame (0 when open)
        int endFrame;     // its end, exclusive
    } cases[] = {
        {"[-]", 0, kFrames},
        {"[-00:07.00]", 0, 175},
        {"[00:00.00-00:07.00]", 0, 175},
        {"[00:02.52-]", 63, kFrames},
        {"[00:02.52-00:30.00]", 63, kFrames},
        {"[00:03.16-00:06.20]", 79, 155},
        {"[0:00:12.00-0:00:14.24]", 300, 356},
    };
    for (const Source& src : kSources) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(src.name) + " " + c.range);
            const std::string out = work.file("~tmpS001.mpg");
            ProcessResult r = role({"-s", media->file(src.name), c.range, "-f", "-o", "~tmpS001.mpg"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{"~tmpS001.mpg"});
            const int first = c.startFrame / src.group * src.group;
            expectClean(out, c.endFrame - first);
            EXPECT_EQ(pictureMd5(out, 0), pictureMd5(media->file(src.name), first));
            std::filesystem::remove(out);
        }
    }
}

TEST_F(MpgtxRole, JoinsRunOnFromFileToFile) {
    for (const Source& src : kSources) {
        SCOPED_TRACE(src.name);
        ASSERT_EQ(role({"-s", media->file(src.name), "[00:10.00-00:14.00]", "-f", "-o", "~tmpS001.mpg"}).exitCode, 0);
        ASSERT_EQ(role({"-s", media->file(src.name), "[00:01.00-00:04.00]", "-f", "-o", "~tmpS002.mpg"}).exitCode, 0);
        ASSERT_EQ(role({"-s", media->file(src.name), "[00:16.00-]", "-f", "-o", "~tmpS003.mpg"}).exitCode, 0);
        int frames = 0;
        for (const char* part : {"~tmpS001.mpg", "~tmpS002.mpg", "~tmpS003.mpg"})
            frames += probeVideoFrames(work.file(part));
        ProcessResult r = role({"-j", "--force", "~tmpS001.mpg", "~tmpS002.mpg", "~tmpS003.mpg", "-f",
                                "-o", work.file("joined part.mpg")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        expectClean(work.file("joined part.mpg"), frames);
        // The second file follows the first picture for picture: its first frame is shown next.
        EXPECT_EQ(pictureMd5(work.file("joined part.mpg"), probeVideoFrames(work.file("~tmpS001.mpg"))),
                  pictureMd5(media->file(src.name), 25 / src.group * src.group));
        for (const char* part : {"~tmpS001.mpg", "~tmpS002.mpg", "~tmpS003.mpg", "joined part.mpg"})
            std::filesystem::remove(work.file(part));
    }
}

// The same pictures twice: as encoded, with a sequence header before every picture group, and
// with that header only before the first. Pieces of the second must decode to their end, to the
// very pictures of the same pieces of the first.
TEST_F(MpgtxRole, PiecesOfVideoThatGivesItsSequenceHeaderOnceDecodeToTheirEnd) {
    // ffmpeg's MPEG-2 elementary stream reader gives no times unless told to make them up.
    struct Source {
        const char* codec;   // the encoder and its elementary stream format
        const char* muxer;
        std::vector<std::string> reading;
    } sources[] = {{"mpeg1video", "mpeg", {}}, {"mpeg2video", "vob", {"-fflags", "+genpts", "-r", "25"}}};
    const char* const pieces[] = {"[-00:03.00]", "[00:03.00-00:06.00]", "[00:06.00-]"};
    for (const Source& src : sources) {
        SCOPED_TRACE(src.codec);
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=10:size=320x240:rate=25", "-c:v", src.codec, "-g",
                            "12", "-b:v", "800k", "-f", src.codec, "every.es"},
                           work.path()));
        std::filesystem::copy_file(work.file("every.es"), work.file("once.es"));
        ASSERT_GT(keepFirstSequenceHeaderOnly(work.file("once.es")), 5);
        for (const std::string kind : {"every", "once"}) {
            std::vector<std::string> mux = src.reading;
            mux.insert(mux.end(), {"-f", "mpegvideo", "-i", kind + ".es", "-f", "lavfi", "-i",
                                   "sine=frequency=440:duration=10", "-c:v", "copy", "-c:a", "mp2", "-f", src.muxer,
                                   kind + ".mpg"});
            ASSERT_TRUE(ffmpeg(mux, work.path()));
            ASSERT_EQ(decodeErrors(work.file(kind + ".mpg")), "");
            ASSERT_EQ(probeVideoFrames(work.file(kind + ".mpg")), 250);

            std::vector<std::string> args{"-j", "--force"};
            for (const char* range : pieces) {
                const std::string name = kind + std::to_string(args.size() - 2) + ".mpg";
                ProcessResult r = role({"-s", kind + ".mpg", range, "-f", "-o", name});
                ASSERT_EQ(r.exitCode, 0) << range << ": " << r.err;
                args.push_back(name);
            }
            args.insert(args.end(), {"-f", "-o", kind + "-joined.mpg"});
            ProcessResult r = role(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        for (const std::string name : {"0.mpg", "1.mpg", "2.mpg", "-joined.mpg"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(decodeErrors(work.file("once" + name)), "");
            EXPECT_GT(decodedPictures(work.file("once" + name)), 60);
            EXPECT_EQ(videoMd5(work.file("once" + name)), videoMd5(work.file("every" + name)));
        }
        for (const std::string& name : folderListing(work.path()))
            std::filesystem::remove(work.file(name));
    }
}

// Sound that starts 8 s into 30 s of pictures: the program stream reader meets it only when it
// reads that far, past what opening the file reads. ffprobe cannot count the frames of such a
// file (it fails on a stream it did not see at opening), and the pictures of these small frames
// do not all carry times, so ffmpeg counts what it decodes; told to read the whole file at
// opening, so that it decodes the late sound too (a join holds sound late again).
TEST_F(MpgtxRole, SoundThatFirstAppearsLateIsCopied) {
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=30:size=160x120:rate=25", "-itsoffset", "8", "-f",
                        "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "mpeg1video", "-g", "12", "-c:a",
                        "mp2", "-f", "mpeg", "late.mpg"},
                       work.path()));
    // Opened as ffprobe opens it, the file shows its pictures only.
    ASSERT_EQ(runProcess("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                                              work.file("late.mpg")})
                  .out,
              "video\n");
    struct Case {
        std::vector<std::string> args;
        int frames;
        double soundSeconds;   // 0: no sound
    } cases[] = {
        {{"-s", "late.mpg", "[00:06.00-00:12.00]", "-f", "-o", "out.mpg"}, 156, 2.0},
        {{"-s", "late.mpg", "[00:09.00-]", "-f", "-o", "out.mpg"}, 534, 10.0 - 216 * kFrame},
        {{"-s", "late.mpg", "[-00:05.00]", "-f", "-o", "out.mpg"}, 125, 0},
        {{"-j", "--force", "late.mpg", "late.mpg", "-f", "-o", "out.mpg"}, 1500, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        ProcessResult r = role(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(folderListing(work.path()), (std::vector<std::string>{"late.mpg", "out.mpg"}));
        const std::vector<std::string> whole{"-probesize", "100M", "-analyzeduration", "100M"};
        EXPECT_EQ(decodeErrors(work.file("out.mpg"), whole), "");
        EXPECT_EQ(decodedPictures(work.file("out.mpg"), whole), c.frames);
        const std::string sound = decodeMono44k(work.file("out.mpg"), whole);
        EXPECT_NEAR(monoSeconds(sound), c.soundSeconds, 0.1);
        if (c.soundSeconds > 0)
            EXPECT_NEAR(toneAt(sound, 0.2, std::min(c.soundSeconds, 2.0) - 0.2), 440, 5);   // one tone's stretch
        std::filesystem::remove(work.file("out.mpg"));
    }
}

TEST_F(MpgtxRole, TargetsTakeEveryNameTheFolderTakes) {
    for (std::size_t length : {std::size_t(243), std::size_t(250), std::size_t(255)}) {
        SCOPED_TRACE(length);
        const std::string piece = std::string(length - 4, 'p') + ".mpg";
        const std::string joined = std::string(length - 4, 'j') + ".mpg";
        ProcessResult r = role({"-s", media->file("v1.mpg"), "[00:01.00-00:02.00]", "-f", "-o", piece});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = role({"-j", "--force", piece, piece, "-f", "-o", joined});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(folderListing(work.path()), (std::vector<std::string>{joined, piece}));
        expectClean(work.file(joined), 2 * (50 - 24));
        std::filesystem::remove(work.file(piece));
        std::filesystem::remove(work.file(joined));
    }
}

TEST_F(MpgtxRole, AnOutputThatIsAnInputIsRefusedAndLeftAsItIs) {
    std::filesystem::copy_file(media->file("v1.mpg"), work.file("in.mpg"));
    std::filesystem::copy_file(media->file("v2.mpg"), work.file("other.mpg"));
    std::filesystem::create_hard_link(work.file("in.mpg"), work.file("link.mpg"));
    const std::string before = readFile(work.file("in.mpg"));
    const std::vector<std::string> listing = folderListing(work.path());
    const std::vector<std::string> cases[] = {
        {"-s", "in.mpg", "[00:01.00-00:02.00]", "-f", "-o", "in.mpg"},
        {"-s", "in.mpg", "[00:01.00-00:02.00]", "-f", "-o", "./in.mpg"},
        {"-s", work.file("in.mpg"), "[00:01.00-00:02.00]", "-f", "-o", "link.mpg"},
        {"-j", "--force", "other.mpg", "in.mpg", "-f", "-o", "link.mpg"},
        {"-j", "--force", "in.mpg", "other.mpg", "-f", "-o", work.file("in.mpg")},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1] + " " + args[2] + " -o " + args.back());
        ProcessResult r = role(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("is the input"), std::string::npos) << r.err;
        EXPECT_EQ(folderListing(work.path()), listing);
        EXPECT_TRUE(readFile(work.file("in.mpg")) == before);
    }
}

// Pictures from the second picture group on carry a stray start code of a sound packet before
// every slice, as damage can leave them: FFmpeg's program stream reader, which tells pictures
// from sound by their content, still knows the whole file for pictures by its clean start, but
// would take a piece cut from the damaged part for MP3 sound. Such a piece is refused, not
// written.
TEST_F(MpgtxRole, APieceWhosePicturesWouldNotReadBackAsPicturesIsRefused) {
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=4:size=320x240:rate=25", "-c:v", "mpeg1video", "-g", "12",
                        "-b:v", "800k", "-f", "mpeg1video", "video.es"},
                       work.path()));
    const std::string es = readFile(work.file("video.es"));
    const std::string group("\0\0\1\xB8", 4), slice("\0\0\1\x01", 4), sound("\0\0\1\xC0", 4);
    const std::size_t second = es.find(group, es.find(group) + 4);
    ASSERT_NE(second, std::string::npos);
    std::string damaged = es.substr(0, second);
    for (std::size_t at = second, next; at < es.size(); at = next) {
        next = es.find(slice, at + 1);
        next = next == std::string::npos ? es.size() : next;
        damaged += es.substr(at, next - at);
        if (next < es.size())
            damaged += sound;
    }
    writeFile(work.file("video.es"), damaged);
    ASSERT_TRUE(ffmpeg({"-f", "mpegvideo", "-i", "video.es", "-c:v", "copy", "-f", "mpeg", "damaged.mpg"}, work.path()));
    std::filesystem::remove(work.file("video.es"));
    ASSERT_EQ(runProcess("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                              work.file("damaged.mpg")})
                  .out,
              "mpeg1video\n");

    ProcessResult r = role({"-s", "damaged.mpg", "[00:01.00-00:02.00]", "-f", "-o", "piece.mpg"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("reads back as data of no known kind"), std::string::npos) << r.err;
    EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{"damaged.mpg"});
}

TEST_F(MpgtxRole, FailuresLeaveNoOutput) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"-s", "missing.mpg", "[00:01.00-00:02.00]", "-f", "-o", "~tmpS001.mpg"}, 1},
        {{"-s", media->file("v1.mpg"), "[00:30.00-00:32.00]", "-f", "-o", "~tmpS001.mpg"}, 1},
        {{"-s", media->file("v1.mpg"), "00:01.00-00:02.00", "-f", "-o", "~tmpS001.mpg"}, 2},
        {{"-s", media->file("v1.mpg"), "[00:01.00-x]", "-f", "-o", "~tmpS001.mpg"}, 2},
        {{"-s", media->file("v1.mpg"), "[00:01.00-00:02.00]", "-f"}, 2},
        {{"-j", "--force", "missing.mpg", "-f", "-o", "~tmpS001.mpg"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        EXPECT_EQ(role(c.args).exitCode, c.status);
        EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{});
    }
}

} // namespace
