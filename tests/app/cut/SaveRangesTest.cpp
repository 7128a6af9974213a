// Whole trims and splits of generated MP3, MP2, Ogg Vorbis, MPEG-1, WAV, AC3, Windows Media and
// RealMedia files through the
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
    // Windows Media video: the engine widens every cut by this much on each side.
    double widen = 0;
    // How much earlier than asked a cut may start: a stream copy of video starts at a key
    // frame, which ASF seeking may place a second before the one at or before the start.
    double early = 0;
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
        keepSource();
    }
    void TearDown() override { expectJobEndedCleanly(outFolder); }
    QString ext() const { return QLatin1String(GetParam().ext); }
    // A cut of `seconds` as asked lasts this long, within the format's grain; of its `cuts`,
    // `earlyCuts` may start early (a cut widened back to the file's start cannot).
    void expectLength(const QString &file, double seconds, int cuts = 1, int earlyCuts = -1)
    {
        const Format &f = GetParam();
        if (earlyCuts < 0)
            earlyCuts = cuts;
        const double d = duration(file), expected = seconds + cuts * 2 * f.widen;
        EXPECT_GE(d, expected - cuts * f.grain - 0.03) << file.toStdString();
        EXPECT_LE(d, expected + cuts * f.grain + earlyCuts * f.early + 0.03) << file.toStdString();
    }
    // Where the middle of a 3-second segment lies in its cut: cuts that may start early are
    // measured back from their end, which is where it was asked.
    double middleOfCut(const QString &file) const
    {
        return GetParam().early > 0 ? duration(file) - 1.5 - GetParam().widen : 1.5;
    }
    void expectTone(const QString &file, double at, int tone)
    {
        const double measured = toneAt(file, at - 0.4, at + 0.4);
        EXPECT_NEAR(measured, tone, tone * 0.05) << "at " << at << " s of " << file.toStdString();
    }

};

} // namespace

TEST_P(SaveRangesTest, TrimOfOneSegment)
{
    mark(7, 10);
    const QString target = outFolder + QStringLiteral("一 \"段\" $1.") + ext();
    ASSERT_EQ(trim(target), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    expectLength(target, 3);
    expectTone(target, middleOfCut(target), kTones[1]);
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
    if (GetParam().early > 0) {
        // Parts of unknown length: 2.5 s into the first one (which starts at most `early`
        // before its widened start) lies in its region, and so does the last one's middle,
        // counted from the end.
        int earlyCuts = 0;
        for (const auto &seg : kSegments)
            earlyCuts += seg[0] - GetParam().widen > 0 ? 1 : 0;
        expectLength(target, 9, 3, earlyCuts);
        // Widened and started early as they may be, the three cuts are still shorter than the
        // whole source: a copy of the source cannot pass for the trim.
        EXPECT_LT(duration(target), duration(source) - 0.2);
        expectTone(target, 2.5, kTones[kOrder[0]]);
        // The middle segment's region lies, whatever each part's early start, between the
        // latest it can start and the earliest it can end; its tone is measured there.
        const double w = GetParam().widen, early = GetParam().early;
        const double latestStart = (3 + 2 * w + early) + w + early, earliestEnd = (3 + 2 * w) + w + 3;
        ASSERT_LE(latestStart + 0.8, earliestEnd + 1e-9);
        expectTone(target, (latestStart + earliestEnd) / 2, kTones[kOrder[1]]);
        expectTone(target, duration(target) - 1.5 - GetParam().widen, kTones[kOrder[2]]);
    } else {
        EXPECT_NEAR(duration(target), 9, 3 * GetParam().grain + 2 * GetParam().joint + 0.03);
        for (int i = 0; i < 3; ++i)
            expectTone(target, 3 * i + 1.5, kTones[kOrder[i]]);
    }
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
        expectLength(result, 3);
        expectTone(result, middleOfCut(result), kTones[kOrder[i]]);
    }
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(prompter.busyTexts.last(), SaveExecution::busyText(QStringLiteral("分割"), 3, 3));
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveRangesTest,
                         ::testing::Values(Format{"mp3", 0.06, false}, Format{"mp2", 0.06, false},
                                           Format{"ogg", 0.01, true, 2048.0 / 44100}, Format{"mpg", 0.48, false},
                                           Format{"wav", 0.001, false}, Format{"ac3", 0.07, false},
                                           Format{"wmv", 0.1, false, 0, 0.0, 1.0},
                                           Format{"rm", 0.1, false}),
                         [](const auto &info) { return std::string(info.param.ext); });
