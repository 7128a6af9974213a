// trimvale-cut from the command line, as a user or a script runs it: trims and splits of
// generated MP3, MP2, Ogg Vorbis, MPEG-1, WAV and Ogg Media files in folders whose names carry
// spaces, double quotes, dollar signs and Chinese; its exit status and messages on failure;
// Ctrl+C during a job; a MIDI file, known to the player by its content; the marked entries of a
// playlist saved in one run, and Ctrl+C during such a run. After every run the source is
// byte-identical and neither the target folder nor the private work folder keeps anything of
// the job.
#include "MciPlayerPort.h"
#include "SaveFixture.h"
#include "midi_writer.h"

#include "cut/JobRunner.h"
#include "cut/SaveExecution.h"
#include "process/Id3v1.h"
#include "media_probe.h"
#include "../process/Id3Fixture.h"
#include "run_process.h"

#include <QDir>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <csignal>

#include <unistd.h>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

struct CutRun
{
    int exit = -1;
    QString out, err;
};

// A dialog text as the cutter prints it: a progress line joins the lines with spaces, a
// message keeps them as lines.
QString progressLine(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines.join(QLatin1Char(' '));
}

QString messageLines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QStringList nonEmptyLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

// 120 bpm at 480 ticks per quarter: 960 ticks a second.
constexpr int kTicksPerSecond = 960;
constexpr int kMidiSeconds = 6;

// A format 0 file: on second s key 60 + s sounds for half a second.
QByteArray sixSeconds()
{
    using namespace testsupport::midi;
    std::vector<Raw> events = {tempo(0, 500000), program(0, 0, 0)};
    for (int s = 0; s < kMidiSeconds; ++s) {
        const auto at = std::uint32_t(s * kTicksPerSecond);
        events.push_back(on(at, 0, 60 + s));
        events.push_back(off(at + kTicksPerSecond / 2, 0, 60 + s));
    }
    return QByteArray::fromStdString(midiFile(0, 480, {track(events, kMidiSeconds * kTicksPerSecond)}));
}

// Tick and key of every sounding note-on of a MIDI file at 480 ticks a quarter, in tick order;
// empty on anything unexpected.
std::vector<std::pair<std::uint64_t, int>> noteOns(const QByteArray &file)
{
    const testsupport::midi::Heard h = testsupport::midi::listen(file.toStdString());
    if (!h.ok || h.division != 480)
        return {};
    return h.ons;
}

class CutterTest : public SaveFixture
{
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        // The cutter's private folder lives under the runtime folder it is given.
        runtimeFolder = root.path() + QStringLiteral("/runtime");
        ASSERT_TRUE(QDir().mkpath(runtimeFolder));
        QFile::setPermissions(runtimeFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        return env;
    }

    CutRun run(const QStringList &args, const QString &program = QStringLiteral(TRIMVALE_CUT_PATH))
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(root.path());
        p.start(program, args);
        CutRun r;
        if (!p.waitForStarted() || !p.waitForFinished(120000))
            return r;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }

    // What a job must never leave: parts and conversions beside the target, and the work
    // folder of the run (tools, links) in the private folder.
    void expectNothingLeft(const QString &targetFolder)
    {
        EXPECT_TRUE(leftovers(targetFolder).isEmpty()) << leftovers(targetFolder).join(' ').toStdString();
        const QStringList work = QDir(runtimeFolder + QStringLiteral("/trimvale"))
                                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_TRUE(work.isEmpty()) << work.join(' ').toStdString();
    }

    void expectTone(const QString &file, double at, int tone)
    {
        const double measured = toneAt(file, at - 0.4, at + 0.4);
        EXPECT_NEAR(measured, tone, tone * 0.05) << "at " << at << " s of " << file.toStdString();
    }

    QString runtimeFolder;
};

struct Format
{
    const char *ext;
    double grain;   // allowed duration error per cut, seconds (as in the engine's own tests)
    double joint;   // allowed error per joint of a trim (Vorbis: one long block)
};

class CutterFormats : public CutterTest, public ::testing::WithParamInterface<Format>
{
protected:
    void SetUp() override
    {
        CutterTest::SetUp();
        ASSERT_TRUE(makeSource(QLatin1String(GetParam().ext))) << "ffmpeg could not make the fixture";
        sourceBytes = bytes(source);
    }
    void TearDown() override
    {
        EXPECT_EQ(bytes(source), sourceBytes) << "the source changed";
        expectNothingLeft(outFolder);
    }
    QString ext() const { return QLatin1String(GetParam().ext); }

    QByteArray sourceBytes;
};

} // namespace

TEST_P(CutterFormats, TrimsAndSplitsFromTheCommandLine)
{
    const double grain = GetParam().grain;

    // One segment from 12 s to the file's end.
    const QString one = outFolder + QStringLiteral("一 \"段\" $1.") + ext();
    CutRun r = run({QStringLiteral("-o"), one, source, QStringLiteral("12-")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    EXPECT_NEAR(duration(one), 6, grain + 0.03);
    expectTone(one, 3, kTones[2]);
    EXPECT_EQ(nonEmptyLines(r.out).last(), progressLine(SaveExecution::busyText(QStringLiteral("裁剪"), 1, 1)));

    // Three segments out of time order, times in both spellings; the target's extension is
    // the source's when left out.
    const QString three = outFolder + QStringLiteral("三 段 $HOME");
    r = run({QStringLiteral("--output"), three, source, QStringLiteral("00:13-16"), QStringLiteral("1-0:04"),
             QStringLiteral("7.0-00:00:10.00")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QString trimmed = three + QLatin1Char('.') + ext();
    EXPECT_NEAR(duration(trimmed), 9, 3 * grain + 2 * GetParam().joint + 0.03);
    const int order[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i)
        expectTone(trimmed, 3 * i + 1.5, kTones[order[i]]);
    QStringList steps;
    for (int step = 1; step <= 4; ++step)
        steps << progressLine(SaveExecution::busyText(QStringLiteral("裁剪"), 4, step));
    EXPECT_EQ(nonEmptyLines(r.out), steps);

    // The same segments split into a folder of their own; -q prints nothing.
    const QString folder = outFolder + QStringLiteral("分 \"割\" $x/");
    ASSERT_TRUE(QDir().mkpath(folder));
    r = run({QStringLiteral("-q"), QStringLiteral("--split"), folder, source, QStringLiteral("13-16"),
             QStringLiteral("1-4"), QStringLiteral("7-10")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString result = folder + CutPlanner::resultName(i, ext());
        EXPECT_NEAR(duration(result), 3, grain + 0.03) << result.toStdString();
        expectTone(result, 1.5, kTones[order[i]]);
    }
    expectNothingLeft(folder);
}

TEST_P(CutterFormats, EqualPartsAndAJoinFromTheCommandLine)
{
    const double grain = GetParam().grain;
    const QString folder = outFolder + QStringLiteral("等 份/");
    ASSERT_TRUE(QDir().mkpath(folder));
    CutRun r = run({QStringLiteral("-q"), QStringLiteral("--parts"), QStringLiteral("3"), QStringLiteral("--split"), folder, source});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        parts << folder + CutPlanner::resultName(i, ext());
        EXPECT_NEAR(duration(parts[i]), 6, grain + 0.05) << parts[i].toStdString();
        expectTone(parts[i], 3, kTones[i]);
    }
    // Joined back out of order: the content follows the order given.
    const QString joined = outFolder + QStringLiteral("接 回.") + ext();
    r = run({QStringLiteral("--join"), QStringLiteral("-o"), joined, parts[2], parts[0], parts[1]});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_NEAR(duration(joined), 18, 3 * grain + 2 * GetParam().joint + 0.1);
    const int order[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i)
        expectTone(joined, 6 * i + 3, kTones[order[i]]);
    // Parts of 5 s: four of them, the last one 3 s.
    const QString every = outFolder + QStringLiteral("每 5 秒/");
    ASSERT_TRUE(QDir().mkpath(every));
    r = run({QStringLiteral("-q"), QStringLiteral("--every"), QStringLiteral("5"), QStringLiteral("--split"), every, source});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(every).entryList(QDir::Files).size(), 4);
    EXPECT_NEAR(duration(every + CutPlanner::resultName(3, ext())), 3, grain + 0.05);
    // Out of bounds: 21 parts; a join of files of two types.
    r = run({QStringLiteral("--parts"), QStringLiteral("21"), QStringLiteral("--split"), every, source});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("does not give 2 to 20 parts"))) << r.err.toStdString();
    r = run({QStringLiteral("--join"), QStringLiteral("-o"), outFolder + QStringLiteral("x.") + ext(), parts[0],
             mediaFolder + QStringLiteral("other.txt")});
    EXPECT_EQ(r.exit, 1);
    expectNothingLeft(folder);
    expectNothingLeft(every);
}

INSTANTIATE_TEST_SUITE_P(Formats, CutterFormats,
                         ::testing::Values(Format{"mp3", 0.06, 0}, Format{"mp2", 0.06, 0},
                                           Format{"ogg", 0.01, 2048.0 / 44100}, Format{"mpg", 0.48, 0},
                                           Format{"wav", 0.001, 0}),
                         [](const auto &info) { return std::string(info.param.ext); });

namespace {

std::vector<int> videoPacketSizes(const QString &path)
{
    return testsupport::probeVideoPacketSizes(path.toStdString());
}

// Where the 60 frames of `from` starting at `first` appear in `result`; -1 when they do not.
long findFrames(const std::vector<int> &result, const std::vector<int> &from, int first)
{
    const auto it = std::search(result.begin(), result.end(), from.begin() + first, from.begin() + first + 60);
    return it == result.end() ? -1 : long(it - result.begin());
}

} // namespace

TEST_F(CutterTest, TrimsAndSplitsOggMedia)
{
    // 25 frames a second with a key frame every second; each frame has its own size, so the
    // kept stretches are found in the results. Starts between key frames keep the whole
    // second from the key frame before.
    source = mediaFolder + QStringLiteral("影 \"片\" $v.ogm");
    const auto made = testsupport::runProcess(TRIMVALE_BIN_DIR "/ogmfixture",
                                              {"-o", source.toStdString(), "video:frames=450,key=25",
                                               "vorbis:seconds=18,channels=1"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::vector<int> sourceSizes = videoPacketSizes(source);
    ASSERT_EQ(sourceSizes.size(), 450u);
    const QByteArray before = bytes(source);
    const QStringList segments = {QStringLiteral("13.5-16"), QStringLiteral("1.5-4"), QStringLiteral("7.5-10")};
    const int keyStarts[3] = {13, 1, 7};

    const QString trimmed = outFolder + QStringLiteral("三 段.ogm");
    CutRun r = run(QStringList{QStringLiteral("-o"), trimmed, source} + segments);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const std::vector<int> joined = videoPacketSizes(trimmed);
    EXPECT_NEAR(double(joined.size()), 9 * 25, 6);
    long previous = -1;
    for (int k : keyStarts) {
        const long at = findFrames(joined, sourceSizes, k * 25);
        EXPECT_GT(at, previous) << "stretch from " << k << " s";
        previous = at;
    }

    const QString folder = outFolder + QStringLiteral("分割/");
    ASSERT_TRUE(QDir().mkpath(folder));
    r = run(QStringList{QStringLiteral("--split"), folder, source} + segments);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    for (int i = 0; i < 3; ++i) {
        const QString result = folder + CutPlanner::resultName(i, QStringLiteral("ogm"));
        const std::vector<int> sizes = videoPacketSizes(result);
        EXPECT_NEAR(double(sizes.size()), 3 * 25, 2) << result.toStdString();
        EXPECT_EQ(findFrames(sizes, sourceSizes, keyStarts[i] * 25), 0) << result.toStdString();
    }

    EXPECT_EQ(bytes(source), before);
    EXPECT_EQ(QDir(mediaFolder).entryList(QDir::Files), QStringList{QFileInfo(source).fileName()});
    expectNothingLeft(outFolder);
    expectNothingLeft(folder);
}

// DVD program streams as authoring tools leave them: MPEG-2 pictures (moving, or one still
// menu picture) with 5.1 AC3 sound, named .vob. Every cut keeps the AC3 stream, decodes to its
// end, and lasts what was marked (a moving picture from the picture group at or before each
// start; beside a still, from the start itself).
TEST_F(CutterTest, CutsDvdVobsWithTheirAc3Sound)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> picture;
        double lead;   // how much earlier than its mark a segment may start
    };
    const Case cases[] = {
        {"moving", {"testsrc=size=352x240:rate=25:d=12"}, 0.5},
        {"still", {"testsrc=size=352x240:rate=25:d=0.08"}, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        source = mediaFolder + QStringLiteral("VTS 01 %1.VOB").arg(QLatin1String(c.name));
        ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", c.picture[0], "-f", "lavfi", "-i", "sine=f=440:d=12:r=48000",
                                         "-map", "0:v", "-map", "1:a", "-c:v", "mpeg2video", "-g", "12", "-b:v", "1500k",
                                         "-c:a", "ac3", "-ac", "6", "-b:a", "448k", "-f", "vob", source.toStdString()}));
        const QByteArray before = bytes(source);
        const QString trimmed = outFolder + QStringLiteral("%1 三段.vob").arg(QLatin1String(c.name));
        CutRun r = run({QStringLiteral("-q"), QStringLiteral("-o"), trimmed, source, QStringLiteral("7.3-9"),
                        QStringLiteral("1.2-3"), QStringLiteral("4.5-6")});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        EXPECT_EQ(testsupport::decoderComplaints(trimmed.toStdString()), "");
        const auto probe = testsupport::runProcess("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "a",
                                                   "-show_entries", "stream=codec_name,channels", "-of", "csv=p=0",
                                                   trimmed.toStdString()});
        EXPECT_EQ(probe.out, "ac3,6\n");
        EXPECT_NEAR(duration(trimmed), 5.0 + 1.5 * c.lead, 1.5 * c.lead + 3 * 0.032 + 0.05);

        const QString folder = outFolder + QStringLiteral("%1 分割/").arg(QLatin1String(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        r = run({QStringLiteral("-q"), QStringLiteral("--split"), folder, source, QStringLiteral("7.3-9"),
                 QStringLiteral("0-3")});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        const double lengths[2] = {1.7, 3.0};
        for (int i = 0; i < 2; ++i) {
            const QString part = folder + CutPlanner::resultName(i, QStringLiteral("vob"));
            EXPECT_EQ(testsupport::decoderComplaints(part.toStdString()), "") << i;
            EXPECT_NEAR(duration(part), lengths[i] + c.lead / 2, c.lead / 2 + 0.04 + 0.05) << i;
        }
        EXPECT_EQ(bytes(source), before);
        expectNothingLeft(outFolder);
        expectNothingLeft(folder);
    }
}

// An ADTS stream holds no length: one of tiny silent frames, then loud ones, is measured by its
// frames, so equal parts cover it exactly (a guess from its first frames' bit rate says minutes).
TEST_F(CutterTest, EqualPartsOfAnAdtsStreamAddUpToIt)
{
    source = mediaFolder + QStringLiteral("靜 then loud.aac");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo:d=6", "-f", "lavfi", "-i",
                                     "anoisesrc=d=6:c=white:r=44100", "-filter_complex",
                                     "[1:a]aformat=channel_layouts=stereo[n];[0:a][n]concat=n=2:v=0:a=1", "-c:a", "aac",
                                     "-b:a", "256k", "-f", "adts", source.toStdString()}));
    const QString folder = outFolder + QStringLiteral("三等份/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const CutRun r = run({QStringLiteral("-q"), QStringLiteral("--parts"), QStringLiteral("3"), QStringLiteral("--split"),
                          folder, source});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        const QString part = folder + CutPlanner::resultName(i, QStringLiteral("aac"));
        const auto frames = testsupport::runProcess("/usr/bin/ffprobe", {"-v", "error", "-count_packets", "-show_entries",
                                                    "stream=nb_read_packets", "-of", "csv=p=0", part.toStdString()});
        const double seconds = std::atof(frames.out.c_str()) * 1024 / 44100;
        EXPECT_NEAR(seconds, 4.0, 0.1) << i;
        sum += seconds;
    }
    EXPECT_NEAR(sum, 12.0, 3 * 1024.0 / 44100 + 0.01);
    expectNothingLeft(folder);
}

TEST_F(CutterTest, TagsAskedForLandOnTheResult)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    const QString target = outFolder + QStringLiteral("標 籤.mp3");
    const CutRun r = run({QStringLiteral("--tags"), QStringLiteral("--title"), QStringLiteral("標題 \"$1\""),
                       QStringLiteral("--artist"), QStringLiteral("歌手"), QStringLiteral("--genre"),
                       QStringLiteral("17"), QStringLiteral("-o"), target, source, QStringLiteral("1-2"),
                       QStringLiteral("7-8")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const auto record = Id3v1::read(target);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->title, QStringLiteral("標題 \"$1\""));
    EXPECT_EQ(record->artist, QStringLiteral("歌手"));
    EXPECT_EQ(record->genre, 17);

    // Without --tags the result carries none.
    const QString plain = outFolder + QStringLiteral("plain.mp3");
    ASSERT_EQ(run({QStringLiteral("--title"), QStringLiteral("x"), QStringLiteral("-o"), plain, source,
                   QStringLiteral("1-2")})
                  .exit,
              0);
    EXPECT_FALSE(Id3v1::read(plain).has_value());
    expectNothingLeft(outFolder);
}

TEST_F(CutterTest, SegmentsFromAFileFollowTheRangesGiven)
{
    ASSERT_TRUE(makeSource(QStringLiteral("wav")));
    const QByteArray before = bytes(source);
    auto write = [&](const QString &name, const char *text) {
        const QString path = root.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    };
    // A CSV with clock times after the range 7-10 of the command line.
    const QString csv = write(QStringLiteral("區段 表.csv"), "start,end,label\n13,16,c\n00:00:01.000,00:00:04.000,a\n");
    const QString trimmed = outFolder + QStringLiteral("三 段.wav");
    CutRun r = run({QStringLiteral("-q"), QStringLiteral("--segments"), csv, QStringLiteral("-o"), trimmed, source,
                    QStringLiteral("7-10")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_NEAR(duration(trimmed), 9, 0.01);
    const int order[3] = {1, 2, 0};
    for (int i = 0; i < 3; ++i)
        expectTone(trimmed, 3 * i + 1.5, kTones[order[i]]);

    // An EDL alone: what lies between its skips is split.
    const QString edl = write(QStringLiteral("skip.edl"), "0 1 0\n4 13 0\n16 20 0\n");
    const QString folder = outFolder + QStringLiteral("分割/");
    ASSERT_TRUE(QDir().mkpath(folder));
    r = run({QStringLiteral("-q"), QStringLiteral("--segments"), edl, QStringLiteral("--split"), folder, source});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString result = folder + CutPlanner::resultName(i, QStringLiteral("wav"));
        EXPECT_NEAR(duration(result), 3, 0.01) << result.toStdString();
        expectTone(result, 1.5, kTones[2 * i]);
    }

    // A segment past the end is refused with its line; nothing is made.
    const QString past = write(QStringLiteral("past.txt"), "1-2\n13-25\n");
    const QString none = outFolder + QStringLiteral("none.wav");
    r = run({QStringLiteral("--segments"), past, QStringLiteral("-o"), none, source});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("第 2 行：時間超過此檔案的播放長度！"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_EQ(bytes(source), before);
    expectNothingLeft(outFolder);
    expectNothingLeft(folder);
}

TEST_F(CutterTest, FailuresExitOneWithTheirMessageAndLeaveNothing)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    const QString corrupt = mediaFolder + QStringLiteral("壞 \"c\" $x.mp3");
    {
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200000, '\x5a'));
    }
    // A WAV the player reads but the WAV cutter refuses: its samples are compressed.
    const QString compressed = mediaFolder + QStringLiteral("壓 縮.wav");
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=18:r=22050", "-c:a", "adpcm_ima_wav",
                                     compressed.toStdString()}));
    const QString existing = outFolder + QStringLiteral("已 有.mp3");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }

    struct Case
    {
        const char *name;
        QStringList args;
        QString input;     // the file that must stay as it was
        QString target;    // a file that must not appear (or keep its bytes when it was there)
        QString message;   // part of standard error
    };
    const QString t = outFolder + QStringLiteral("t.mp3");
    const QList<Case> cases = {
        {"missing source", {QStringLiteral("-o"), t, mediaFolder + QStringLiteral("無.mp3"), QStringLiteral("1-2")},
         source, t, QStringLiteral("no such file")},
        {"the source as target",
         {QStringLiteral("--force"), QStringLiteral("-o"), source, source, QStringLiteral("1-2")}, source, {},
         messageLines(QStringLiteral("另存新檔的檔名，不允許覆蓋原本的檔案！\r\n\r\n") + source)},
        {"an existing target without --force", {QStringLiteral("-o"), existing, source, QStringLiteral("1-2")},
         source, {}, QStringLiteral("exists (use --force to replace it)")},
        {"an unwritable target folder",
         {QStringLiteral("-o"), QStringLiteral("/proc/t.mp3"), source, QStringLiteral("1-2"), QStringLiteral("3-4")},
         source, QStringLiteral("/proc/t.mp3"), messageLines(JobRunner::folderText(QStringLiteral("/proc/")))},
        {"a corrupt file the player cannot open", {QStringLiteral("-o"), t, corrupt, QStringLiteral("1-2")},
         corrupt, t, QStringLiteral("the player cannot open this file")},
        {"a compressed WAV the tool refuses",
         {QStringLiteral("-o"), outFolder + QStringLiteral("t.wav"), compressed, QStringLiteral("1-2"),
          QStringLiteral("3-4")},
         compressed, outFolder + QStringLiteral("t.wav"), messageLines(SaveExecution::failureText(true))},
        {"a range past the file's end", {QStringLiteral("-o"), t, source, QStringLiteral("1-2"), QStringLiteral("19-25")},
         source, t, QStringLiteral("range 2 (19-25) is empty or outside the file")},
        {"an empty range", {QStringLiteral("-o"), t, source, QStringLiteral("5-5")}, source, t,
         QStringLiteral("range 1 (5-5) is empty or outside the file")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray input = bytes(c.input);
        const QByteArray existingBytes = bytes(existing);
        const CutRun r = run(c.args);
        EXPECT_EQ(r.exit, 1);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("trimvale-cut: "))) << r.err.toStdString();
        EXPECT_EQ(bytes(c.input), input);
        EXPECT_EQ(bytes(existing), existingBytes);
        if (!c.target.isEmpty()) {
            EXPECT_FALSE(QFile::exists(c.target));
        }
        expectNothingLeft(outFolder);
    }
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files), QStringList{QFileInfo(existing).fileName()});
}

namespace {

// A target folder that fills up: a small tmpfs mounted over it where this process may mount
// (ENOSPC, as on a real disk), else a file-size limit on the cutter and its tools.
class FullFolder
{
public:
    FullFolder(const QString &folder, qint64 bytes) : m_folder(folder), m_bytes(bytes)
    {
        QDir().mkpath(folder);
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), folder})
            == 0;
    }
    ~FullFolder()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    bool mounted() const { return m_mounted; }
    // The cutter's program and arguments, under the file-size limit when nothing is mounted.
    std::pair<QString, QStringList> command(const QStringList &args) const
    {
        if (m_mounted)
            return {QStringLiteral(TRIMVALE_CUT_PATH), args};
        return {QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("trap '' XFSZ; ulimit -f %1 || exit 126; exec \"$@\"").arg(m_bytes / 512),
                            QStringLiteral("sh"), QStringLiteral(TRIMVALE_CUT_PATH)}
                    + args};
    }

private:
    QString m_folder;
    qint64 m_bytes;
    bool m_mounted = false;
};

} // namespace

TEST_F(CutterTest, AFullDiskEndsInTheFailureWithNothingHalfWritten)
{
    struct Case
    {
        const char *ext;
        QStringList segments;
    };
    const QList<Case> cases = {
        {"wav", {QStringLiteral("0-")}},
        {"wav", {QStringLiteral("9-"), QStringLiteral("0-9")}},
        {"mp3", {QStringLiteral("9-"), QStringLiteral("0-9")}},
        {"ogm", {QStringLiteral("0-")}},
        {"ogm", {QStringLiteral("9-"), QStringLiteral("0-9")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + c.segments.join(' ').toStdString());
        const QString ext = QLatin1String(c.ext);
        if (ext == QLatin1String("ogm")) {
            source = mediaFolder + QStringLiteral("影 片.ogm");
            const auto made = testsupport::runProcess(TRIMVALE_BIN_DIR "/ogmfixture",
                                                      {"-o", source.toStdString(), "video:frames=450,key=25",
                                                       "vorbis:seconds=18,channels=1"});
            ASSERT_EQ(made.exitCode, 0) << made.err;
        } else {
            ASSERT_TRUE(makeSource(ext));
        }
        const QByteArray before = bytes(source);
        const QString folder = outFolder + QStringLiteral("滿/");
        {
            // Room for half of what the job writes.
            const FullFolder full(folder, (before.size() / 2) / 4096 * 4096);
            const QString target = folder + QStringLiteral("t.") + ext;
            const auto [program, args] = full.command(QStringList{QStringLiteral("-o"), target, source} + c.segments);
            const CutRun r = run(args, program);
            EXPECT_EQ(r.exit, 1) << (full.mounted() ? "tmpfs" : "file-size limit");
            EXPECT_TRUE(r.err.contains(messageLines(SaveExecution::failureText(ext == QLatin1String("wav")))))
                << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
                << QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
            expectNothingLeft(folder);
        }
        EXPECT_EQ(bytes(source), before);
        QDir(folder).removeRecursively();
    }
}

namespace {

// The decoded peak of a file in dB (ffmpeg's volumedetect); NaN when it cannot be read.
double peakDb(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-i"), path, QStringLiteral("-af"),
                                                QStringLiteral("volumedetect"), QStringLiteral("-f"), QStringLiteral("null"),
                                                QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return std::nan("");
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const qsizetype at = err.indexOf(QStringLiteral("max_volume: "));
    if (at < 0)
        return std::nan("");
    return err.mid(at + 12).section(QLatin1Char(' '), 0, 0).toDouble();
}

} // namespace

TEST_F(CutterTest, GainChangesTheLoudnessInStepsOfOneAndAHalfDecibel)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    const QByteArray original = bytes(source);
    const double before = peakDb(source);
    ASSERT_FALSE(std::isnan(before));
    // +2 steps into a new file: 3 dB louder, the source as it was.
    const QString louder = outFolder + QStringLiteral("大 聲.mp3");
    CutRun r = run({QStringLiteral("-q"), QStringLiteral("--gain"), QStringLiteral("2"), QStringLiteral("-o"), louder, source});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_NEAR(peakDb(louder) - before, 3.0, 0.5);
    EXPECT_EQ(bytes(source), original);
    // -2 steps in place, keeping the file's time: 3 dB quieter.
    const QDateTime modified = QFileInfo(louder).lastModified();
    QThread::msleep(1100);
    r = run({QStringLiteral("-q"), QStringLiteral("--gain"), QStringLiteral("-2"), QStringLiteral("--keep-date"), louder});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_NEAR(peakDb(louder) - before, 0.0, 0.5);
    EXPECT_EQ(QFileInfo(louder).lastModified().toSecsSinceEpoch(), modified.toSecsSinceEpoch());
    // Step 0 and a file that is not an MP3 are refused.
    EXPECT_EQ(run({QStringLiteral("--gain"), QStringLiteral("0"), source}).exit, 1);
    EXPECT_EQ(run({QStringLiteral("--gain"), QStringLiteral("2"), mediaFolder + QStringLiteral("x.wav")}).exit, 1);
    EXPECT_EQ(bytes(source), original);
    expectNothingLeft(outFolder);
}

TEST_F(CutterTest, CommandLineMistakesExitTwoWithTheUsage)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    const QString t = outFolder + QStringLiteral("t.mp3");
    const QList<QStringList> mistakes = {
        {},
        {QStringLiteral("-o"), t, source},                                     // no range
        {source, QStringLiteral("1-2")},                                       // neither -o nor --split
        {QStringLiteral("-o"), t, QStringLiteral("--split"), outFolder, source, QStringLiteral("1-2")},
        {QStringLiteral("-o"), t, source, QStringLiteral("one-2")},
        {QStringLiteral("-o"), t, source, QStringLiteral("1-2x")},
        {QStringLiteral("-o"), t, source, QStringLiteral("12")},
        {QStringLiteral("--genre"), QStringLiteral("148"), QStringLiteral("-o"), t, source, QStringLiteral("1-2")},
        {QStringLiteral("--frobnicate"), QStringLiteral("-o"), t, source, QStringLiteral("1-2")},
        {QStringLiteral("-o")},
        {QStringLiteral("-o"), t, QStringLiteral("--segments")},
        {QStringLiteral("--segments"), source, QStringLiteral("--parts"), QStringLiteral("3"), QStringLiteral("--split"),
         outFolder, source},
    };
    for (const QStringList &args : mistakes) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CutRun r = run(args);
        EXPECT_EQ(r.exit, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: trimvale-cut"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(t));
    }
    const CutRun help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exit, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: trimvale-cut"))) << help.out.toStdString();
    EXPECT_EQ(help.err, QString());
    const CutRun version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exit, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("trimvale-cut "))) << version.out.toStdString();
    expectNothingLeft(outFolder);
}

TEST_F(CutterTest, ASplitFolderThatIsMissingIsMade)
{
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    // Made when its parent is there, as mkdir would.
    const QString made = outFolder + QStringLiteral("新 資料夾");
    CutRun r = run({QStringLiteral("-q"), QStringLiteral("--split"), made, source, QStringLiteral("1-3"), QStringLiteral("5-7")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(made).entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("split_001.mp3"), QStringLiteral("split_002.mp3")}));
    // Not when its parent is missing; a folder made for a run that fails goes again.
    const QString deep = outFolder + QStringLiteral("無/此/夾");
    r = run({QStringLiteral("--split"), deep, source, QStringLiteral("1-3")});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot make this folder"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(outFolder + QStringLiteral("無")));
    const QString failing = outFolder + QStringLiteral("失敗");
    r = run({QStringLiteral("--split"), failing, source, QStringLiteral("500-600")});
    EXPECT_EQ(r.exit, 1);
    EXPECT_FALSE(QFileInfo::exists(failing));
}

TEST_F(CutterTest, InterruptStopsTheToolAndRemovesWhatTheJobMade)
{
    // The cutter copied into a folder of its own takes its tools from there; the MP3 cutter
    // there writes the start of its part, says so, and waits until it is ended.
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    const QByteArray before = bytes(source);
    const QString app = root.path() + QStringLiteral("/cutter app/");
    const QString toolPid = root.path() + QStringLiteral("/tool.pid");
    ASSERT_TRUE(QDir().mkpath(app));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TRIMVALE_CUT_PATH), app + QStringLiteral("trimvale-cut")));
    {
        QFile tool(app + QStringLiteral("trimvale-mp3splt"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        // Arguments: -n SOURCE START END -o PART
        tool.write("#!/bin/sh\necho $$ > \"" + QFile::encodeName(toolPid) + "\"\nprintf partial > \"$6\"\n"
                   "echo cutting\nexec sleep 60\n");
    }
    const auto exe = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(app + QStringLiteral("trimvale-cut"), exe);
    QFile::setPermissions(app + QStringLiteral("trimvale-mp3splt"), exe);

    // The target exists and the user agreed to replace it: a stop leaves it as it was.
    const QString target = outFolder + QStringLiteral("中 止.mp3");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's earlier file");
    }
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(app + QStringLiteral("trimvale-cut"),
            {QStringLiteral("-v"), QStringLiteral("-f"), QStringLiteral("-o"), target, source, QStringLiteral("13-16"),
             QStringLiteral("1-4"), QStringLiteral("7-10")});
    ASSERT_TRUE(p.waitForStarted());
    // With -v the tool's own output comes on the cutter's standard error.
    p.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("cutting") && p.state() == QProcess::Running && p.waitForReadyRead(60000))
        err += p.readAllStandardError();
    ASSERT_TRUE(err.contains("cutting")) << err.toStdString();
    // The part is written in the job's own folder inside the target's folder.
    const QStringList work = QDir(outFolder).entryList({QStringLiteral(".~trimvale-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(work.size(), 1) << "the job's own folder is in the target's folder";
    EXPECT_TRUE(QFileInfo(outFolder + work[0] + QLatin1Char('/') + CutPlanner::partName(0, QStringLiteral("mp3"))).size() > 0)
        << "the first part is being written in the job's own folder";
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    err += p.readAllStandardError();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());

    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("trimvale-cut: 你已經中止程序！"))) << err.toStdString();
    EXPECT_FALSE(QString::fromUtf8(err).contains(messageLines(SaveExecution::failureText(false))));
    EXPECT_FALSE(out.contains(progressLine(SaveExecution::busyText(QStringLiteral("裁剪"), 4, 2))))
        << "the remaining steps are skipped";
    EXPECT_EQ(bytes(target), QByteArray("the user's earlier file"));
    EXPECT_EQ(bytes(source), before);
    QFile pidFile(toolPid);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t tool = pid_t(pidFile.readAll().trimmed().toInt());
    ASSERT_GT(tool, 0);
    EXPECT_TRUE(::kill(tool, 0) != 0 && errno == ESRCH) << "the tool was left running";
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});
    expectNothingLeft(outFolder);
}

TEST_F(CutterTest, TrimsAMidiFileByTheTimesOfItsRanges)
{
    const QByteArray song = sixSeconds();
    // The name says nothing of MIDI to the player: its content does.
    const QString src = mediaFolder + QStringLiteral("曲 \"m\" $x.mid");
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(song);
    }
    const QString target = outFolder + QStringLiteral("剪 $1.mid");

    const CutRun r = run({QStringLiteral("-q"), QStringLiteral("-o"), target, src, QStringLiteral("2-4"),
                          QStringLiteral("0-1")});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();

    // Keys 62 and 63 (seconds 2 and 3), then key 60 (second 0), a second apart.
    const std::vector<std::pair<std::uint64_t, int>> expected = {
        {0, 62}, {std::uint64_t(kTicksPerSecond), 63}, {std::uint64_t(2 * kTicksPerSecond), 60}};
    EXPECT_EQ(noteOns(bytes(target)), expected);
    EXPECT_EQ(bytes(src), song) << "the source changed";
    expectNothingLeft(outFolder);
}

namespace {

// A playlist entry of `file` with the stretches (seconds) as the player stores marks: pairs of
// its position units, measured by the cutter's own player port.
QString markedEntry(const QString &file, const QList<std::pair<double, double>> &stretches, const QString &work)
{
    MciPlayerPort port;
    EXPECT_TRUE(port.open(file, work)) << file.toStdString();
    const double unitsPerSecond = port.totalUnits() / double(port.totalSeconds());
    QStringList pairs;
    for (const auto &[from, to] : stretches)
        pairs << QString::number(std::lround(from * unitsPerSecond)) + QLatin1Char('-')
                + QString::number(std::lround(to * unitsPerSecond));
    return file + QChar(0x2225) + pairs.join(QLatin1Char(' '));
}

void writePlaylist(const QString &path, const QStringList &entries)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

// What FFmpeg's decoder says reading the whole file: nothing for a good file.
QString decoderComplaints(const QString &file)
{
    return QString::fromStdString(testsupport::decoderComplaints(file.toStdString()));
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST_F(CutterTest, APlaylistSavesEveryMarkedEntryWithItsOwnMarks)
{
    const QString work = root.path() + QStringLiteral("/measure");
    ASSERT_TRUE(QDir().mkpath(work));
    struct Item
    {
        const char *ext;
        QList<std::pair<double, double>> marks;
        double seconds;   // the marked length
        double grain;     // allowed error (as in the single-file tests, per cut)
    };
    const QList<Item> items = {{"mp3", {{1, 4}, {13, 16}}, 6, 0.15},
                               {"wav", {{7, 10}}, 3, 0.002},
                               {"mpg", {{12, 18}}, 6, 0.48},
                               {"mp3", {{6, 9}}, 3, 0.06}};
    QStringList sources, lines;
    QList<QByteArray> before;
    for (const Item &item : items) {
        if (sources.isEmpty() || QFileInfo(sources.last()).suffix() != QLatin1String(item.ext)) {
            if (!QFileInfo::exists(mediaFolder + QStringLiteral("源 \"a\" $x.") + QLatin1String(item.ext))) {
                ASSERT_TRUE(makeSource(QLatin1String(item.ext)));
            }
        }
        sources << mediaFolder + QStringLiteral("源 \"a\" $x.") + QLatin1String(item.ext);
        lines << markedEntry(sources.last(), item.marks, work);
        before << bytes(sources.last());
    }
    // An entry without marks is no part of the batch.
    lines.insert(1, sources[1]);
    const QString list = mediaFolder + QStringLiteral("清 單.plt");
    writePlaylist(list, lines);

    // A trim of each: the source's name with "_part", a second result of one source numbered.
    CutRun r = run({QStringLiteral("--playlist"), list, QStringLiteral("--into"), outFolder});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());
    const QStringList out = nonEmptyLines(r.out);
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(out.contains(progressLine(SaveExecution::busyText(QStringLiteral("批次裁剪"), 4, i)))) << i;
    EXPECT_TRUE(out.contains(QStringLiteral("「批次裁剪」的結果：完成 4 個，失敗 0 個"))) << r.out.toStdString();
    const QString base = QStringLiteral("源 \"a\" $x_part");
    const QStringList trims = {base + QStringLiteral(".mp3"), base + QStringLiteral(".wav"),
                               base + QStringLiteral(".mpg"), base + QStringLiteral("(2).mp3")};
    QStringList expected = trims;
    expected.sort();
    EXPECT_EQ(filesIn(outFolder), expected);
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(trims[i].toStdString());
        EXPECT_TRUE(out.contains(QStringLiteral("源 \"a\" $x.") + QLatin1String(items[i].ext) + QStringLiteral("：完成 → ")
                                 + trims[i]));
        EXPECT_EQ(decoderComplaints(outFolder + trims[i]), QString());
        EXPECT_NEAR(duration(outFolder + trims[i]), items[i].seconds, items[i].grain + 0.03);
    }
    expectNothingLeft(outFolder);

    // A split of each into a folder of its own.
    const QString folder = root.path() + QStringLiteral("/分 割 $x/");
    ASSERT_TRUE(QDir().mkpath(folder));
    r = run({QStringLiteral("--playlist"), list, QStringLiteral("--split"), QStringLiteral("--into"), folder});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QString split = QStringLiteral("源 \"a\" $x_split");
    EXPECT_EQ(filesIn(folder), (QStringList{split, split + QStringLiteral("(2)"), split + QStringLiteral("(3)"),
                                            split + QStringLiteral("(4)")}));
    EXPECT_EQ(filesIn(folder + split), (QStringList{QStringLiteral("split_001.mp3"), QStringLiteral("split_002.mp3")}));
    EXPECT_EQ(filesIn(folder + split + QStringLiteral("(3)")), QStringList{QStringLiteral("split_001.mpg")});
    EXPECT_NEAR(duration(folder + split + QStringLiteral("/split_002.mp3")), 3, 0.09);
    expectNothingLeft(folder);
    for (int i = 0; i < sources.size(); ++i)
        EXPECT_EQ(bytes(sources[i]), before[i]) << "a source changed";
}

TEST_F(CutterTest, InterruptEndsAPlaylistRunAndKeepsTheFinishedResults)
{
    // The cutter copied into a folder of its own with the delivered WAV tools; the MP3 cutter
    // there writes the start of its part, says so, and waits until it is ended.
    ASSERT_TRUE(makeSource(QStringLiteral("wav")));
    const QString wav = source;
    ASSERT_TRUE(makeSource(QStringLiteral("mp3")));
    const QString mp3 = source;
    const QString work = root.path() + QStringLiteral("/measure");
    const QString app = root.path() + QStringLiteral("/cutter app/");
    const QString toolPid = root.path() + QStringLiteral("/tool.pid");
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(QDir().mkpath(app));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TRIMVALE_CUT_PATH), app + QStringLiteral("trimvale-cut")));
    for (const char *tool : {"riffclip", "riffjoin", "trimvale-check"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TRIMVALE_BIN_DIR "/") + QLatin1String(tool), app + QLatin1String(tool)));
    {
        QFile tool(app + QStringLiteral("trimvale-mp3splt"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        // Arguments: -n SOURCE START END -o PART
        tool.write("#!/bin/sh\necho $$ > \"" + QFile::encodeName(toolPid) + "\"\nprintf partial > \"$6\"\n"
                   "echo cutting\nexec sleep 60\n");
    }
    const auto exe = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(app + QStringLiteral("trimvale-mp3splt"), exe);
    const QString list = mediaFolder + QStringLiteral("中 止.plt");
    writePlaylist(list, {markedEntry(wav, {{7, 10}}, work), markedEntry(mp3, {{1, 4}, {13, 16}}, work),
                         markedEntry(wav, {{1, 2}}, work)});

    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(app + QStringLiteral("trimvale-cut"),
            {QStringLiteral("-v"), QStringLiteral("--playlist"), list, QStringLiteral("--into"), outFolder});
    ASSERT_TRUE(p.waitForStarted());
    p.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("cutting") && p.state() == QProcess::Running && p.waitForReadyRead(60000))
        err += p.readAllStandardError();
    ASSERT_TRUE(err.contains("cutting")) << err.toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString errText = QString::fromUtf8(err + p.readAllStandardError());
    const QStringList out = nonEmptyLines(QString::fromUtf8(p.readAllStandardOutput()));

    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(errText.contains(QStringLiteral("trimvale-cut: 你已經中止程序！"))) << errText.toStdString();
    EXPECT_TRUE(errText.contains(QStringLiteral("「批次裁剪」的結果：完成 1 個，失敗 0 個，未完成 2 個\n\n")
                                 + QStringLiteral("源 \"a\" $x.wav：完成 → 源 \"a\" $x_part.wav\n")
                                 + QStringLiteral("源 \"a\" $x.mp3：已中止\n") + QStringLiteral("源 \"a\" $x.wav：未處理")))
        << errText.toStdString();
    EXPECT_TRUE(out.contains(progressLine(SaveExecution::busyText(QStringLiteral("批次裁剪"), 3, 2))));
    EXPECT_FALSE(out.contains(progressLine(SaveExecution::busyText(QStringLiteral("批次裁剪"), 3, 3))));
    // The finished result stays whole; nothing of the stopped entry is left.
    EXPECT_EQ(filesIn(outFolder), QStringList{QStringLiteral("源 \"a\" $x_part.wav")});
    EXPECT_EQ(decoderComplaints(outFolder + QStringLiteral("源 \"a\" $x_part.wav")), QString());
    EXPECT_NEAR(duration(outFolder + QStringLiteral("源 \"a\" $x_part.wav")), 3, 0.002);
    QFile pidFile(toolPid);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t tool = pid_t(pidFile.readAll().trimmed().toInt());
    ASSERT_GT(tool, 0);
    EXPECT_TRUE(::kill(tool, 0) != 0 && errno == ESRCH) << "the tool was left running";
    expectNothingLeft(outFolder);
}

TEST_F(CutterTest, ReadTagsPrintsTheId3v2TagAndTheRecordForWhatItLacks)
{
    using namespace id3fixture;
    const QString audioFile = outFolder + QStringLiteral("audio.mp3");
    ASSERT_TRUE(makeMp3(audioFile, 1));
    const QByteArray audio = readAll(audioFile);
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    struct Case
    {
        const char *name;
        QByteArray head, tail;
        QStringList lines;
    };
    const Case cases[] = {
        {"ID3v2.2 only",
         tag(2, frame(2, "TT2", utf16(s("標題"))) + frame(2, "TP1", latin1(s("Ärtist"))) + frame(2, "TAL", latin1(s("Album")))
                    + frame(2, "TYE", latin1(s("1999"))) + frame(2, "COM", comment("", "Note"))
                    + frame(2, "TCO", latin1(s("(17)"))) + frame(2, "TRK", latin1(s("4/10")))),
         {},
         {s("Title: 標題"), s("Artist: Ärtist"), s("Album: Album"), s("Year: 1999"), s("Comment: Note"), s("Genre: Rock"),
          s("Track: 4")}},
        {"ID3v2.4 UTF-8 with a record filling the gaps",
         tag(4, frame(4, "TIT2", utf8(s("Café"))) + frame(4, "TDRC", utf8(s("2011-02-03"))) + frame(4, "TCON", utf8(s("8")))),
         v1Record("Record title", "Caf\xE9 Artist", "", "1990", "", 17),
         {s("Title: Café"), s("Artist: Café Artist"), s("Year: 2011"), s("Genre: Jazz")}},
        {"ID3v2.3 unsynchronised UTF-16",
         tag(3, unsynchronise(frame(3, "TIT2", utf16(s("ÿà標題"))) + frame(3, "TPE1", utf16be(s("Big End")))), 0x80),
         {},
         {s("Title: ÿà標題"), s("Artist: Big End")}},
        {"no tags", {}, {}, {}},
    };
    for (const Case &c : cases) {
        const QString file = outFolder + QStringLiteral("tagged.mp3");
        ASSERT_TRUE(writeAll(file, c.head + audio + c.tail));
        const CutRun r = run({QStringLiteral("--read-tags"), file});
        EXPECT_EQ(r.exit, 0) << c.name << r.err.toStdString();
        EXPECT_EQ(nonEmptyLines(r.out), c.lines) << c.name << "\n" << r.out.toStdString();
    }
}

namespace {

// A source of every family the cutter handles, written to `path`: the tone fixture for the
// ffmpeg-made kinds, the Ogg Media fixture, a MIDI file. False when it cannot be made.
bool makeFamilySource(const QString &ext, const QString &made, const QString &path)
{
    if (ext == QLatin1String("ogm"))
        return testsupport::runProcess(TRIMVALE_BIN_DIR "/ogmfixture", {"-o", path.toStdString(), "video:frames=450,key=25",
                                                                         "vorbis:seconds=18,channels=1"})
                   .exitCode
            == 0;
    if (ext == QLatin1String("mid")) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(sixSeconds()) > 0;
    }
    return QFile::copy(made, path);
}

} // namespace

TEST_F(CutterTest, EveryJobLeavesFilesNamedLikeItsOwnAlone)
{
    // Source and target in one folder that also holds a user's files named like everything
    // the jobs make on their way; the sources themselves carry such names too.
    const QString folder = outFolder + QStringLiteral("同 一 夾/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList userNames = {QStringLiteral("~tmpS001.mp3"), QStringLiteral("~tmpS002.mpg"), QStringLiteral("~tmpS003.wav"),
                                   QStringLiteral("~tmpS.lst"), QStringLiteral("~tmpSketch.txt"), QStringLiteral("~tmpCvt.mp3"),
                                   QStringLiteral("~tmpCvt1.mp3"), QStringLiteral("~tmpCvt.lst"), QStringLiteral("~tmpCvt-notes.mp3"),
                                   QStringLiteral("~tmpSrc.ogm"), QStringLiteral("~tmpSrc - Part 1.ogm"),
                                   QStringLiteral("~~tmp1.txt"), QStringLiteral(".~t.mpg.77.part"), QStringLiteral("~tmpS001.ogg")};
    struct Family
    {
        const char *ext;
        const char *sourceName;   // a name like one the jobs use
        const char *otherName;    // the second input of the join
        QStringList segments;
    };
    const QList<Family> families = {
        {"mp3", "~tmpS002.mp3", "~tmpCvt.wav.mp3", {QStringLiteral("7-10"), QStringLiteral("1-4")}},
        {"ogg", "~tmpS002.ogg", "~tmpCvt2.ogg", {QStringLiteral("7-10"), QStringLiteral("1-4")}},
        {"wav", "~tmpSong.wav", "~tmpCvt.wav", {QStringLiteral("7-10"), QStringLiteral("1-4")}},
        {"mpg", "~tmpS001.mpg", "~tmpCvt.mpg", {QStringLiteral("7-10"), QStringLiteral("1-4")}},
        {"wmv", "~tmpS001.wmv", "~tmpCvt.wmv", {QStringLiteral("7-10"), QStringLiteral("1-4")}},
        {"rm", "~tmpS001.rm", "~tmpCvt.rm", {QStringLiteral("7-10"), QStringLiteral("1-4")}},
        {"ogm", "~tmpSrc - Part 2.ogm", "~tmpS009.ogm", {QStringLiteral("7-10"), QStringLiteral("1-4")}},
        {"mid", "~tmpCvt.mid", "~tmpS001.mid", {QStringLiteral("3-4"), QStringLiteral("1-2")}},
    };
    QMap<QString, QByteArray> userFiles;
    for (const QString &name : userNames) {
        const QByteArray content = "a user's own file named " + name.toUtf8();
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        userFiles.insert(folder + name, content);
    }
    for (const Family &family : families) {
        const QString ext = QLatin1String(family.ext);
        SCOPED_TRACE(ext.toStdString());
        const bool generated = ext == QLatin1String("ogm") || ext == QLatin1String("mid");
        if (!generated) {
            ASSERT_TRUE(makeSource(ext)) << "ffmpeg could not make the fixture";
        }
        const QString sourceHere = folder + QLatin1String(family.sourceName);
        const QString other = folder + QLatin1String(family.otherName);
        ASSERT_TRUE(makeFamilySource(ext, source, sourceHere));
        ASSERT_TRUE(QFile::copy(sourceHere, other));
        QMap<QString, QByteArray> untouched = userFiles;
        untouched.insert(sourceHere, bytes(sourceHere));
        untouched.insert(other, bytes(other));

        QList<QStringList> jobs = {
            QStringList{QStringLiteral("-o"), folder + QStringLiteral("t.") + ext, sourceHere} + family.segments,
            QStringList{QStringLiteral("--split"), folder, sourceHere} + family.segments,
            {QStringLiteral("--parts"), QStringLiteral("2"), QStringLiteral("--split"), folder, sourceHere},
            {QStringLiteral("--join"), QStringLiteral("-f"), QStringLiteral("-o"), folder + QStringLiteral("j.") + ext, sourceHere, other},
        };
        if (ext == QLatin1String("mp3")) {
            jobs << QStringList{QStringLiteral("--gain"), QStringLiteral("1"), QStringLiteral("-o"), folder + QStringLiteral("g.mp3"),
                                sourceHere}
                 << QStringList{QStringLiteral("--tags"), QStringLiteral("--title"), QStringLiteral("題"), QStringLiteral("-f"),
                                QStringLiteral("-o"), folder + QStringLiteral("t.mp3"), sourceHere, QStringLiteral("1-4")};
            const QString list = folder + QStringLiteral("~tmpS.plt");
            writePlaylist(list, {markedEntry(sourceHere, {{1, 4}}, root.path())});
            untouched.insert(list, bytes(list));
            jobs << QStringList{QStringLiteral("--playlist"), list, QStringLiteral("--into"), folder};
        }
        for (const QStringList &job : jobs) {
            SCOPED_TRACE(job.join(QLatin1Char(' ')).toStdString());
            const CutRun r = run(QStringList{QStringLiteral("-q")} + job);
            EXPECT_EQ(r.exit, 0) << r.err.toStdString();
            for (auto it = untouched.cbegin(); it != untouched.cend(); ++it)
                EXPECT_EQ(bytes(it.key()), it.value()) << it.key().toStdString() << " was changed or removed";
            const QStringList work = QDir(folder).entryList({QStringLiteral(".~trimvale-*")},
                                                            QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            EXPECT_TRUE(work.isEmpty()) << work.join(' ').toStdString();
        }
        // The results of this family go; the user's files and the sources stay for the next.
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!userFiles.contains(folder + name))
                QFile::remove(folder + name);
    }
}

namespace {

// The jobs of one family that write files, with sources made for it in `media`: a trim of two
// segments, a split, equal parts and a join; MP3 adds a volume change into a new file, a
// trim with tags and a playlist batch. Targets go to `folder`.
struct FamilyJobs
{
    QStringList sources;             // what must stay as it was
    QList<QStringList> jobs;
};

FamilyJobs jobsOf(const QString &ext, const QString &source, const QString &other, const QString &folder,
                  const QString &work)
{
    const QStringList segments = ext == QLatin1String("mid") ? QStringList{QStringLiteral("3-4"), QStringLiteral("1-2")}
                                                             : QStringList{QStringLiteral("7-10"), QStringLiteral("1-4")};
    FamilyJobs f;
    f.sources = {source, other};
    f.jobs = {
        QStringList{QStringLiteral("-o"), folder + QStringLiteral("t.") + ext, source} + segments,
        QStringList{QStringLiteral("--split"), folder, source} + segments,
        {QStringLiteral("--parts"), QStringLiteral("2"), QStringLiteral("--split"), folder, source},
        {QStringLiteral("--join"), QStringLiteral("-o"), folder + QStringLiteral("j.") + ext, source, other},
    };
    if (ext == QLatin1String("mp3")) {
        f.jobs << QStringList{QStringLiteral("--gain"), QStringLiteral("1"), QStringLiteral("-o"), folder + QStringLiteral("g.mp3"), source}
               << QStringList{QStringLiteral("--tags"), QStringLiteral("--title"), QStringLiteral("題"), QStringLiteral("-o"),
                              folder + QStringLiteral("tg.mp3"), source, QStringLiteral("1-4")};
        const QString list = QFileInfo(source).absolutePath() + QStringLiteral("/清單.plt");
        writePlaylist(list, {markedEntry(source, {{1, 4}}, work)});
        f.sources << list;
        f.jobs << QStringList{QStringLiteral("--playlist"), list, QStringLiteral("--into"), folder};
    }
    return f;
}

// A folder no one can write: a read-only tmpfs mounted over it where this process may mount
// (root writes anywhere else), else its permissions. False when neither holds.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (::geteuid() == 0) {
            m_mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                                    QStringLiteral("ro,size=64k"), QStringLiteral("tmpfs"), folder})
                == 0;
            m_readOnly = m_mounted;
        } else {
            m_readOnly = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
        else
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool readOnly() const { return m_readOnly; }

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_readOnly = false;
};

} // namespace

TEST_F(CutterTest, EveryJobIntoAReadOnlyFolderFailsAndSaysWhy)
{
    const QString folder = outFolder + QStringLiteral("唯 讀/");
    const ReadOnlyFolder readOnly(folder);
    if (!readOnly.readOnly())
        GTEST_SKIP() << "no read-only folder can be had here";
    for (const char *family : {"mp3", "ogg", "wav", "mpg", "wmv", "rm", "ogm", "mid"}) {
        const QString ext = QLatin1String(family);
        SCOPED_TRACE(ext.toStdString());
        const QString made = mediaFolder + QStringLiteral("源.") + ext;
        const QString other = mediaFolder + QStringLiteral("另.") + ext;
        if (ext != QLatin1String("ogm") && ext != QLatin1String("mid")) {
            ASSERT_TRUE(makeSource(ext));
        }
        ASSERT_TRUE(makeFamilySource(ext, source, made));
        ASSERT_TRUE(QFile::copy(made, other));
        const FamilyJobs f = jobsOf(ext, made, other, folder, root.path());
        QList<QByteArray> before;
        for (const QString &s : f.sources)
            before << bytes(s);
        for (const QStringList &job : f.jobs) {
            SCOPED_TRACE(job.join(QLatin1Char(' ')).toStdString());
            const CutRun r = run(job);
            EXPECT_EQ(r.exit, 1);
            // It says the folder cannot be written, not something about the file's format.
            EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(folder.chopped(1)))) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QStringLiteral("壓縮"))) << r.err.toStdString();
            for (int i = 0; i < f.sources.size(); ++i)
                EXPECT_EQ(bytes(f.sources[i]), before[i]) << f.sources[i].toStdString();
            EXPECT_TRUE(filesIn(folder).isEmpty()) << filesIn(folder).join(' ').toStdString();
            expectNothingLeft(mediaFolder);
        }
        for (const QString &s : f.sources)
            QFile::remove(s);
    }
}

TEST_F(CutterTest, EveryJobOnAFullDiskFailsWithNothingHalfWritten)
{
    for (const char *family : {"mp3", "ogg", "wav", "mpg", "wmv", "rm", "ogm"}) {
        const QString ext = QLatin1String(family);
        SCOPED_TRACE(ext.toStdString());
        const QString made = mediaFolder + QStringLiteral("源.") + ext;
        const QString other = mediaFolder + QStringLiteral("另.") + ext;
        if (ext != QLatin1String("ogm")) {
            ASSERT_TRUE(makeSource(ext));
        }
        ASSERT_TRUE(makeFamilySource(ext, source, made));
        ASSERT_TRUE(QFile::copy(made, other));
        const QString folder = outFolder + QStringLiteral("滿 ") + ext + QLatin1Char('/');
        const FamilyJobs f = jobsOf(ext, made, other, folder, root.path());
        QList<QByteArray> before;
        for (const QString &s : f.sources)
            before << bytes(s);
        for (QStringList job : f.jobs) {
            SCOPED_TRACE(job.join(QLatin1Char(' ')).toStdString());
            // Room for a quarter of the source: every job here writes more than that.
            const FullFolder full(folder, std::max<qint64>(4096, QFileInfo(made).size() / 4 / 4096 * 4096));
            // A job with a named target replaces an earlier file (--force): it stays as it was.
            const qsizetype o = job.indexOf(QStringLiteral("-o"));
            QString existing;
            if (o >= 0) {
                existing = job[o + 1];
                QFile e(existing);
                ASSERT_TRUE(e.open(QIODevice::WriteOnly));
                e.write("earlier");
                e.close();
                job.insert(o, QStringLiteral("-f"));
            }
            const auto [program, args] = full.command(job);
            const CutRun r = run(args, program);
            EXPECT_EQ(r.exit, 1) << (full.mounted() ? "tmpfs " : "file-size limit ") << r.err.toStdString();
            for (int i = 0; i < f.sources.size(); ++i)
                EXPECT_EQ(bytes(f.sources[i]), before[i]) << f.sources[i].toStdString();
            if (!existing.isEmpty()) {
                EXPECT_EQ(bytes(existing), QByteArray("earlier"));
                QFile::remove(existing);
            }
            EXPECT_TRUE(filesIn(folder).isEmpty()) << filesIn(folder).join(' ').toStdString();
            expectNothingLeft(mediaFolder);
        }
        for (const QString &s : f.sources)
            QFile::remove(s);
    }
}
