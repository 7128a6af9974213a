// Whole trims and splits of a generated MIDI file through trimvale-midicut and
// trimvale-midicat: the notes of the marked regions in marking order, lengths adding up,
// clean folders, the source untouched.
#include "SaveFixture.h"
#include "midi_writer.h"

#include "cut/CutPlanner.h"
#include "cut/SaveExecution.h"

#include <QDir>
#include <QFile>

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

// A format 1 file: a tempo track and a note track using running status (a note ends with a
// note-on of velocity 0).
QByteArray eighteenSeconds()
{
    using namespace testsupport::midi;
    std::vector<Raw> notes = {program(0, 0, 5)};
    for (int second = 0; second < 18; ++second) {
        const int key = kKeys[second / 6];
        const auto at = std::uint32_t(second * kTicksPerSecond);
        notes.push_back(on(at, 0, key));
        notes.push_back(on(at + kTicksPerSecond / 2, 0, key, 0));
    }
    const std::uint32_t end = 18 * kTicksPerSecond;
    return QByteArray::fromStdString(midiFile(1, 480, {track({tempo(0, 500000)}, end), track(notes, end)}));
}

using testsupport::midi::Heard;

Heard listen(const QByteArray &file)
{
    return testsupport::midi::listen(file.toStdString());
}

// The notes one cut region of three seconds holds, starting at `offset` seconds of the result.
std::vector<std::pair<std::uint64_t, int>> regionNotes(int region, int offset)
{
    std::vector<std::pair<std::uint64_t, int>> notes;
    for (int s = 0; s < 3; ++s)
        notes.emplace_back(std::uint64_t((offset + s) * kTicksPerSecond), kKeys[region]);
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
        keepSource();
    }
    void TearDown() override { expectJobEndedCleanly(outFolder); }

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
    EXPECT_EQ(h.length, std::uint64_t(9 * kTicksPerSecond));
    std::vector<std::pair<std::uint64_t, int>> expected;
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
        EXPECT_EQ(h.length, std::uint64_t(3 * kTicksPerSecond));
        EXPECT_EQ(h.ons, regionNotes(kOrder[i], 0)) << result.toStdString();
    }
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files).size(), 3);
}
