// Media join end to end: parts of generated files joined back in list order (told apart by
// tone), the questions and texts, the refusals, the ID3v1 record of a joined MP3.
#include "SaveFixture.h"

#include "cut/MediaJoinJob.h"
#include "cut/MediaSplitJob.h"
#include "process/Id3v1.h"

#include "media_probe.h"
#include "wav_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

struct Family
{
    const char *ext;
    double grain;   // allowed length error per joint, seconds
};

class MediaJoinTest : public SaveFixture, public ::testing::WithParamInterface<Family>
{
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        ASSERT_TRUE(makeSource(QLatin1String(GetParam().ext))) << "ffmpeg could not make the fixture";
        join = std::make_unique<MediaJoinJob>(*engine, player);
        // Three parts of 6 s, one tone each, made by a media split into the media folder.
        MediaSplitModel model;
        model.setPath(source);
        model.setMeasured(duration(source));
        model.equal[0] = QStringLiteral("3");
        partsFolder = mediaFolder + QStringLiteral("部 分/");
        ASSERT_TRUE(QDir().mkpath(partsFolder));
        ASSERT_EQ(MediaSplitJob(*engine, player).runRequest(source, duration(source), model.plan(), partsFolder, {}, false),
                  SaveJob::Outcome::Done);
        prompter.shown.clear();
        prompter.busyTexts.clear();
    }
    void TearDown() override { expectJobEndedCleanly(outFolder); }
    QString ext() const { return QLatin1String(GetParam().ext); }
    QString part(int i) const { return partsFolder + QStringLiteral("split_00%1.").arg(i + 1) + ext(); }

    QString partsFolder;
    std::unique_ptr<MediaJoinJob> join;
};

} // namespace

TEST_P(MediaJoinTest, ThreePartsJoinInListOrder)
{
    const QStringList list = {part(2), part(0), part(1)};
    const QString target = outFolder + QStringLiteral("合 \"併\".") + ext();
    prompter.answers = {Prompter::Answer::Ok, Prompter::Answer::No};
    prompter.saveAnswers = {target};
    ASSERT_EQ(join->run(list), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(prompter.shown.first().text, MediaJoinJob::confirmationText(list));
    EXPECT_EQ(prompter.saveRequests.value(0).initialPath, QStringLiteral("split_003_merge.") + ext());
    EXPECT_NEAR(duration(target), 18, 3 * GetParam().grain + 0.1);
    const int order[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(toneAt(target, 6 * i + 3 - 0.5, 6 * i + 3 + 0.5), kTones[order[i]], kTones[order[i]] * 0.05) << i;
    EXPECT_TRUE(prompter.busyTexts.contains(
        QStringLiteral("Trimvale\r\n\r\n正在進行「合併」多媒體檔案\r\n\r\n共有 1 個程序，正處理第 1 個")));
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Families, MediaJoinTest,
                         ::testing::Values(Family{"mp3", 0.06}, Family{"mp2", 0.06}, Family{"ogg", 0.05},
                                           Family{"wav", 0.001}, Family{"mpg", 0.5}, Family{"ac3", 0.07},
                                           Family{"wmv", 1.25}, Family{"rm", 1.1}),
                         [](const auto &info) { return std::string(info.param.ext); });

TEST_F(SaveFixture, MediaJoinRefusalsAndTheMp3Record)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    MediaJoinJob join(*engine, player);
    const QString upper = mediaFolder + QStringLiteral("B.MP3");
    QFile::copy(source, upper);
    const QString mp2 = mediaFolder + QStringLiteral("c.mp2");
    QFile::copy(source, mp2);
    const QString text = mediaFolder + QStringLiteral("d.txt");
    QFile(text).open(QIODevice::WriteOnly);
    struct Case
    {
        const char *name;
        QStringList list;
        int bad;
    };
    const QList<Case> cases = {
        {".MP3 after .mp3 passes", {source, upper}, -1},
        {"mp2 after mp3", {source, mp2}, 1},
        {"a missing file", {source, mediaFolder + QStringLiteral("gone.mp3")}, 1},
        {"a type that is not joined", {text}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MediaJoinJob::firstInvalid(c.list), c.bad);
        if (c.bad < 0)
            continue;
        int selected = -1;
        prompter.shown.clear();
        EXPECT_EQ(join.run(c.list, [&](int i) { selected = i; }), SaveJob::Outcome::Refused);
        EXPECT_EQ(selected, c.bad);
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown[0].title, QStringLiteral("注意事項"));
        EXPECT_EQ(prompter.shown[0].text, MediaJoinJob::invalidText());
    }
    // MP3s of another MPEG version, sample rate and channel count cannot be one stream: refused
    // before the confirmation, naming both files and what differs.
    const QString narrow = mediaFolder + QStringLiteral("窄 8k.mp3");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=f=300:d=2:r=8000", "-ac", "1", "-c:a", "libmp3lame",
                                     "-b:a", "16k", narrow.toStdString()}));
    prompter.shown.clear();
    EXPECT_EQ(join.run({source, narrow}), SaveJob::Outcome::Refused);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("注意事項"));
    EXPECT_EQ(prompter.shown[0].text, MediaJoinJob::streamMismatchText({source, narrow}));
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("\"") + narrow + QStringLiteral("\"\r\nMPEG-2.5 Layer III，8000 Hz，單聲道")))
        << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(prompter.shown[0].text.endsWith(QStringLiteral("不同之處：MPEG 版本、取樣頻率")));
    EXPECT_EQ(join.runRequest({source, narrow}, outFolder + QStringLiteral("x.mp3"), false), SaveJob::Outcome::Refused);
    EXPECT_FALSE(QFileInfo::exists(outFolder + QStringLiteral("x.mp3")));
    EXPECT_TRUE(MediaJoinJob::streamMismatchText({source, upper}).isEmpty());
    // Ogg Vorbis files of another sample rate likewise (no reader plays such a chain as one file).
    const QString ogg44 = mediaFolder + QStringLiteral("a 44.ogg"), ogg48 = mediaFolder + QStringLiteral("b 48.ogg");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=d=1:r=44100", "-c:a", "libvorbis", ogg44.toStdString()}));
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=d=1:r=48000", "-ac", "2", "-c:a", "libvorbis", ogg48.toStdString()}));
    prompter.shown.clear();
    EXPECT_EQ(join.run({ogg44, ogg48}), SaveJob::Outcome::Refused);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("\"") + ogg48 + QStringLiteral("\"\r\nOgg Vorbis，48000 Hz，立體聲")))
        << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(prompter.shown[0].text.endsWith(QStringLiteral("不同之處：取樣頻率、聲道數")));
    EXPECT_TRUE(MediaJoinJob::streamMismatchText({ogg44, ogg44}).isEmpty());
    // WAV files that differ only in sample format are joined, without loss, in a format that
    // holds the samples of both (here 32-bit float); a WAV file of another sample rate is
    // refused. MIDI files of format 2 (no common time line) are refused, and not cut either.
    const QString int24 = mediaFolder + QStringLiteral("i24.wav"), float32 = mediaFolder + QStringLiteral("f32.wav");
    const QString other = mediaFolder + QStringLiteral("f32 11k.wav");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=d=1:r=8000", "-c:a", "pcm_s24le", int24.toStdString()}));
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=d=2:r=8000", "-c:a", "pcm_f32le", float32.toStdString()}));
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=d=1:r=11025", "-c:a", "pcm_f32le", other.toStdString()}));
    EXPECT_TRUE(MediaJoinJob::streamMismatchText({int24, float32}).isEmpty())
        << MediaJoinJob::streamMismatchText({int24, float32}).toStdString();
    EXPECT_TRUE(MediaJoinJob::streamMismatchText({int24, int24}).isEmpty());
    const QString wavJoin = outFolder + QStringLiteral("wf.wav");
    ASSERT_EQ(join.runRequest({int24, float32}, wavJoin, false), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    const testsupport::WavProbe joined = testsupport::probeWav(wavJoin.toStdString());
    EXPECT_EQ(joined.complaints, "");
    EXPECT_EQ(joined.codec, "pcm_f32le");
    EXPECT_EQ(joined.frames, 3 * 8000);
    EXPECT_NEAR(duration(wavJoin), 3, 0.001);
    QFile::remove(wavJoin);
    prompter.shown.clear();
    EXPECT_EQ(join.runRequest({int24, other}, outFolder + QStringLiteral("x.wav"), false), SaveJob::Outcome::Refused);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, MediaJoinJob::streamMismatchText({int24, other}));
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("\"") + other + QStringLiteral("\"\r\nWAV 浮點 32 位元，11025 Hz，單聲道")))
        << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(prompter.shown[0].text.endsWith(QStringLiteral("不同之處：樣本格式、取樣頻率")));
    EXPECT_FALSE(QFileInfo::exists(outFolder + QStringLiteral("x.wav")));
    const QString sequences = mediaFolder + QStringLiteral("seq.mid");
    {
        QFile f(sequences);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        //            MThd, length 6, format 2, 1 track, 480 ticks; the track: end of track.
        f.write(QByteArray("MThd\0\0\0\x06\0\x02\0\x01\x01\xe0MTrk\0\0\0\x04\0\xff\x2f\0", 26));
    }
    EXPECT_TRUE(MediaJoinJob::isMidiFormat2(sequences));
    EXPECT_EQ(MediaJoinJob::streamMismatchText({sequences, sequences}), MediaJoinJob::midiFormat2Text(sequences));
    open(sequences);
    ranges.setMedia(2000, 2.0f, 2000);
    mark(0.2, 0.8);
    prompter.shown.clear();
    EXPECT_EQ(engine->saveRequest({SaveJob::Mode::Trim, outFolder + QStringLiteral("seq.mid"), QString(), false}),
              SaveJob::Outcome::Refused);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, MediaJoinJob::midiFormat2Text(sequences));
    EXPECT_FALSE(QFileInfo::exists(outFolder + QStringLiteral("seq.mid")));

    // The target may not be an input.
    const QByteArray before = bytes(source);
    prompter.answers = {Prompter::Answer::Ok};
    prompter.saveAnswers = {upper.toLower()};
    EXPECT_EQ(join.run({source, upper}), SaveJob::Outcome::Refused);
    EXPECT_TRUE(prompter.shown.last().text.endsWith(QStringLiteral("\r\n\r\n另存新檔的檔名，不允許覆蓋原本的檔案！")));
    EXPECT_EQ(bytes(source), before);

    // Joined without tags: the ID3v1 record the last file brought along is wiped.
    Mp3TagSet tags;
    tags.title = QStringLiteral("尾");
    ASSERT_TRUE(Id3v1::myWriteMp3Tag(upper, tags, {}));
    const QString target = outFolder + QStringLiteral("j.mp3");
    prompter.answers = {Prompter::Answer::Ok, Prompter::Answer::No};
    prompter.saveAnswers = {target};
    ASSERT_EQ(join.run({source, upper}), SaveJob::Outcome::Done);
    EXPECT_FALSE(Id3v1::read(target).has_value());
    expectJobEndedCleanly(outFolder);
}
