// Where a cut of a video file really begins. Files made by ffmpeg (and our Ogg Media writer)
// with key frames 1.4 to 1.6 seconds apart are cut by trimvale-cut as a user would; the first
// picture of each result must be the source's picture at the real start the key frame index
// and the family's rule name — not the one at the marked start.
#include "core/MediaCatalogue.h"
#include "cut/KeyFrames.h"
#include "media_probe.h"
#include "run_process.h"

#include "MediaIndex.h"

#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kFrame = 0.04;  // 25 pictures a second

struct Frame
{
    double seconds = 0;
    std::string hash;
};

// The decoded pictures of the first video stream with their times (the container's start as
// zero, as the player counts) and checksums; `limit` pictures at most (0: all).
std::vector<Frame> pictures(const std::string &path, int limit = 0)
{
    std::vector<std::string> args = {"-v", "error", "-i", path, "-map", "0:v:0"};
    if (limit > 0)
        args.insert(args.end(), {"-frames:v", std::to_string(limit)});
    args.insert(args.end(), {"-f", "framemd5", "-"});
    const testsupport::ProcessResult run = testsupport::runProcess("/usr/bin/ffmpeg", args);
    std::vector<Frame> frames;
    if (run.exitCode != 0)
        return frames;
    std::istringstream lines(run.out);
    std::string line;
    double timeBase = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("#tb 0:", 0) == 0) {
            int num = 0, den = 1;
            if (std::sscanf(line.c_str(), "#tb 0: %d/%d", &num, &den) == 2 && den > 0)
                timeBase = double(num) / den;
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(cell.substr(cell.find_first_not_of(' ')));
        if (fields.size() >= 6)
            frames.push_back({std::stod(fields[2]) * timeBase, fields[5]});
    }
    return frames;
}

struct Case
{
    const char *ext;
    std::vector<std::string> video;   // ffmpeg's encoder arguments
    std::vector<std::string> audio;
    std::vector<double> starts;       // marked starts, each between key frames
};

class RealStartTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(RealStartTest, FirstPictureOfTheCutIsTheKeyFrameAtTheRealStart)
{
    const Case &c = GetParam();
    testsupport::TempDir dir;
    const std::string source = dir.file(std::string("source.") + c.ext);
    if (std::string(c.ext) == "ogm") {
        const std::string m4v = dir.file("pictures.m4v");
        ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=12",
                                         "-c:v", "mpeg4", "-g", "35", "-f", "m4v", m4v}));
        const auto made = testsupport::runProcess(TRIMVALE_BIN_DIR "/ogmfixture",
                                                  {"-o", source, "video:m4v=" + m4v + ",fps=25", "vorbis:seconds=12"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
    } else {
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=12",
                                         "-f", "lavfi", "-i", "sine=f=440:duration=12"};
        args.insert(args.end(), c.video.begin(), c.video.end());
        args.insert(args.end(), c.audio.begin(), c.audio.end());
        args.push_back(source);
        ASSERT_TRUE(testsupport::ffmpeg(args));
    }

    const std::optional<KeyFrameTimes> times = KeyFrameTimes::read(QString::fromStdString(source));
    ASSERT_TRUE(times.has_value());
    ASSERT_GE(times->keys.size(), 6) << "key frames every 1.4 to 1.6 seconds";
    ASSERT_LE(times->keys.size(), 10) << "not every picture is a key frame";
    const std::vector<Frame> all = pictures(source);
    ASSERT_GE(all.size(), 290u);

    const QString qsource = QString::fromStdString(source);
    const ToolFamily family = MediaCatalogue::toolFamily(qsource);
    ASSERT_TRUE(KeyFrames::startsAtKeyFrames(family));
    for (double start : c.starts) {
        SCOPED_TRACE("marked start " + std::to_string(start));
        const double real = KeyFrames::realStart(family, QFileInfo(qsource).suffix(), start, *times);
        EXPECT_LT(real, start - 0.2) << "each start lies well after a key frame";
        EXPECT_TRUE(times->keys.contains(real));

        const std::string target = dir.file("cut_" + std::to_string(int(start * 100)) + "." + c.ext);
        char range[64];
        std::snprintf(range, sizeof range, "%.2f-%.2f", start, start + 3);
        const auto cut = testsupport::runProcess(TRIMVALE_CUT_PATH, {"-q", "-o", target, source, range});
        ASSERT_EQ(cut.exitCode, 0) << cut.err;
        const std::vector<Frame> first = pictures(target, 1);
        ASSERT_EQ(first.size(), 1u);

        // The picture shown at the real start, and the one at the marked start.
        auto shownAt = [&](double t) {
            const Frame *best = &all.front();
            for (const Frame &f : all)
                if (std::fabs(f.seconds - t) < std::fabs(best->seconds - t))
                    best = &f;
            return *best;
        };
        const Frame atReal = shownAt(real);
        EXPECT_NEAR(atReal.seconds, real, kFrame / 2);
        EXPECT_EQ(first[0].hash, atReal.hash) << "the cut begins at " << real;
        EXPECT_NE(first[0].hash, shownAt(start).hash);
    }
}

INSTANTIATE_TEST_SUITE_P(
    VideoFamilies, RealStartTest,
    ::testing::Values(
        // MPEG-1 program stream: a key frame every 1.2 s.
        Case{"mpg", {"-c:v", "mpeg1video", "-g", "30", "-b:v", "800k"}, {"-c:a", "mp2"}, {5.5, 2.0}},
        // Windows Media: the key frame at or before the marked start itself.
        Case{"wmv", {"-c:v", "wmv2", "-g", "40"}, {"-c:a", "wmav2"}, {5.5, 2.9}},
        Case{"rm", {"-c:v", "rv20", "-g", "40", "-b:v", "500k"}, {"-c:a", "ac3"}, {5.5, 7.0}},
        Case{"ogm", {}, {}, {5.5, 3.1}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.ext); });

// Containers' chapters: Ogg Media CHAPTERxx comments as our own writer puts them, Matroska
// chapters as ffmpeg writes them.
TEST(MediaChapters, AreReadFromOggMediaAndMatroska)
{
    testsupport::TempDir dir;
    const std::string ogm = dir.file("chapters.ogm");
    const auto made = testsupport::runProcess(TRIMVALE_BIN_DIR "/ogmfixture",
                                              {"-o", ogm, "--chapter", "00:00:00.000=Intro", "--chapter",
                                               "00:00:04.500=正片", "video:frames=250", "vorbis:seconds=10"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string mkv = dir.file("chapters.mkv");
    const std::string meta = dir.file("meta.txt");
    {
        FILE *f = std::fopen(meta.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=3000\ntitle=A\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3000\nEND=7250\ntitle=B\n", f);
        std::fclose(f);
    }
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=8:size=160x120", "-i", meta,
                                     "-map_metadata", "1", "-map_chapters", "1", "-c:v", "mpeg4", mkv}));

    const auto fromOgm = mediainfo::readChapters(ogm);
    ASSERT_TRUE(fromOgm.has_value());
    ASSERT_EQ(fromOgm->size(), 2u);
    EXPECT_DOUBLE_EQ((*fromOgm)[1].start, 4.5);
    EXPECT_EQ((*fromOgm)[0].title, "Intro");
    EXPECT_EQ((*fromOgm)[1].title, "正片");
    const auto fromMkv = mediainfo::readChapters(mkv);
    ASSERT_TRUE(fromMkv.has_value());
    ASSERT_EQ(fromMkv->size(), 2u);
    EXPECT_DOUBLE_EQ((*fromMkv)[1].start, 3.0);
    EXPECT_DOUBLE_EQ((*fromMkv)[1].end, 7.25);
    EXPECT_EQ((*fromMkv)[1].title, "B");
    const std::string text = dir.file("note.mkv");
    if (FILE *f = std::fopen(text.c_str(), "w")) {
        std::fputs("not a media file\n", f);
        std::fclose(f);
    }
    EXPECT_FALSE(mediainfo::readChapters(text).has_value());
}

} // namespace
