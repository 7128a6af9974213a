// Tests of the list operations: adding, removing, moving, sorting, reformatting.
#include "lists/ListModel.h"

#include "lists/LineFormat.h"

#include "RecordingPrompter.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Builds each QString from a UTF-8 literal, since entries hold "∥" and the messages are Chinese.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class ListModelTest : public testing::Test
{
protected:
    // Appends each entry to the current target list, in order, without selecting it.
    void fill(const QStringList &entries)
    {
        model.addAtEnd = true;
        for (const QString &e : entries)
            model.addAsUser(e, false);
    }
    // Reads back the target list's entry texts, whatever its display format.
    QStringList entries() const { return model.entryTexts(model.targetList()); }

    ListModel model;
};

} // namespace

TEST_F(ListModelTest, AddingAfterTheSelectionOrAtTheEnd)
{
    model.addAtEnd = false;
    // Adding to an empty list puts the entry at index 0 and selects it.
    model.addAsUser(u("/m/a.mp3"), true);
    EXPECT_EQ(model.box(0).selected, 0);
    model.box(0).selected = -1;
    model.addAsUser(u("/m/b.mp3"), true);  // nothing selected: the top
    EXPECT_EQ(entries(), (QStringList{u("/m/b.mp3"), u("/m/a.mp3")}));
    EXPECT_EQ(model.box(0).selected, 0);
    // With a selection, the new entry goes in just after it and becomes the selection, and the
    // list scrolls so that its top line is 1.
    model.addAsUser(u("/m/c.mp3∥1-2"), true);  // after the selection
    EXPECT_EQ(entries(), (QStringList{u("/m/b.mp3"), u("/m/c.mp3∥1-2"), u("/m/a.mp3")}));
    EXPECT_EQ(model.box(0).selected, 1);
    EXPECT_EQ(model.box(0).topIndex, 1);
    model.addAtEnd = true;
    model.addAsUser(u("/m/d.mp3"), false);
    EXPECT_EQ(entries().last(), u("/m/d.mp3"));
    // Appending at the end selects the new last line: index 3 of 4.
    EXPECT_EQ(model.box(0).selected, 3);
    // An empty entry is ignored, so the list keeps four lines.
    model.addAsUser(QString(), true);
    EXPECT_EQ(entries().size(), 4);
}

TEST_F(ListModelTest, APathThatCannotBeOneLineOfAListFileIsRefusedWithAMessage)
{
    QStringList told;
    model.setRefusalNotice([&](const QString &text) { told << text; });
    fill({u("/m/a.mp3")});
    // Each would split into columns or lines of the list file and come back as other entries.
    for (const QString &bad : {u("/m/a\tb.mp3"), u("/m/c\nd.mp3∥1-2"), u("/m/e\r.mp3")}) {
        SCOPED_TRACE(bad.toStdString());
        told.clear();
        model.addAsUser(bad, true);
        EXPECT_EQ(entries(), QStringList{u("/m/a.mp3")});
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(u("這個檔案的名稱含有定位字元或換行字元"))) << told[0].toStdString();
    }
    // A join list refuses such a path too and stays empty.
    model.mnToList(ListModel::MediaJoinList, u("/m/x\ty.mpg"));
    EXPECT_TRUE(model.box(ListModel::MediaJoinList).lines.isEmpty());
}

TEST_F(ListModelTest, JoinListsKeepPathsOnly)
{
    model.mnToList(ListModel::MediaJoinList, u("/m/a.mpg∥10-20"));
    // Adding to the media-join list switches the work area to 10 and stores the path without
    // marks. It also gives the list a horizontal extent wider than 10.
    EXPECT_EQ(model.workArea(), 10);
    EXPECT_EQ(model.box(ListModel::MediaJoinList).lines, (QStringList{u("/m/a.mpg")}));
    EXPECT_GT(model.box(ListModel::MediaJoinList).extent, 10);
    // Copying it back to a playlist brings no marks.
    model.mnToList(2, model.entryTextOfLine(ListModel::MediaJoinList, 0));
    EXPECT_EQ(model.targetList(), 2);
    EXPECT_EQ(model.entryTexts(2), (QStringList{u("/m/a.mpg")}));
    EXPECT_EQ(model.box(2).lines, (QStringList{u("/m/a.mpg\t無標記")}));
}

TEST_F(ListModelTest, RemoveAndMove)
{
    fill({u("/a"), u("/b"), u("/c")});
    model.box(0).selected = 2;
    // Removing the last line selects the line that is now last.
    model.removeSelected();
    EXPECT_EQ(model.box(0).selected, 1);  // the new last line
    model.box(0).selected = 0;
    model.moveDown();
    EXPECT_EQ(entries(), (QStringList{u("/b"), u("/a")}));
    EXPECT_EQ(model.box(0).selected, 1);
    // Moving the last line down does nothing.
    model.moveDown();  // already last
    EXPECT_EQ(model.box(0).selected, 1);
    model.moveUp();
    EXPECT_EQ(entries(), (QStringList{u("/a"), u("/b")}));
    EXPECT_EQ(model.box(0).selected, 0);
    model.removeSelected();
    EXPECT_EQ(model.box(0).selected, 0);
    model.removeSelected();
    // Removing the only line leaves no selection, which is -1.
    EXPECT_EQ(model.box(0).selected, -1);  // the only line removed
    EXPECT_TRUE(entries().isEmpty());

    fill({u("/a"), u("/b")});
    RecordingPrompter prompter;
    // The first answer cancels, so the list stays; Ok clears it.
    prompter.answers = {Prompter::Answer::Cancel, Prompter::Answer::Ok};
    EXPECT_FALSE(model.removeAll(prompter));
    EXPECT_EQ(entries().size(), 2);
    EXPECT_TRUE(model.removeAll(prompter));
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(prompter.shown.last().text, u("確定要移除這個清單的全部項目？"));
    EXPECT_EQ(prompter.shown.last().title, u("注意事項"));
}

TEST_F(ListModelTest, SortIgnoresCaseAndKeepsTheSelectedIndex)
{
    fill({u("/m/b.mp3"), u("/m/A.mp3"), u("/m/c.mp3"), u("/m/B.mp3"), u("/m/a.mp3")});
    model.box(0).selected = 3;
    // Sorting ignores case and keeps the selected index, not the selected entry. Entries that
    // differ only in case may come in either order, so only lower-cased texts are compared.
    model.sortItems();
    const QStringList sorted = entries();
    EXPECT_EQ(model.box(0).selected, 3);
    ASSERT_EQ(sorted.size(), 5);
    EXPECT_EQ(sorted[0].toLower(), u("/m/a.mp3"));
    EXPECT_EQ(sorted[1].toLower(), u("/m/a.mp3"));
    EXPECT_EQ(sorted[2].toLower(), u("/m/b.mp3"));
    EXPECT_EQ(sorted[3].toLower(), u("/m/b.mp3"));
    EXPECT_EQ(sorted[4], u("/m/c.mp3"));

    // Formats 1 and 2 sort by file name, since the whole display line is compared.
    model.setLineFormat(1);
    model.box(0).lines.clear();
    fill({u("/a/b.mp3"), u("/z/a.mp3")});
    model.sortItems();
    EXPECT_EQ(entries(), (QStringList{u("/z/a.mp3"), u("/a/b.mp3")}));
}

TEST_F(ListModelTest, ReverseAndShuffleKeepTheSelectedIndex)
{
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << u("/m/%1.mp3").arg(i);
    fill(many);
    model.box(0).selected = 4;
    model.reverseItems();
    QStringList reversed(many.rbegin(), many.rend());
    EXPECT_EQ(entries(), reversed);
    // Reversing keeps the selection at index 4, so another entry is now selected.
    EXPECT_EQ(model.box(0).selected, 4);

    // A fixed seed makes the shuffle repeatable. The check is only that the same entries remain
    // and the order differs from the reversed list.
    model.setRandomSeed(7);
    model.shuffleItems();
    const QStringList shuffled = entries();
    EXPECT_EQ(model.box(0).selected, 4);
    EXPECT_EQ(QSet<QString>(shuffled.begin(), shuffled.end()), QSet<QString>(many.begin(), many.end()));
    EXPECT_NE(shuffled, reversed);
}

TEST_F(ListModelTest, FormatChangesRewriteOnlyTheShownPlaylist)
{
    fill({u("/m/a.mpg∥1-2 3-4"), u("/m/b.mpg")});
    model.showPage(1);
    fill({u("/n/c.mpg")});
    model.showPage(0);
    // Only the shown playlist is rewritten, and its formatTag records format 2. Other lists keep
    // their tag until their page is shown.
    model.setLineFormat(2);
    EXPECT_EQ(model.box(0).formatTag, 2);
    EXPECT_EQ(model.box(0).lines[0], u("a.mpg\t標記 1-2 3-4\t/m/"));
    EXPECT_EQ(model.box(0).tabStops.size(), 3);
    // Playlist 2 is still in format 0 until its page is shown, and still reads correctly.
    EXPECT_EQ(model.box(1).formatTag, 0);
    EXPECT_EQ(model.box(1).lines[0], u("/n/c.mpg\t無標記"));
    // entryTexts reads each list by its own formatTag, so the list still in format 0 reads
    // correctly.
    EXPECT_EQ(model.entryTexts(1), (QStringList{u("/n/c.mpg")}));
    model.showPage(1);
    EXPECT_EQ(model.box(1).formatTag, 2);
    EXPECT_EQ(model.box(1).lines[0], u("c.mpg\t無標記\t/n/"));
    model.showPage(0);
    model.setLineFormat(0);
    EXPECT_EQ(model.entryTexts(0), (QStringList{u("/m/a.mpg∥1-2 3-4"), u("/m/b.mpg")}));
    // pathOfLine returns the path without the marks.
    EXPECT_EQ(model.pathOfLine(0, 0), u("/m/a.mpg"));
}
