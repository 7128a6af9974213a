// Whole trims and splits of an Ogg Media file through ReelSlicer and ReelWelder: each kept
// stretch starts at the key frame at or before its start and the stretches keep marking order,
// recognised by the sizes of the video packets (every frame of the fixture has its own).
#include "SaveFixture.h"

#include "media_probe.h"
#include "run_process.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Video frames of the fixture: 25 a second, a key frame every second, 18 s.
constexpr int kFps = 25;

std::vector<int> videoPacketSizes(const QString &path)
{
    return testsupport::probeVideoPacketSizes(path.toStdString());
}

class SaveOgmTest : public SaveFixture
{
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        if (!haveBinary("ReelSlicer") || !haveBinary("ReelWelder"))
            GTEST_SKIP() << "ReelSlicer and ReelWelder (the Ogg Media cutter and joiner) are not built yet";
        ASSERT_TRUE(haveBinary("ogmfixture"));
        source = mediaFolder + QStringLiteral("源 \"a\" $x.ogm");
        const auto made = testsupport::runProcess(TRIMVALE_BIN_DIR "/ogmfixture",
                                                  {"-o", source.toStdString(), "video:frames=450,key=25",
                                                   "vorbis:seconds=18,channels=1"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        open(source);
        sourceSizes = videoPacketSizes(source);
        ASSERT_EQ(sourceSizes.size(), 450u);
        keepSource();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        expectJobEndedCleanly(outFolder);
        // The cutter's parts never land beside the source.
        EXPECT_EQ(QDir(mediaFolder).entryList(QDir::Files), QStringList{QFileInfo(source).fileName()});
    }
    // Where the source's frames from `first` (60 of them) appear in the result; -1 when not.
    long find(const std::vector<int> &result, int first) const
    {
        const auto from = sourceSizes.begin() + first;
        const auto it = std::search(result.begin(), result.end(), from, from + 60);
        return it == result.end() ? -1 : long(it - result.begin());
    }

    std::vector<int> sourceSizes;
};

// Starts between key frames; the kept stretches begin at seconds 13, 1 and 7.
const double kSegments[3][2] = {{13.5, 16}, {1.5, 4}, {7.5, 10}};
const int kKeyStarts[3] = {13, 1, 7};

} // namespace

TEST_F(SaveOgmTest, TrimOfOneAndOfThreeSegments)
{
    mark(kSegments[2][0], kSegments[2][1]);
    const QString one = outFolder + QStringLiteral("一.ogm");
    ASSERT_EQ(trim(one), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    const std::vector<int> single = videoPacketSizes(one);
    EXPECT_NEAR(double(single.size()), 3 * kFps, 2);
    EXPECT_EQ(find(single, kKeyStarts[2] * kFps), 0);

    ranges.clearMarks();
    for (const auto &s : kSegments)
        mark(s[0], s[1]);
    const QString three = outFolder + QStringLiteral("三.ogm");
    ASSERT_EQ(trim(three), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    const std::vector<int> joined = videoPacketSizes(three);
    EXPECT_NEAR(double(joined.size()), 9 * kFps, 6);
    long previous = -1;
    for (int k : kKeyStarts) {
        const long at = find(joined, k * kFps);
        EXPECT_GT(at, previous) << "stretch from " << k << " s";
        previous = at;
    }
    EXPECT_NEAR(duration(three), 9, 0.2);
}

TEST_F(SaveOgmTest, SplitOfThreeSegments)
{
    for (const auto &s : kSegments)
        mark(s[0], s[1]);
    ASSERT_EQ(split(outFolder), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        const QString result = outFolder + CutPlanner::resultName(i, QStringLiteral("ogm"));
        const std::vector<int> sizes = videoPacketSizes(result);
        EXPECT_NEAR(double(sizes.size()), 3 * kFps, 2) << result.toStdString();
        EXPECT_EQ(find(sizes, kKeyStarts[i] * kFps), 0) << result.toStdString();
    }
}
