// trimvale-cut on a MIDI file from the command line: the player measures it through a rendered
// sound, the cut keeps the notes of the marked ranges in marking order, and nothing of the
// run stays in the private folder.
#include "SaveFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// 120 bpm at 480 ticks per quarter: 960 ticks a second.
constexpr int kTicksPerSecond = 960;
constexpr int kSeconds = 6;

QByteArray be(quint32 v, int n)
{
    QByteArray out;
    for (int k = n - 1; k >= 0; --k)
        out.append(char(v >> (8 * k) & 0xFF));
    return out;
}

QByteArray vlq(quint32 v)
{
    QByteArray out(1, char(v & 0x7F));
    while (v >>= 7)
        out.prepend(char(0x80 | (v & 0x7F)));
    return out;
}

// A format 0 file: on second s key 60 + s sounds for half a second.
QByteArray sixSeconds()
{
    QByteArray track = vlq(0) + QByteArray("\xFF\x51\x03\x07\xA1\x20", 6) + vlq(0) + QByteArray("\xC0\x00", 2);
    quint32 last = 0;
    for (int s = 0; s < kSeconds; ++s) {
        const char key = char(60 + s);
        const quint32 on = quint32(s * kTicksPerSecond), off = on + kTicksPerSecond / 2;
        track += vlq(on - last) + QByteArray("\x90", 1) + key + char(100);
        track += vlq(off - on) + QByteArray("\x80", 1) + key + char(64);
        last = off;
    }
    track += vlq(kSeconds * kTicksPerSecond - last) + QByteArray("\xFF\x2F\x00", 3);
    return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(480, 2) + "MTrk" + be(quint32(track.size()), 4) + track;
}

// Tick and key of every sounding note-on of a MIDI file, in tick order; empty on anything
// unexpected.
std::vector<std::pair<quint64, int>> noteOns(const QByteArray &file)
{
    std::vector<std::pair<quint64, int>> ons;
    const auto at = [&](qsizetype i) { return i < file.size() ? quint8(file.at(i)) : quint8(0); };
    if (file.size() < 14 || !file.startsWith("MThd") || (at(12) << 8 | at(13)) != 480)
        return {};
    qsizetype pos = 14;
    while (pos + 8 <= file.size()) {
        const qsizetype end = pos + 8 + qsizetype(quint32(at(pos + 4)) << 24 | at(pos + 5) << 16 | at(pos + 6) << 8 | at(pos + 7));
        if (end > file.size())
            return {};
        qsizetype i = pos + 8;
        quint64 tick = 0;
        quint8 running = 0;
        while (i < end) {
            quint32 delta = 0;
            do
                delta = delta << 7 | (at(i) & 0x7F);
            while (at(i++) & 0x80 && i < end);
            tick += delta;
            quint8 status = at(i);
            if (status == 0xFF) {
                i += 3 + at(i + 2);   // short metas only here
                continue;
            }
            if (status & 0x80) {
                running = status;
                ++i;
            } else {
                status = running;
            }
            if ((status & 0xF0) == 0x90 && at(i + 1) != 0)
                ons.emplace_back(tick, at(i));
            i += ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
        }
        pos = end;
    }
    std::stable_sort(ons.begin(), ons.end());
    return ons;
}

class CutterMidi : public SaveFixture
{
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        runtimeFolder = root.path() + QStringLiteral("/runtime");
        ASSERT_TRUE(QDir().mkpath(runtimeFolder));
        QFile::setPermissions(runtimeFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString runtimeFolder;
};

} // namespace

TEST_F(CutterMidi, TrimsAMidiFileByTheTimesOfItsRanges)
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

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    env.insert(QStringLiteral("TRIMVALE_MCI_AO"), QStringLiteral("null"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(root.path());
    p.start(QStringLiteral(TRIMVALE_CUT_PATH),
            {QStringLiteral("-q"), QStringLiteral("-o"), target, src, QStringLiteral("2-4"), QStringLiteral("0-1")});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // Keys 62 and 63 (seconds 2 and 3), then key 60 (second 0), a second apart.
    const std::vector<std::pair<quint64, int>> expected = {
        {0, 62}, {quint64(kTicksPerSecond), 63}, {quint64(2 * kTicksPerSecond), 60}};
    EXPECT_EQ(noteOns(bytes(target)), expected);
    EXPECT_EQ(bytes(src), song) << "the source changed";
    EXPECT_TRUE(leftovers(outFolder).isEmpty()) << leftovers(outFolder).join(' ').toStdString();
    const QStringList work = QDir(runtimeFolder + QStringLiteral("/trimvale"))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(work.isEmpty()) << work.join(' ').toStdString();
}
