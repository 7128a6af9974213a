// Whole trims and splits of generated MP3, MP2, Ogg Vorbis, MPEG-1 and WAV files through the
// delivered tools: regions in marking order, durations within each format's grain, busy
// texts, clean folders, the source untouched.
#include "SaveFixture.h"

#include "cut/SaveExecution.h"
#include "process/Id3v1.h"

#include <QDir>
#include <QFile>

namespace {

struct Format
{
    const char *ext;
    // Allowed duration error per cut, seconds: MP3 and MP2 a frame at each end, Vorbis a few
    // ms, MPEG one picture group (12 pictures), WAV one sample.
    double grain;
    bool needsOggJoiner;   // the trim of several parts is joined by ReelWelder
    // Allowed duration error per joint of a trim: Vorbis parts joined by ReelWelder may keep
    // up to one long block (2048 samples) of overlap at each joint.
    double joint = 0;
};

// Segments in marking order, out of time order: regions 3, 1, 2.
const double kSegments[3][2] = {{13, 16}, {1, 4}, {7, 10}};
const int kOrder[3] = {2, 0, 1};

class SaveRangesTest : public SaveFixture, public ::testing::WithParamInterface<Format>
{
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        ASSERT_TRUE(makeSource(QLatin1String(GetParam().ext))) << "ffmpeg could not make the fixture";
        open(source);
        sourceBytes = bytes(source);
    }
    void TearDown() override
    {
        EXPECT_EQ(bytes(source), sourceBytes) << "the source changed";
        EXPECT_TRUE(leftovers(outFolder).isEmpty()) << leftovers(outFolder).join(' ').toStdString();
        EXPECT_TRUE(toolsLeft().isEmpty()) << toolsLeft().join(' ').toStdString();
        EXPECT_EQ(prompter.busyShows, prompter.busyCloses);
    }
    QString ext() const { return QLatin1String(GetParam().ext); }
    void expectTone(const QString &file, double at, int tone)
    {
        const double measured = toneAt(file, at - 0.4, at + 0.4);
        EXPECT_NEAR(measured, tone, tone * 0.05) << "at " << at << " s of " << file.toStdString();
    }

    QByteArray sourceBytes;
};

} // namespace

TEST_P(SaveRangesTest, TrimOfOneSegment)
{
    mark(7, 10);
    const QString target = outFolder + QStringLiteral("一 \"段\" $1.") + ext();
    ASSERT_EQ(trim(target), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    EXPECT_NEAR(duration(target), 3, GetParam().grain + 0.03);
    expectTone(target, 1.5, kTones[1]);
    EXPECT_EQ(prompter.busyTexts.last(), SaveExecution::busyText(QStringLiteral("裁剪"), 1, 1));
}

TEST_P(SaveRangesTest, TrimOfThreeSegmentsKeepsMarkingOrder)
{
    if (GetParam().needsOggJoiner && !haveBinary("ReelWelder"))
        GTEST_SKIP() << "ReelWelder (the Ogg joiner) is not built yet";
    for (const auto &s : kSegments)
        mark(s[0], s[1]);
    const QString target = outFolder + QStringLiteral("三 段.") + ext();
    ASSERT_EQ(trim(target), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    EXPECT_NEAR(duration(target), 9, 3 * GetParam().grain + 2 * GetParam().joint + 0.03);
    for (int i = 0; i < 3; ++i)
        expectTone(target, 3 * i + 1.5, kTones[kOrder[i]]);
    EXPECT_TRUE(prompter.busyTexts.contains(SaveExecution::busyText(QStringLiteral("裁剪"), 4, 3)));
    EXPECT_EQ(prompter.busyTexts.last(), SaveExecution::busyText(QStringLiteral("裁剪"), 4, 4));
}

TEST_P(SaveRangesTest, SplitOfThreeSegments)
{
    for (const auto &s : kSegments)
        mark(s[0], s[1]);
    // An older result of the same name is replaced.
    QFile old(outFolder + CutPlanner::resultName(1, ext()));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_EQ(split(outFolder), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        const QString result = outFolder + CutPlanner::resultName(i, ext());
        EXPECT_NEAR(duration(result), 3, GetParam().grain + 0.03) << result.toStdString();
        expectTone(result, 1.5, kTones[kOrder[i]]);
    }
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(prompter.busyTexts.last(), SaveExecution::busyText(QStringLiteral("分割"), 3, 3));
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveRangesTest,
                         ::testing::Values(Format{"mp3", 0.06, false}, Format{"mp2", 0.06, false},
                                           Format{"ogg", 0.01, true, 2048.0 / 44100}, Format{"mpg", 0.48, false},
                                           Format{"wav", 0.001, false}),
                         [](const auto &info) { return std::string(info.param.ext); });
