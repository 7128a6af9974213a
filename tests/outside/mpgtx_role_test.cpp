// trimvale-mpgtx on MPEG-1 and MPEG-2 program streams made by ffmpeg: every range starts at the
// picture group at or before its start, ends before its end, and decodes without an error with
// a duration that matches its frames; joins run on without a gap.
#include <filesystem>
#include <gtest/gtest.h>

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

// What ffmpeg says while decoding every frame of a file (empty when all is well).
std::string decodeErrors(const std::string& path) {
    return runProcess("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}).err;
}

// MD5 of one decoded picture (frame `n` in display order).
std::string pictureMd5(const std::string& path, int n) {
    return runProcess("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-an", "-vf",
                                 "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1", "-f",
                                 "md5", "-"})
        .out;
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
