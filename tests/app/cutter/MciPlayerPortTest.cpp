// The headless cutter's measure of MPEG audio (the frame count, without a player core) against
// the measure the player object gives the main window for the same files.
#include "MciPlayerPort.h"

#include "media_probe.h"
#include "run_process.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace {

struct Source {
    const char *name;
    std::vector<std::string> encode;  // ffmpeg arguments after the tone input
    bool cover = false;               // a picture in the ID3v2 tag, input 1
};

const Source kSources[] = {
    // No length header: the player core estimates the length from the bit rate.
    {"cbr no header.mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0"}},
    {"vbr with header.mp3", {"-c:a", "libmp3lame", "-q:a", "4"}},
    {"mono 64k.mp3", {"-ac", "1", "-c:a", "libmp3lame", "-b:a", "64k", "-write_xing", "0"}},
    {"源 \"a\" $x.mp2", {"-c:a", "mp2", "-b:a", "192k", "-f", "mp2"}},
    // An embedded cover is no picture to the player: still milliseconds.
    {"with cover.mp3", {"-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-b:a", "128k", "-c:v", "png",
                        "-disposition:v", "attached_pic", "-id3v2_version", "3"}, true},
};

TEST(MciPlayerPortTest, MpegAudioMeasuresAsThePlayerObjectDoes)
{
    testsupport::TempDir dir;
    for (const Source &source : kSources) {
        SCOPED_TRACE(source.name);
        const std::string path = dir.file(source.name);
        std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=f=440:d=17.3:r=44100"};
        if (source.cover)
            args.insert(args.end(), {"-f", "lavfi", "-i", "color=c=red:s=32x32:d=1", "-frames:v", "1"});
        args.insert(args.end(), source.encode.begin(), source.encode.end());
        args.push_back(path);
        ASSERT_TRUE(testsupport::ffmpeg(args));

        const QString file = QString::fromStdString(path);
        const QString work = QString::fromStdString(dir.path());
        MciPlayerPort direct, player;
        ASSERT_TRUE(direct.open(file, work));
        ASSERT_TRUE(player.openThroughPlayer(file, work));
        EXPECT_NEAR(direct.totalUnits(), player.totalUnits(), 1);
        EXPECT_NEAR(direct.totalSeconds(), player.totalSeconds(), 0.002);
        EXPECT_NEAR(direct.totalSeconds(), 17.3, 0.1);
    }
}

TEST(MciPlayerPortTest, AFileThatHoldsNoMpegAudioIsLeftToThePlayer)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("not audio.mp3");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:d=2", "-c:v",
                                     "mpeg1video", "-f", "mpeg", path}));
    const QString file = QString::fromStdString(path);
    const QString work = QString::fromStdString(dir.path());
    MciPlayerPort direct, player;
    const bool opened = direct.open(file, work);
    EXPECT_EQ(opened, player.openThroughPlayer(file, work));
    EXPECT_EQ(direct.totalUnits(), player.totalUnits());
}

} // namespace
