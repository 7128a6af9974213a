// trimvale-mpgtx against Debian's mpgtx on an MPEG-1 program stream made by ffmpeg.
#include <filesystem>
#include <gtest/gtest.h>

#include "media_probe.h"
#include "run_process.h"

using namespace testsupport;

namespace {

// 20 s at 25 frames per second in picture groups of 12 frames. mpgtx cuts on group boundaries
// that it finds from the average bit rate, so a bounded range may be off by up to a second.
constexpr int kFrames = 500;
constexpr int kGroup = 12;
constexpr int kSecond = 25;

class MpgtxRole : public ::testing::Test {
protected:
    static TempDir* media;
    TempDir work;

    static void SetUpTestSuite() {
        media = new TempDir;
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=20:size=320x240:rate=25", "-f",
                            "lavfi", "-i", "sine=frequency=440:duration=20", "-c:v",
                            "mpeg1video", "-g", "12", "-b:v", "800k", "-c:a", "mp2", "-f", "mpeg",
                            "v.mpg"},
                           media->path()));
    }
    static void TearDownTestSuite() { delete media; }

    ProcessResult role(const std::vector<std::string>& args) {
        return runProcess(MPGTX_ROLE_PATH, args, {work.path(), ""});
    }
};
TempDir* MpgtxRole::media = nullptr;

TEST_F(MpgtxRole, EveryRangeFormCutsWhatItSays) {
    struct Case {
        std::string range;
        int frames;      // expected
        int tolerance;   // frames
    } cases[] = {
        {"[-]", kFrames, 0},
        {"[-00:07.00]", 175, kSecond},
        {"[00:00.00-00:07.00]", 175, kSecond},
        {"[00:02.50-]", kFrames - 62, kGroup},
        {"[00:02.50-00:30.00]", kFrames - 62, kGroup},
        {"[00:02.50-00:07.00]", 112, kSecond},
        {"[0:00:02.50-0:00:07.00]", 112, kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        ProcessResult r = role({"-s", media->file("v.mpg"), c.range, "-f", "-o", "~tmpS001.mpg"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{"~tmpS001.mpg"});
        EXPECT_NEAR(probeVideoFrames(work.file("~tmpS001.mpg")), c.frames, c.tolerance);
    }
}

TEST_F(MpgtxRole, JoinsArePassedThrough) {
    role({"-s", media->file("v.mpg"), "[00:01.00-00:04.00]", "-f", "-o", "~tmpS001.mpg"});
    role({"-s", media->file("v.mpg"), "[00:10.00-00:14.00]", "-f", "-o", "~tmpS002.mpg"});
    int a = probeVideoFrames(work.file("~tmpS001.mpg"));
    int b = probeVideoFrames(work.file("~tmpS002.mpg"));
    ProcessResult r = role({"-j", "--force", "~tmpS001.mpg", "~tmpS002.mpg", "-f", "-o",
                            work.file("joined part.mpg")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_EQ(probeVideoFrames(work.file("joined part.mpg")), a + b);
}

TEST_F(MpgtxRole, FailuresLeaveNoOutput) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"-s", "missing.mpg", "[00:01.00-00:02.00]", "-f", "-o", "~tmpS001.mpg"}, 1},
        {{"-s", media->file("v.mpg"), "00:01.00-00:02.00", "-f", "-o", "~tmpS001.mpg"}, 2},
        {{"-s", media->file("v.mpg"), "[00:01.00-x]", "-f", "-o", "~tmpS001.mpg"}, 2},
        {{"-s", media->file("v.mpg"), "[00:01.00-00:02.00]", "-f"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        EXPECT_EQ(role(c.args).exitCode, c.status);
        EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{});
    }
}

} // namespace
