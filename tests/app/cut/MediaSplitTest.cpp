// Media split end to end on generated files of several families: equal parts and a stretch,
// the parts' lengths and tones in order, the names, the questions and the refusals.
#include "SaveFixture.h"

#include "cut/MediaJoinJob.h"
#include "cut/MediaSplitJob.h"
#include "midi_writer.h"
#include "run_process.h"
#include "cut/SaveExecution.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct Family
{
    const char *ext;
    double grain;   // allowed length error per part, seconds
};

class MediaSplitTest : public SaveFixture, public ::testing::WithParamInterface<Family>
{
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        ASSERT_TRUE(makeSource(QLatin1String(GetParam().ext))) << "ffmpeg could not make the fixture";
        keepSource();
        model.setPath(source);
        model.setMeasured(duration(source));
        job = std::make_unique<MediaSplitJob>(*engine, player);
    }
    void TearDown() override { expectJobEndedCleanly(outFolder); }
    QString ext() const { return QLatin1String(GetParam().ext); }

    MediaSplitModel model;
    std::unique_ptr<MediaSplitJob> job;   // made once the engine is
};

} // namespace

TEST_P(MediaSplitTest, ThreeEqualPartsInOrder)
{
    model.setMode(MediaSplitModel::EqualCount);
    model.equal[0] = QStringLiteral("3");
    prompter.answers = {Prompter::Answer::Ok, Prompter::Answer::No};
    prompter.folderAnswers = {outFolder};
    ASSERT_EQ(job->run(model), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(prompter.shown.first().text, MediaSplitJob::confirmationText(source, false));
    EXPECT_EQ(prompter.folderPrompts.value(0),
              QStringLiteral("分割出的檔案將以「split_編號.") + ext()
                  + QStringLiteral("」儲存\r\n請選取分割出的新檔案的儲存目錄\r\n這裡，強烈建議你新建一個資料夾！"));
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files).size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString part = outFolder + QStringLiteral("split_00%1.").arg(i + 1) + ext();
        EXPECT_NEAR(duration(part), kRegionSeconds, GetParam().grain + 0.05) << part.toStdString();
        EXPECT_NEAR(toneAt(part, 2, 4), kTones[i], kTones[i] * 0.05) << part.toStdString();
    }
    EXPECT_TRUE(prompter.busyTexts.contains(QStringLiteral("Trimvale\r\n\r\n正在進行「切割」多媒體檔案\r\n\r\n共有 3 個程序，正處理第 1 個")));
    EXPECT_EQ(prompter.busyTexts.last(), QStringLiteral("Trimvale\r\n\r\n正在進行「切割」多媒體檔案\r\n\r\n共有 3 個程序，正處理第 3 個"));
}

TEST_P(MediaSplitTest, AStretchByPercentUnderAChosenName)
{
    model.setMode(MediaSplitModel::RangePercent);
    model.from[2] = QStringLiteral("0");
    model.to[2] = QStringLiteral("50");   // the first 9 s
    const QString target = outFolder + QStringLiteral("前 半 \"段\".") + ext();
    prompter.answers = {Prompter::Answer::Ok, Prompter::Answer::No};
    prompter.saveAnswers = {target};
    ASSERT_EQ(job->run(model), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    EXPECT_NEAR(duration(target), 9, GetParam().grain + 0.05);
    EXPECT_NEAR(toneAt(target, 7, 8.5), kTones[1], kTones[1] * 0.05);
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Families, MediaSplitTest,
                         ::testing::Values(Family{"mp3", 0.06}, Family{"mp2", 0.06}, Family{"ogg", 0.02},
                                           Family{"wav", 0.001}, Family{"mpg", 0.5}, Family{"ac3", 0.07},
                                           Family{"wmv", 1.25}, Family{"rm", 1.1}),
                         [](const auto &info) { return std::string(info.param.ext); });

TEST_F(SaveFixture, MediaSplitRefusals)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    MediaSplitJob job(*engine, player);
    MediaSplitModel model;
    // A file that is not there, and one of a type that is not cut.
    const QString text = mediaFolder + QStringLiteral("notes.txt");
    QFile(text).open(QIODevice::WriteOnly);
    for (const QString &path : {mediaFolder + QStringLiteral("gone.mp3"), text}) {
        model.setPath(path);
        model.setMeasured(18);
        prompter.shown.clear();
        EXPECT_EQ(job.run(model), SaveJob::Outcome::Refused);
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown[0].text, QStringLiteral("你所指定處理的檔案並不存在，或是\r\n你選擇了不支援切割的多媒體格式！"));
        EXPECT_EQ(prompter.shown[0].title, QStringLiteral("注意事項"));
    }
    // Invalid numbers stop without a word.
    model.setPath(source);
    model.setMeasured(18);
    model.equal[0] = QStringLiteral("21");
    prompter.shown.clear();
    EXPECT_EQ(job.run(model), SaveJob::Outcome::Refused);
    EXPECT_TRUE(prompter.shown.isEmpty());
    // The source as the stretch's target.
    model.setMode(MediaSplitModel::RangeSeconds);
    model.from[0] = QStringLiteral("1");
    model.to[0] = QStringLiteral("2");
    const QByteArray before = bytes(source);
    prompter.answers = {Prompter::Answer::Ok};
    prompter.saveAnswers = {source.toUpper().replace(mediaFolder.toUpper(), mediaFolder)};
    EXPECT_EQ(job.run(model), SaveJob::Outcome::Refused);
    EXPECT_EQ(prompter.shown.last().text, source + QStringLiteral("\r\n\r\n另存新檔的檔名，不允許覆蓋原本的檔案！"));
    EXPECT_EQ(bytes(source), before);
}

namespace {

// 18 s of MIDI: on each second s key 60 + s sounds for half a second (120 bpm, 480 ticks).
QByteArray eighteenSecondsOfMidi()
{
    using namespace testsupport::midi;
    std::vector<Raw> events = {tempo(0, 500000), program(0, 0, 0)};
    for (int s = 0; s < 18; ++s) {
        const auto at = std::uint32_t(s * 960);
        events.push_back(on(at, 0, 60 + s));
        events.push_back(off(at + 480, 0, 60 + s));
    }
    return QByteArray::fromStdString(midiFile(0, 480, {track(events, 18 * 960)}));
}

} // namespace

// The families made here without ffmpeg: an Ogg Media file of the fixture writer and a MIDI
// file; three equal parts each, joined back to the whole.
TEST_F(SaveFixture, MediaSplitAndJoinOfOggMediaAndMidi)
{
    const QString ogm = mediaFolder + QStringLiteral("影 片.ogm"), mid = mediaFolder + QStringLiteral("曲.mid");
    const auto made = testsupport::runProcess(TRIMVALE_BIN_DIR "/ogmfixture",
                                              {"-o", ogm.toStdString(), "video:frames=450,key=25", "vorbis:seconds=18,channels=1"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    {
        QFile f(mid);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(eighteenSecondsOfMidi());
    }
    struct Case
    {
        QString file;
        double grain;   // a part may start up to a key frame early
    };
    for (const Case &c : {Case{ogm, 1.05}, Case{mid, 0.02}}) {
        SCOPED_TRACE(c.file.toStdString());
        const QString ext = QFileInfo(c.file).suffix();
        const QString folder = outFolder + ext + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(folder));
        MediaSplitModel model;
        model.setPath(c.file);
        model.setMeasured(18);
        model.equal[0] = QStringLiteral("3");
        ASSERT_EQ(MediaSplitJob(*engine, player).runRequest(c.file, 18, model.plan(), folder, {}, false),
                  SaveJob::Outcome::Done)
            << prompter.texts().join('\n').toStdString();
        // MIDI parts are told by their notes: part i sounds keys 60 + 6i … 65 + 6i.
        const auto keys = [](const QString &path) {
            std::vector<int> heard;
            for (const auto &on : testsupport::midi::listen(bytes(path).toStdString()).ons)
                heard.push_back(on.second);
            return heard;
        };
        QStringList parts;
        for (int i = 0; i < 3; ++i) {
            parts << folder + CutPlanner::resultName(i, ext);
            if (ext == QLatin1String("mid")) {
                EXPECT_EQ(keys(parts[i]), (std::vector<int>{60 + 6 * i, 61 + 6 * i, 62 + 6 * i, 63 + 6 * i, 64 + 6 * i, 65 + 6 * i}));
            } else {
                EXPECT_NEAR(duration(parts[i]), 6, c.grain + 0.05) << parts[i].toStdString();
            }
        }
        const QString joined = outFolder + QStringLiteral("joined.") + ext;
        ASSERT_EQ(MediaJoinJob(*engine, player).runRequest(parts, joined, false), SaveJob::Outcome::Done)
            << prompter.texts().join('\n').toStdString();
        if (ext == QLatin1String("mid")) {
            std::vector<int> all;
            for (int k = 60; k < 78; ++k)
                all.push_back(k);
            EXPECT_EQ(keys(joined), all);
        } else {
            EXPECT_NEAR(duration(joined), 18, 3 * c.grain + 0.1);
        }
        expectJobEndedCleanly(folder);
        expectJobEndedCleanly(outFolder);
    }
}

// A stop between parts leaves no part; a file the tool cannot cut ends in the split's failure
// message with nothing left.
TEST_F(SaveFixture, MediaSplitStoppedOrFailedLeavesNothing)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    MediaSplitModel model;
    model.setPath(source);
    model.setMeasured(18);
    model.equal[0] = QStringLiteral("3");
    prompter.onPump = [](RecordingPrompter &p) {
        if (p.busyTexts.last().endsWith(QStringLiteral("正處理第 3 個")))
            p.stopPressed = true;
    };
    EXPECT_EQ(MediaSplitJob(*engine, player).runRequest(source, 18, model.plan(), outFolder, {}, false),
              SaveJob::Outcome::Stopped);
    prompter.onPump = {};
    prompter.stopPressed = false;
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files), QStringList());
    expectJobEndedCleanly(outFolder);

    const QString noise = mediaFolder + QStringLiteral("noise.mp3");
    {
        QFile f(noise);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200000, '\x5a'));
    }
    model.setPath(noise);
    model.setMeasured(18);
    prompter.shown.clear();
    EXPECT_EQ(MediaSplitJob(*engine, player).runRequest(noise, 18, model.plan(), outFolder, {}, false),
              SaveJob::Outcome::Failed);
    ASSERT_FALSE(prompter.shown.isEmpty());
    EXPECT_EQ(prompter.shown.last().text,
              QStringLiteral("出現錯誤，無法成功處理檔案！\r\n\r\n可能是檔案格式不支援進一步的切割！\r\n"
                             "或者，該檔案被設定為不允許被編輯！\r\n或者，目標檔案已存在並且無法被覆蓋"));
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files), QStringList());
    expectJobEndedCleanly(outFolder);
}
