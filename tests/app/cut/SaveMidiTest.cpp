// Whole trims and splits of a generated MIDI file through trimvale-midicut and
// trimvale-midicat: the notes of the marked regions in marking order, lengths adding up,
// clean folders, the source untouched.
#include "SaveFixture.h"

#include "cut/CutPlanner.h"
#include "cut/SaveExecution.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// 120 bpm at 480 ticks per quarter: 960 ticks a second, the whole file long.
constexpr int kTicksPerSecond = 960;
// Region i (6 s each) plays key kKeys[i] on every whole second, half a second long.
constexpr int kKeys[3] = {60, 64, 67};

// Segments in marking order, out of time order: regions 3, 1, 2.
const double kSegments[3][2] = {{13, 16}, {1, 4}, {7, 10}};
const int kOrder[3] = {2, 0, 1};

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

// A format 1 file: a tempo track and a note track using running status.
QByteArray eighteenSeconds()
{
    QByteArray notes;
    notes += vlq(0) + QByteArray("\xC0\x05", 2);
    quint32 last = 0;
    for (int second = 0; second < 18; ++second) {
        const char key = char(kKeys[second / 6]);
        const quint32 on = quint32(second * kTicksPerSecond), off = on + kTicksPerSecond / 2;
        notes += vlq(on - last) + QByteArray("\x90", 1) + key + char(100);
        notes += vlq(off - on) + key + char(0);   // running status, velocity 0 ends the note
        last = off;
    }
    notes += vlq(18 * kTicksPerSecond - last) + QByteArray("\xFF\x2F\x00", 3);
    const QByteArray tempo = vlq(0) + QByteArray("\xFF\x51\x03\x07\xA1\x20", 6) + vlq(18 * kTicksPerSecond)
                             + QByteArray("\xFF\x2F\x00", 3);
    return "MThd" + be(6, 4) + be(1, 2) + be(2, 2) + be(480, 2) + "MTrk" + be(quint32(tempo.size()), 4)
           + tempo + "MTrk" + be(quint32(notes.size()), 4) + notes;
}

struct Heard
{
    bool ok = false;
    int division = 0;
    bool steadyTempo = true;                  // every tempo event says 120 bpm
    std::vector<std::pair<quint64, int>> ons;   // tick and key of every note-on, in tick order
    quint64 length = 0;                        // the latest End of Track
};

// Reads a MIDI file just far enough to hear its notes; ok stays false on anything unexpected.
Heard listen(const QByteArray &file)
{
    Heard h;
    const auto at = [&](qsizetype i) { return i < file.size() ? quint8(file.at(i)) : quint8(0); };
    if (file.size() < 14 || !file.startsWith("MThd"))
        return h;
    h.division = at(12) << 8 | at(13);
    qsizetype pos = 14;
    while (pos + 8 <= file.size()) {
        const qsizetype end = pos + 8 + qsizetype(quint32(at(pos + 4)) << 24 | at(pos + 5) << 16 | at(pos + 6) << 8 | at(pos + 7));
        if (end > file.size())
            return h;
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
                const quint8 type = at(i + 1), len = at(i + 2);   // short metas only here
                if (type == 0x51)
                    h.steadyTempo = h.steadyTempo && file.mid(i + 3, 3) == QByteArray("\x07\xA1\x20", 3);
                if (type == 0x2F)
                    h.length = std::max(h.length, tick);
                i += 3 + len;
                continue;
            }
            if (status & 0x80) {
                running = status;
                ++i;
            } else {
                status = running;
            }
            if ((status & 0xF0) == 0x90 && at(i + 1) != 0)
                h.ons.emplace_back(tick, at(i));
            i += ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
        }
        pos = end;
    }
    std::stable_sort(h.ons.begin(), h.ons.end());
    h.ok = true;
    return h;
}

// The notes one cut region of three seconds holds, starting at `offset` seconds of the result.
std::vector<std::pair<quint64, int>> regionNotes(int region, int offset)
{
    std::vector<std::pair<quint64, int>> notes;
    for (int s = 0; s < 3; ++s)
        notes.emplace_back(quint64((offset + s) * kTicksPerSecond), kKeys[region]);
    return notes;
}

class SaveMidiTest : public SaveFixture
{
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        source = mediaFolder + QStringLiteral("源 \"a\" $x.mid");
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(eighteenSeconds());
        f.close();
        // The player reports the length; nothing here measures MIDI files.
        player.file = source;
        ranges.setMedia(18000, 18.0f, 18000);
        ranges.clearMarks();
        for (const auto &s : kSegments)
            mark(s[0], s[1]);
        sourceBytes = bytes(source);
    }
    void TearDown() override
    {
        EXPECT_EQ(bytes(source), sourceBytes) << "the source changed";
        EXPECT_TRUE(leftovers(outFolder).isEmpty()) << leftovers(outFolder).join(' ').toStdString();
        EXPECT_TRUE(toolsLeft().isEmpty()) << toolsLeft().join(' ').toStdString();
        EXPECT_EQ(prompter.busyShows, prompter.busyCloses);
    }

    QByteArray sourceBytes;
};

} // namespace

TEST_F(SaveMidiTest, TrimOfThreeSegmentsKeepsMarkingOrder)
{
    const QString target = outFolder + QStringLiteral("三 段.mid");
    ASSERT_EQ(trim(target), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    const Heard h = listen(bytes(target));
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.division, 480);
    EXPECT_TRUE(h.steadyTempo);
    EXPECT_EQ(h.length, quint64(9 * kTicksPerSecond));
    std::vector<std::pair<quint64, int>> expected;
    for (int i = 0; i < 3; ++i)
        for (const auto &note : regionNotes(kOrder[i], 3 * i))
            expected.push_back(note);
    EXPECT_EQ(h.ons, expected);
    EXPECT_EQ(prompter.busyTexts.last(), SaveExecution::busyText(QStringLiteral("裁剪"), 4, 4));
}

TEST_F(SaveMidiTest, SplitOfThreeSegments)
{
    ASSERT_EQ(split(outFolder), SaveJob::Outcome::Done) << prompter.texts().join('\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        const QString result = outFolder + CutPlanner::resultName(i, QStringLiteral("mid"));
        const Heard h = listen(bytes(result));
        ASSERT_TRUE(h.ok) << result.toStdString();
        EXPECT_EQ(h.length, quint64(3 * kTicksPerSecond));
        EXPECT_EQ(h.ons, regionNotes(kOrder[i], 0)) << result.toStdString();
    }
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files).size(), 3);
}
