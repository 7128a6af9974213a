// Tests of the undo history of segment edits: each user action is one step, undo gives back
// everything the segment list showed before it, redo replays it, a new edit drops the redo
// steps, and the history stays bounded.
#include "cut/MarkHistory.h"

#include "FakePlayer.h"
#include "RecordingPrompter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// All the segment list shows: slots with their tooltips, the current mark, the changed flag,
// and every command state and text it leaves for the windows.
QString view(const RangeList &ranges)
{
    QStringList out;
    for (const RangeSegment &s : ranges.segments())
        out << QStringLiteral("%1+%2 %3 %4 %5").arg(s.startPos).arg(s.lengthPos).arg(s.markState,
                                                                                     s.tooltip)
                   .arg(s.visible);
    const MarkControls &c = ranges.controls();
    out << QStringLiteral("cur %1 changed %2").arg(ranges.curMark()).arg(ranges.marksChanged());
    out << QStringLiteral("go %1 clear %2 once %3 loop %4 trim %5 split %6 start %7 end %8 strip %9")
               .arg(c.goMarkList).arg(c.clearAll).arg(c.playOnce).arg(c.playLoop).arg(c.saveTrim)
               .arg(c.saveSplit).arg(int(c.startButton)).arg(int(c.endButton)).arg(c.stripVisible)
        << c.stripTooltip;
    return out.join(QLatin1Char('\n'));
}

// A file of 100 s in 2500 position units (25 per second) on a bar 2500 display units wide.
class MarkHistoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        player.file = QStringLiteral("/media/clip.mpg");
        ranges.setMedia(2500, 100.0f, 2500.0);
        ranges.clearMarks();
    }
    void start(qint32 at)
    {
        player.position = at;
        history.edit([this] { ranges.mbRngStart_Click(); });
    }
    void end(qint32 at)
    {
        player.position = at;
        history.edit([this] { ranges.mbRngEnd_Click(); });
    }
    void markAt(qint32 from, qint32 to)
    {
        start(from);
        end(to);
    }
    RangeList::BoxAction doubleClick(int index, Prompter::Answer answer)
    {
        prompter.answers = {answer};
        return history.edit([&] { return ranges.segmentDoubleClick(index, prompter); });
    }
    void clearAll(Prompter::Answer answer)
    {
        prompter.answers = {answer};
        history.edit([this] { return ranges.mnuRngClear(prompter); });
    }

    FakePlayer player;
    RecordingPrompter prompter;
    RangeList ranges{player};
    MarkHistory history{ranges};
};

} // namespace

TEST_F(MarkHistoryTest, UndoAfterADeletionRestoresTheSegmentAndRedoDeletesItAgain)
{
    markAt(100, 200);
    markAt(300, 400);
    markAt(500, 600);
    const QString three = view(ranges);
    ASSERT_EQ(doubleClick(1, Prompter::Answer::No), RangeList::BoxAction::Deleted);
    const QString two = view(ranges);
    EXPECT_EQ(ranges.marksText(), QStringLiteral("100-200 500-600"));

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(view(ranges), three);
    EXPECT_EQ(ranges.segments()[1].tooltip,
              QStringLiteral("標記區段 2：從 00:12.00 到 00:16.00 ＝ 00:04.00 秒"));
    EXPECT_EQ(ranges.controls().stripTooltip, QStringLiteral("3 個標記的總時間是 00:12.00 秒"));
    EXPECT_TRUE(history.canRedo());

    ASSERT_TRUE(history.redo());
    EXPECT_EQ(view(ranges), two);
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoCount(), 7);   // six marks and the deletion
}

TEST_F(MarkHistoryTest, EachActionIsOneStepThatUndoAndRedoWalk)
{
    const QStringList threeLines{QStringLiteral("　從 00:00:01.00 到 00:00:02.00"),
                                 QStringLiteral("　從 00:00:05.00 到 00:00:09.00"),
                                 QStringLiteral("　從 00:00:03.00 到 00:00:04.00")};
    struct Row
    {
        const char *name;
        std::function<void()> action;
        int steps;   // 0: the action changed nothing
    };
    const QList<Row> rows = {
        {"mark start", [this] { start(700); }, 1},
        {"second start moves the open one", [this] { start(700); start(750); }, 2},
        {"mark end", [this] { start(700); end(800); }, 2},
        {"refused end drops the open one", [this] { start(700); end(700); }, 2},
        {"delete by double-click", [this] { doubleClick(0, Prompter::Answer::No); }, 1},
        {"double-click cancelled", [this] { doubleClick(0, Prompter::Answer::Cancel); }, 0},
        {"clear all", [this] { clearAll(Prompter::Answer::Ok); }, 1},
        {"clear all cancelled", [this] { clearAll(Prompter::Answer::Cancel); }, 0},
        {"mark list lines sent", [&] { history.edit([&] { ranges.applyMark(threeLines); }); }, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        history.clear();
        markAt(100, 200);
        markAt(300, 400);
        const int before = history.undoCount();
        const QString first = view(ranges);
        r.action();
        const QString last = view(ranges);
        ASSERT_EQ(history.undoCount() - before, r.steps);
        if (r.steps == 0) {
            EXPECT_EQ(last, first);
            continue;
        }
        for (int i = 0; i < r.steps; ++i)
            ASSERT_TRUE(history.undo());
        EXPECT_EQ(view(ranges), first);
        for (int i = 0; i < r.steps; ++i)
            ASSERT_TRUE(history.redo());
        EXPECT_EQ(view(ranges), last);
    }
    // The sent lines came back as three segments in one step, in list order.
    EXPECT_EQ(ranges.marksText(), QStringLiteral("25-50 125-225 75-100"));
}

TEST_F(MarkHistoryTest, ANewEditDropsTheRedoStepsAndTheHistoryIsBounded)
{
    markAt(100, 200);
    markAt(300, 400);
    ASSERT_TRUE(history.undo());   // the end of the second
    ASSERT_TRUE(history.undo());   // its start
    EXPECT_EQ(ranges.marksText(), QStringLiteral("100-200"));
    markAt(500, 600);
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.redo());
    EXPECT_EQ(ranges.marksText(), QStringLiteral("100-200 500-600"));

    MarkHistory small(ranges, 3);
    for (qint32 at = 1000; at < 1500; at += 100)
        small.edit([&] { ranges.setMark(at, at + 50); });
    EXPECT_EQ(small.undoCount(), 3);
    while (small.undo()) {
    }
    EXPECT_EQ(ranges.marksText(), QStringLiteral("100-200 500-600 1000-1050 1100-1150"));
}

TEST_F(MarkHistoryTest, RestoringKeepsSegmentsTheBarIsNowTooNarrowFor)
{
    markAt(100, 102);
    markAt(300, 400);
    ranges.setMedia(2500, 100.0f, 500.0);   // two positions are now 0.4 display units wide
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.redo());
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(ranges.marksText(), QStringLiteral("100-102 300-400"));
}
