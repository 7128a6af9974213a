// Tests of the segment list: marking rules, deletion, enabled commands, texts, the mark list.
#include "cut/RangeList.h"

#include "FakePlayer.h"
#include "RecordingPrompter.h"

#include <gtest/gtest.h>

namespace {

// A file of 100 s in 2500 position units (25 per second) on a bar 2500 display units wide.
class RangeListTest : public testing::Test
{
protected:
    // Sets the player's file before clearMarks, because clearMarks sets the start button from it:
    // with no file the button is Unusable (see ClearMarksResetsEverything). Clearing after
    // setMedia means each test starts with an empty list on this scale.
    void SetUp() override
    {
        player.file = QStringLiteral("/media/clip.mpg");
        ranges.setMedia(2500, 100.0f, 2500.0);
        ranges.clearMarks();
    }
    // The two handlers read the position from the fake player, so the position is set before each
    // click. An end that is rejected (zero width, or before the start) leaves the list as it was
    // before this start.
    void markAt(qint32 start, qint32 end)
    {
        player.position = start;
        ranges.mbRngStart_Click();
        player.position = end;
        ranges.mbRngEnd_Click();
    }
    // Turns each closed segment into a (start, start + length) pair, in list order. An open
    // segment is skipped, and so is the single empty entry that clearMarks leaves behind.
    QList<std::pair<qint32, qint32>> spans() const
    {
        QList<std::pair<qint32, qint32>> out;
        for (const RangeSegment &s : ranges.segments())
            if (s.isClosed())
                out.append({s.startPos, s.startPos + s.lengthPos});
        return out;
    }

    // Declared before ranges, so it is built first: members are constructed in declaration order,
    // and RangeList takes a reference to it.
    FakePlayer player;
    RangeList ranges{player};
};

using Spans = QList<std::pair<qint32, qint32>>;

} // namespace

// With a segment open, a second start click moves its start instead of opening another. At 25
// units a second, 200 is 8 s and 300 is 12 s, so the segment is 4 s long.
TEST_F(RangeListTest, SecondStartMovesTheOpenSegment)
{
    player.position = 100;
    ranges.mbRngStart_Click();
    EXPECT_TRUE(ranges.checkDealRng());  // an open segment
    player.position = 200;
    ranges.mbRngStart_Click();
    player.position = 300;
    ranges.mbRngEnd_Click();
    // A single span at index 0 shows that the first start (100) was replaced, not kept as a
    // segment of its own.
    EXPECT_EQ(spans(), (Spans{{200, 300}}));
    EXPECT_EQ(ranges.lastIndex(), 0);
    EXPECT_EQ(ranges.segments()[0].tooltip,
              QStringLiteral("標記區段 1：從 00:08.00 到 00:12.00 ＝ 00:04.00 秒"));
    EXPECT_EQ(ranges.controls().stripTooltip, QStringLiteral("1 個標記的總時間是 00:04.00 秒"));
    EXPECT_TRUE(ranges.marksChanged());
}

// Every rejected end puts back the state from before its start click. After 500–600, the two bad
// marks leave one segment, and split stays off because it needs two.
TEST_F(RangeListTest, RejectedEndsRestoreThePreviousState)
{
    markAt(100, 100);  // zero width
    EXPECT_FALSE(ranges.hasSegments());
    EXPECT_FALSE(ranges.controls().stripVisible);
    EXPECT_FALSE(ranges.checkDealRng());

    markAt(500, 600);
    markAt(900, 800);  // end before start
    markAt(1000, 1000);
    EXPECT_EQ(spans(), (Spans{{500, 600}}));
    EXPECT_EQ(ranges.lastIndex(), 0);
    EXPECT_EQ(ranges.curMark(), 0);
    EXPECT_FALSE(ranges.controls().saveSplit);

    // Narrower than half a display unit: on a 500-unit bar one position is 0.2 units wide.
    ranges.setMedia(2500, 100.0f, 500.0);
    ranges.clearMarks();
    // On the 500-unit bar, 2 positions are 0.4 display units, under half a unit, so the mark is
    // rejected. 3 positions are 0.6 units, which is enough.
    markAt(100, 102);
    EXPECT_FALSE(ranges.hasSegments());
    markAt(100, 103);
    EXPECT_EQ(spans(), (Spans{{100, 103}}));
}

// Position 0 counts as the file's end only while the player is playing. The span then closes at
// 2500, the full length.
TEST_F(RangeListTest, EndAtZeroWhilePlayingClosesAtTheFileEnd)
{
    player.position = 2000;
    ranges.mbRngStart_Click();
    player.position = 0;  // the player reports 0 after running to the end
    player.playing = true;
    ranges.mbRngEnd_Click();
    EXPECT_EQ(spans(), (Spans{{2000, 2500}}));

    player.playing = false;
    markAt(2100, 0);  // stopped at 0: an end before the start
    EXPECT_EQ(spans(), (Spans{{2000, 2500}}));
    // Zero width at the start of the file is still zero width, so it is rejected.
    markAt(0, 0);
    EXPECT_EQ(spans(), (Spans{{2000, 2500}}));
}

// Segments stay in the order they were marked and are not sorted. At 25 units a second, 1000–1100
// is 40–44 s and 100–200 is 4–8 s.
TEST_F(RangeListTest, ReverseOrderIsKept)
{
    markAt(1000, 1100);
    markAt(100, 200);
    EXPECT_EQ(spans(), (Spans{{1000, 1100}, {100, 200}}));
    EXPECT_EQ(ranges.marksText(), QStringLiteral("1000-1100 100-200"));
    EXPECT_EQ(ranges.markListLines(),
              (QStringList{QStringLiteral("　從 00:00:40.00 到 00:00:44.00"),
                           QStringLiteral("　從 00:00:04.00 到 00:00:08.00")}));
}

// After deleting index 1, the old third segment becomes number 2 in its tooltip: 500/25 = 20 s to
// 750/25 = 30 s, which is 10 s.
TEST_F(RangeListTest, DeletionRenumbers)
{
    markAt(100, 200);
    markAt(300, 400);
    markAt(500, 750);
    ranges.deleteMark(1);
    EXPECT_EQ(spans(), (Spans{{100, 200}, {500, 750}}));
    EXPECT_EQ(ranges.curMark(), 1);
    EXPECT_EQ(ranges.segments()[1].tooltip,
              QStringLiteral("標記區段 2：從 00:20.00 到 00:30.00 ＝ 00:10.00 秒"));
    EXPECT_EQ(ranges.controls().endButton, ButtonState::Unusable);
    // Down to one segment: trim stays on, split goes off.
    ranges.deleteMark(1);
    EXPECT_FALSE(ranges.controls().saveSplit);
    EXPECT_TRUE(ranges.controls().saveTrim);
    ranges.deleteMark(0);  // the only segment: the list is cleared
    EXPECT_FALSE(ranges.hasSegments());
    EXPECT_FALSE(ranges.controls().saveTrim);
    EXPECT_FALSE(ranges.controls().saveSplit);
    EXPECT_FALSE(ranges.controls().clearAll);
    EXPECT_FALSE(ranges.marksChanged());
}

TEST_F(RangeListTest, SaveCommandsFollowSegmentCountAndFileKind)
{
    markAt(100, 200);
    EXPECT_TRUE(ranges.controls().saveTrim);
    EXPECT_FALSE(ranges.controls().saveSplit);
    EXPECT_TRUE(ranges.controls().playOnce && ranges.controls().clearAll);
    markAt(300, 400);
    EXPECT_TRUE(ranges.controls().saveSplit);

    for (const char *file : {"/media/song.m4a", "mms://host/live.asf"}) {
        player.file = QString::fromUtf8(file);
        ranges.clearMarks();
        markAt(100, 200);
        markAt(300, 400);
        EXPECT_EQ(ranges.lastIndex(), 1) << file;
        EXPECT_FALSE(ranges.controls().saveTrim) << file;
        EXPECT_FALSE(ranges.controls().saveSplit) << file;
    }
}

// The total is summed over the segments: (100 + 50) / 25 = 6 s.
TEST_F(RangeListTest, ClearMarksResetsEverything)
{
    markAt(100, 200);
    markAt(300, 350);
    EXPECT_EQ(ranges.controls().stripTooltip, QStringLiteral("2 個標記的總時間是 00:06.00 秒"));
    const int cancels = player.rangeCancels;
    ranges.clearMarks();
    // clearMarks cancels the player's range once and leaves one entry with an empty markState,
    // which is not counted as a segment.
    EXPECT_EQ(player.rangeCancels, cancels + 1);
    EXPECT_EQ(ranges.segments().size(), 1);
    EXPECT_TRUE(ranges.segments()[0].markState.isEmpty());
    EXPECT_FALSE(ranges.checkDealRng());
    EXPECT_EQ(ranges.controls().startButton, ButtonState::Up);
    EXPECT_TRUE(ranges.controls().goMarkList);
    player.file.clear();
    ranges.clearMarks();
    EXPECT_EQ(ranges.controls().startButton, ButtonState::Unusable);
    ranges.mbRngStart_Click();  // no file: nothing is marked
    EXPECT_FALSE(ranges.hasSegments());
}

// The segment 10–2490 is 0.4–99.6 s. The −1 s and +1 s adjustments are clamped to the file's 0–100
// s. The length, 2480/25 = 99.2 s, is taken before any adjustment.
TEST_F(RangeListTest, RsFormatAdjustsAndClamps)
{
    markAt(10, 2490);
    const RangeList::RangeTexts t = ranges.rsFormat(0, 3, -1.0f, 1.0f);
    EXPECT_EQ(t.startText, QStringLiteral("00:00:00.00"));  // 0.4 - 1 is clamped to 0
    EXPECT_EQ(t.endText, QStringLiteral("00:01:40.00"));    // 99.6 + 1 is clamped to 100
    EXPECT_EQ(t.lengthText, QStringLiteral("00:01:39.20")); // never adjusted
    EXPECT_FLOAT_EQ(t.endSec, 100.0f);
    // With no seconds per frame there is nothing to convert, so the texts come back empty.
    ranges.setSecPerFrame(0.0f);
    EXPECT_TRUE(ranges.rsFormat(0, 3, 0, 0).startText.isEmpty());
}

// A line must read full-width space, 從, a start, 到, an end. At 25 per second, 1 s gives 25 and 3 s
// gives 75. A dash instead of 到, a non-digit field, an empty line or a line without 從 each give −1
// for both ends.
TEST_F(RangeListTest, MarkListLinesReadBack)
{
    const struct
    {
        const char *line;
        qint32 start, end;
    } cases[] = {
        {"　從 00:00:01.00 到 00:00:03.00", 25, 75},
        {"　從 00:00:01.00 - 00:00:03.00", -1, -1},
        {"　從 ab:00:01.00 到 00:00:03.00", -1, -1},
        {"", -1, -1},
        {"到 00:01", -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const RangeList::StartEnd se = ranges.getStartEnd(QString::fromUtf8(c.line));
        EXPECT_EQ(se.start, c.start);
        EXPECT_EQ(se.end, c.end);
    }
    EXPECT_EQ(ranges.getStartEnd(QStringLiteral("　從 00:00:01.00 到 00:00:03.00")).endText,
              QStringLiteral("00:00:03.00"));

    ranges.setSecPerFrame(0.5f);  // halves round to the even neighbour
    // 1.25 / 0.5 = 2.5 rounds to 2, and 1.75 / 0.5 = 3.5 rounds to 4.
    EXPECT_EQ(ranges.getStartEnd(QStringLiteral("　從 00:00:01.25 到 00:00:01.75")).start, 2);
    EXPECT_EQ(ranges.getStartEnd(QStringLiteral("　從 00:00:01.25 到 00:00:01.75")).end, 4);
    // Restores 25 per second so the marks below match the fixture's scale.
    ranges.setSecPerFrame(0.04f);

    markAt(1000, 1100);
    markAt(100, 200);
    const QStringList lines = ranges.markListLines();
    const int stops = player.stops;
    // The extra zero-width line is dropped. The result equals the two marks that were already
    // there, not four, so applying replaces the list instead of adding to it. The player is
    // stopped once.
    ranges.applyMark(lines + QStringList{QStringLiteral("　從 00:00:05.00 到 00:00:05.00")});
    EXPECT_EQ(player.stops, stops + 1);
    EXPECT_EQ(spans(), (Spans{{1000, 1100}, {100, 200}}));
    EXPECT_TRUE(ranges.controls().saveSplit);

    // With zero seconds per frame, a line that parsed before now gives −1.
    ranges.setSecPerFrame(0.0f);
    EXPECT_EQ(ranges.getStartEnd(lines[0]).start, -1);
}

// The three answers are used in turn. Cancel changes nothing, No deletes the segment, and Yes asks
// to play it and makes it the current play segment. The tooltip's 4–8 s is 100/25 to 200/25.
TEST_F(RangeListTest, ClearMenuAndDoubleClickAsk)
{
    RecordingPrompter prompter;
    markAt(100, 200);
    markAt(300, 400);
    markAt(500, 600);

    prompter.answers = {Prompter::Answer::Cancel, Prompter::Answer::No, Prompter::Answer::Yes};
    EXPECT_EQ(ranges.segmentDoubleClick(0, prompter), RangeList::BoxAction::None);
    EXPECT_EQ(ranges.lastIndex(), 2);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("注意事項"));
    EXPECT_EQ(prompter.shown[0].text,
              QStringLiteral("標記區段 1：從 00:04.00 到 00:08.00 ＝ 00:04.00 秒\r\n\r\n"
                             "是否要播放或刪除這個標記區段？\r\n\r\n\r\n"
                             "按「是」則播放這個標記區段\r\n按「否」則刪除這個標記區段"));
    EXPECT_EQ(ranges.segmentDoubleClick(0, prompter), RangeList::BoxAction::Deleted);
    EXPECT_EQ(spans(), (Spans{{300, 400}, {500, 600}}));
    EXPECT_EQ(ranges.segmentDoubleClick(1, prompter), RangeList::BoxAction::Play);
    EXPECT_EQ(ranges.currentPlaySegment(), 1);

    prompter.answers = {Prompter::Answer::Cancel, Prompter::Answer::Ok};
    // Cancel keeps every segment. Only Ok clears them.
    EXPECT_FALSE(ranges.mnuRngClear(prompter));
    EXPECT_EQ(ranges.lastIndex(), 1);
    EXPECT_TRUE(ranges.mnuRngClear(prompter));
    EXPECT_FALSE(ranges.hasSegments());
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("確定要清除所有的標記？"));
}

// The defaults follow from the fixture: 100 s / 2500 = 0.04 s per unit, and a 2500-wide bar / 2500
// units = 1. With 4000 units over 160 s the step is still 0.04, and 1000/4000 gives 0.25.
TEST_F(RangeListTest, MediaScales)
{
    EXPECT_FLOAT_EQ(ranges.secPerFrame(), 0.04f);
    EXPECT_FLOAT_EQ(ranges.unitWidth(), 1.0f);
    ranges.setMedia(4000, 160.0f, 1000.0);
    EXPECT_FLOAT_EQ(ranges.secPerFrame(), 0.04f);
    EXPECT_FLOAT_EQ(ranges.unitWidth(), 0.25f);
    // With a single unit, both values read 1.
    ranges.setMedia(1, 5.0f, 300.0);  // one unit or fewer
    EXPECT_FLOAT_EQ(ranges.secPerFrame(), 1.0f);
    EXPECT_FLOAT_EQ(ranges.unitWidth(), 1.0f);
}
