// MP3 volume end to end with Debian's mp3gain: in place and as a copy, the kept file times, the
// command's display form, the questions and the refusals.
#include "SaveFixture.h"

#include "cut/Mp3VolumeJob.h"
#include "media_probe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Root mean square of the decoded samples of a file (16-bit mono at 44.1 kHz).
double loudness(const QString &path)
{
    const std::string pcm = testsupport::decodeMono44k(path.toStdString());
    double sum = 0;
    const size_t n = pcm.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const auto s = int16_t(uint16_t(uint8_t(pcm[2 * i])) | uint16_t(uint8_t(pcm[2 * i + 1])) << 8);
        sum += double(s) * s;
    }
    return n ? std::sqrt(sum / double(n)) : 0;
}

class Mp3VolumeTest : public SaveFixture
{
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
        quiet = loudness(source);
        ASSERT_GT(quiet, 100);
    }
    double quiet = 0;
};

} // namespace

TEST_F(Mp3VolumeTest, InPlaceKeepingItsTimesAndAsACopy)
{
    Mp3VolumeJob job(*engine, player);
    const QDateTime past = QDateTime::currentDateTime().addDays(-30);
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(past, QFileDevice::FileModificationTime);
    }
    const QByteArray original = bytes(source);

    // A copy under a new name: the source stays as it was, the copy is 4 steps (6 dB) louder.
    const QString louder = outFolder + QStringLiteral("大 聲.mp3");
    prompter.answers = {Prompter::Answer::No, Prompter::Answer::Cancel};
    prompter.saveAnswers = {louder};
    ASSERT_EQ(job.run(source, 4, false), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(prompter.shown.first().text, Mp3VolumeJob::questionText(source));
    EXPECT_EQ(prompter.saveRequests.last().initialPath, QFileInfo(source).completeBaseName() + QStringLiteral("_newVol.mp3"));
    EXPECT_EQ(prompter.shown.last().text, Mp3VolumeJob::successText(louder, false));
    EXPECT_TRUE(prompter.busyTexts.contains(QStringLiteral("Trimvale\r\n\r\n正在進行 MP3「音量調整」\r\n\r\n共有 1 個程序，正處理第 1 個")));
    EXPECT_EQ(bytes(source), original);
    EXPECT_NEAR(loudness(louder) / quiet, 2.0, 0.2);
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files), QStringList{QFileInfo(louder).fileName()});

    // In place, twice: the steps add up; the file keeps its modification time when asked.
    for (int run = 0; run < 2; ++run) {
        prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::Cancel};
        ASSERT_EQ(job.run(source, -2, true), SaveJob::Outcome::Done);
    }
    EXPECT_TRUE(prompter.shown.last().text.startsWith(QStringLiteral("如果你還想再繼續直接調整音量")));
    EXPECT_NEAR(loudness(source) / quiet, 0.5, 0.05);   // -6 dB
    EXPECT_EQ(QFileInfo(source).lastModified().toSecsSinceEpoch(), past.toSecsSinceEpoch());
}

TEST_F(Mp3VolumeTest, TheCommandAndTheRefusals)
{
    EXPECT_EQ(Mp3VolumeJob::command(QStringLiteral("/usr/bin/mp3gain"), -10, QStringLiteral("/m/a b.mp3")).displayText,
              QStringLiteral("/usr/bin/mp3gain /c /s s /g -10 \"/m/a b.mp3\""));
    Mp3VolumeJob job(*engine, player);
    EXPECT_EQ(job.run(mediaFolder + QStringLiteral("gone.mp3"), 3, false), SaveJob::Outcome::Refused);
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("你指定的檔案並不存在！"));
    EXPECT_EQ(prompter.shown.last().title, QStringLiteral("錯誤訊息"));
    const QByteArray original = bytes(source);
    prompter.answers = {Prompter::Answer::No};
    prompter.saveAnswers = {source};
    EXPECT_EQ(job.run(source, 3, false), SaveJob::Outcome::Refused);
    EXPECT_EQ(bytes(source), original);
    // A file that holds no MPEG audio at all: refused before anything runs, untouched, no copy.
    const QString noise = mediaFolder + QStringLiteral("noise.mp3");
    {
        QFile f(noise);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(50000, '\x5a'));
    }
    const QByteArray noiseBytes = bytes(noise);
    EXPECT_EQ(job.run(noise, 3, false), SaveJob::Outcome::Refused);
    EXPECT_EQ(prompter.shown.last().text, Mp3VolumeJob::notLayer3Text(noise));
    EXPECT_EQ(prompter.shown.last().title, QStringLiteral("錯誤訊息"));
    EXPECT_TRUE(QDir(outFolder).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(bytes(noise), noiseBytes);
    EXPECT_TRUE(leftovers(outFolder).isEmpty());

    // Volume steps change Layer III frames only: MPEG Layer II audio, under either name, is
    // refused with a message that says so, before any question, and stays as it was.
    for (const QString &name : {QStringLiteral("s.mp2"), QStringLiteral("layer2.mp3")}) {
        SCOPED_TRACE(name.toStdString());
        const QString mp2 = mediaFolder + name;
        ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=d=1", "-c:a", "mp2", "-f", "mp2", mp2.toStdString()}));
        const QByteArray was = bytes(mp2);
        prompter.shown.clear();
        EXPECT_EQ(job.run(mp2, 3, false), SaveJob::Outcome::Refused);
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown[0].text, Mp3VolumeJob::notLayer3Text(mp2));
        EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("MP3（MPEG Layer III）")));
        EXPECT_EQ(job.runRequest(mp2, -2, QString(), false), SaveJob::Outcome::Refused);
        EXPECT_EQ(bytes(mp2), was);
    }
}
