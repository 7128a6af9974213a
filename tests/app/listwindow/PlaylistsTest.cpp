// The four playlists and the two join lists: adding (the current file, dialogs, list files,
// drops), line formats, List.ini, sorting, removing, moving, .plt saving and the size hint.
#include "ListBoxView.h"
#include "ListWindowKit.h"

#include "core/TextFile.h"
#include "cut/RangeList.h"
#include "lists/ListIniFile.h"
#include "widgets/LumoButton.h"

#include <QAction>
#include <QMimeData>
#include <QUrl>

using Answer = Prompter::Answer;

namespace {

// Reads the text of every row in a list view, in row order, so tests can compare what the window
// shows with what the model stores.
QStringList viewLines(const ListBoxView *view)
{
    QStringList lines;
    for (int i = 0; i < view->count(); ++i)
        lines << view->item(i)->text();
    return lines;
}

} // namespace

// Builds on ListWindowTest so that each test can start from a playing file that carries two known
// frame ranges.
class CurrentFile : public ListWindowTest
{
protected:
    // Opens a media file in the player, marked twice.
    void openMarked(const QString &path)
    {
        // The marks reach frame 90, so the file must have more than 100 frames. Pausing stops
        // playback from moving on while the marks are set.
        pc.newPlay(path, QString());
        ASSERT_TRUE(player.isSuccess());
        pc.pause();
        ASSERT_GT(pc.fileFrames(), 100);
        pc.ranges().setMark(10, 50);
        pc.ranges().setMark(60, 90);
        // marksText joins the two ranges with one space, and the expected entry texts below reuse
        // that form after the ∥ separator.
        ASSERT_EQ(pc.ranges().marksText(), QStringLiteral("10-50 60-90"));
    }
};

TEST_F(CurrentFile, MarksAreAttachedOnYesLeftOffOnNoAndNothingIsAddedOnCancel)
{
    const QString wav = listkit::media(testmedia::Kind::Wav);
    openMarked(wav);
    // After a blank line, the question lists each marked range on its own line.
    const QString question = QStringLiteral("你選擇把目前的檔案加入到指定清單\r\n是否要附加標記，被標記的影格如下：\r\n\r\n10-50\r\n60-90");
    struct Row
    {
        Answer answer;
        bool attachOption;
        int questions;
        QString added;   // empty: nothing added
    };
    // The rows cover four outcomes. Yes attaches the marks after ∥. No adds the bare path. Cancel
    // adds nothing. With the attach option on, no question is shown and the marks are attached, so
    // the queued Cancel is never read.
    const QList<Row> rows = {
        {Answer::Yes, false, 1, wav + QStringLiteral("∥10-50 60-90")},
        {Answer::No, false, 1, wav},
        {Answer::Cancel, false, 1, QString()},
        {Answer::Cancel, true, 0, wav + QStringLiteral("∥10-50 60-90")},
    };
    for (const Row &r : rows) {
        // The list, its selection and the prompt record are reset on every row, so counts and
        // entries do not carry over from the row before.
        model.box(1).lines.clear();
        model.box(1).selected = -1;
        prompter.shown.clear();
        prompter.answers = {r.answer};
        model.attachMarks = r.attachOption;
        // Another page is shown first. A work area of 1 afterwards then proves that adding
        // switched to the list's page, and 10 proves that a cancelled add changed nothing.
        win->changeToTab(1, 0, false);
        win->addCurrentFileTo(1);
        ASSERT_EQ(prompter.shown.size(), r.questions);
        if (r.questions) {
            EXPECT_EQ(prompter.shown[0].text, question);
            EXPECT_EQ(prompter.shown[0].title, QStringLiteral("注意事項"));
            EXPECT_EQ(prompter.shown[0].buttons, Prompter::Buttons::YesNoCancel);
        }
        if (r.added.isEmpty()) {
            EXPECT_EQ(win->workArea(), 10);   // nothing added, nothing shown
            EXPECT_TRUE(entries(1).isEmpty());
            continue;
        }
        EXPECT_EQ(win->workArea(), 1);   // the list's page is shown
        EXPECT_EQ(entries(1), QStringList{r.added});
        // The view shows the model's stored line, not the entry text.
        EXPECT_EQ(viewLines(win->listView(1)), QStringList{model.box(1).lines.first()});
    }
}

TEST_F(CurrentFile, TheAddAtEndOptionDecidesTopOrEnd)
{
    const QString wav = listkit::media(testmedia::Kind::Wav);
    pc.newPlay(wav, QString());
    ASSERT_TRUE(player.isSuccess());
    bool mirrored = true;
    host.setAddAtEndHandler([&](bool on) { mirrored = on; });
    struct Row
    {
        bool atEnd;
        int selectedBefore;
        int expectedIndex;
    };
    // Traced rows: with the option off and no selection, the file goes to the top (index 0). With
    // the option off and row 0 selected, it goes just below the selection (index 1). With the
    // option on, it goes to the end (index 2) whatever the selection. In every row the new entry
    // becomes the selection.
    const QList<Row> rows = {{false, -1, 0}, {false, 0, 1}, {true, 0, 2}, {true, -1, 2}};
    for (const Row &r : rows) {
        model.box(0).lines = QStringList{QStringLiteral("/m/a.wav\t無標記"), QStringLiteral("/m/b.wav\t無標記")};
        model.box(0).selected = r.selectedBefore;
        // The menu action toggles when triggered, so it is triggered only when the model's value
        // differs from the row's.
        if (model.addAtEnd != r.atEnd)
            win->mnuToListEnd->trigger();
        EXPECT_EQ(win->mnuToListEnd->isChecked(), r.atEnd);
        // The host handler must get the same value the menu shows.
        EXPECT_EQ(mirrored, r.atEnd);
        win->addCurrentFileTo(0);
        ASSERT_EQ(entries(0).size(), 3);
        EXPECT_EQ(entries(0).at(r.expectedIndex), wav) << r.atEnd << r.selectedBefore;
        EXPECT_EQ(model.box(0).selected, r.expectedIndex);
        EXPECT_EQ(win->listView(0)->currentRow(), r.expectedIndex);
    }
    EXPECT_TRUE(prompter.shown.isEmpty());   // a file without marks asks nothing
}

TEST_F(CurrentFile, AJoinListTakesThePathAloneAndGivesNoMarksBack)
{
    const QString wav = listkit::media(testmedia::Kind::Wav);
    openMarked(wav);
    // A join list takes the path alone, asks nothing even though marks exist, and leaves the shown
    // page at 10.
    win->addCurrentFileTo(4);
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_EQ(win->workArea(), 10);
    EXPECT_EQ(model.box(4).lines, QStringList{wav});
    // Copying the join list entry to the third playlist shows that playlist's page, and the entry
    // carries no marks.
    win->mnuAddToItem[2]->trigger();   // copy to "播放清單三"
    EXPECT_EQ(win->workArea(), 2);
    EXPECT_EQ(entries(2), QStringList{wav});
}

TEST_F(CurrentFile, APathHoldingTheSeparatorKeepsItAndPlaysBackWithItsMarks)
{
    // The file name itself holds ∥. The entry must keep the whole name, and pathOfLine must still
    // return it without the attached marks.
    const QString odd = file(QStringLiteral("片∥段.wav"));
    ASSERT_TRUE(QFile::copy(listkit::media(testmedia::Kind::Wav), odd));
    openMarked(odd);
    prompter.answers = {Answer::Yes};
    win->addCurrentFileTo(0);
    ASSERT_EQ(entries(0), QStringList{odd + QStringLiteral("∥10-50 60-90")});
    EXPECT_EQ(model.pathOfLine(0, 0), odd);

    // The player's marks are cleared first, so marks present after playback can only come from the
    // list entry.
    pc.ranges().clearMarks();
    win->mbPlay_Click();
    EXPECT_EQ(player.FileName(), odd);
    EXPECT_EQ(pc.ranges().marksText(), QStringLiteral("10-50 60-90"));
    EXPECT_EQ(pc.listState(), ListState::FromList);
}

// Format 0 shows the full path and then the marks. Format 1 shows name, folder, marks. Format 2
// shows name, marks, folder. The three-column formats set three tab stops and format 0 sets two.
// Entry texts stay the same in every format.
TEST_F(ListWindowTest, LineFormatsRoundTripAndShowTheirColumns)
{
    const QStringList original = {QStringLiteral("/v/a.mpg∥120-480 900-1300"), QStringLiteral("/v/sub/b.mp3")};
    for (const QString &e : original)
        model.addAsUser(e, true);
    win->changeToTab(0, 0, false);
    win->mnuLineFmt[2]->trigger();
    EXPECT_EQ(viewLines(win->listView(0)),
              (QStringList{QStringLiteral("a.mpg\t標記 120-480 900-1300\t/v/"),
                           QStringLiteral("b.mp3\t無標記\t/v/sub/")}));
    EXPECT_EQ(win->listView(0)->tabStops().size(), 3);
    EXPECT_TRUE(win->mnuLineFmt[2]->isChecked());
    EXPECT_EQ(entries(0), original);
    win->mnuLineFmt[1]->trigger();
    EXPECT_EQ(viewLines(win->listView(0)).first(), QStringLiteral("a.mpg\t/v/\t標記 120-480 900-1300"));
    win->mnuLineFmt[0]->trigger();
    EXPECT_EQ(viewLines(win->listView(0)),
              (QStringList{QStringLiteral("/v/a.mpg\t標記 120-480 900-1300"), QStringLiteral("/v/sub/b.mp3\t無標記")}));
    EXPECT_EQ(entries(0), original);
    EXPECT_EQ(win->listView(0)->tabStops().size(), 2);
}

TEST_F(ListWindowTest, ListIniSavedAndLoadedInAnotherFormatGivesTheSameEntriesAndSelections)
{
    const QList<QStringList> lists = {
        {QStringLiteral("/a/1.mp3∥1-2"), QStringLiteral("/a/2.mp3")},
        {QStringLiteral("/b/1.wav")},
        {QStringLiteral("/c/1.ogg"), QStringLiteral("/c/2.ogg∥5-9 12-20"), QStringLiteral("/c/3.ogg")},
        {}};
    const QList<int> selections = {-1, 0, 1, -1};
    // Each playlist gets its own entries and selection. Playlist 3 is empty and has no selection.
    for (int i = 0; i < 4; ++i) {
        win->changeToTab(0, i, false);
        for (const QString &e : lists[i])
            model.addAsUser(e, true);
        win->select(selections[i]);
    }
    // The third playlist is the one shown when saving, so a window made from the loaded file opens
    // on work area 2.
    win->changeToTab(0, 2, false);
    const QString ini = file(QStringLiteral("List.ini"));
    ASSERT_TRUE(ListIniFile::write(ini, model));

    ListModel loaded;
    // Loading with format 1 shows that List.ini holds entries independently of the display format.
    loaded.setLineFormatValue(1);
    ASSERT_TRUE(ListIniFile::read(ini, loaded));
    frmList second(loaded, host, prompter);
    EXPECT_EQ(second.workArea(), 2);   // the last shown playlist comes back
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(loaded.entryTexts(i), lists[i]) << i;
        EXPECT_EQ(loaded.box(i).selected, selections[i]) << i;
        EXPECT_EQ(second.listView(i)->currentRow(), selections[i]) << i;
    }
    EXPECT_EQ(viewLines(second.listView(2)).at(1), QStringLiteral("2.ogg\t/c/\t標記 5-9 12-20"));

    // Another format now: only the shown list is rewritten; the file still holds entry texts.
    second.mnuLineFmt_Click(2);
    EXPECT_EQ(loaded.box(2).formatTag, 2);
    EXPECT_EQ(loaded.box(0).formatTag, 1);
    QStringList saved;
    ASSERT_TRUE(ListIniFile::write(ini, loaded));
    ASSERT_TRUE(TextFile::readLines(ini, saved));
    EXPECT_EQ(saved, ListIniFile::lines(model));
    second.changeToTab(0, 0, false);
    EXPECT_EQ(loaded.box(0).formatTag, 2);
    EXPECT_EQ(viewLines(second.listView(0)).first(), QStringLiteral("1.mp3\t標記 1-2\t/a/"));
}

TEST_F(ListWindowTest, SortingKeepsNamesThatDifferOnlyInCaseTogether)
{
    for (const char *name : {"/m/b.mp3", "/m/C.mp3", "/m/B.mp3", "/m/a.mp3", "/m/c.mp3"})
        model.addAsUser(QString::fromLatin1(name), true);
    win->changeToTab(0, 0, false);
    // Only lowercase forms are compared, because the test does not fix the order among names that
    // differ only in case.
    win->mbSortItem_Click();
    const QStringList sorted = entries(0);
    ASSERT_EQ(sorted.size(), 5);
    EXPECT_EQ(sorted[0], QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(sorted[1].toLower(), QStringLiteral("/m/b.mp3"));
    EXPECT_EQ(sorted[2].toLower(), QStringLiteral("/m/b.mp3"));
    EXPECT_EQ(sorted[3].toLower(), QStringLiteral("/m/c.mp3"));
    EXPECT_EQ(sorted[4].toLower(), QStringLiteral("/m/c.mp3"));
    EXPECT_EQ(viewLines(win->listView(0)).size(), 5);
}

TEST_F(ListWindowTest, RemovingSelectsTheSameIndexOrTheNewLastLine)
{
    struct Row
    {
        int count, selected;
        int expectedCount, expectedSelection;
    };
    // Traced rows: 3 lines with the last selected gives 2 lines, with the new last row 1 selected.
    // 1 line selected gives an empty list with no selection. 3 lines with row 0 selected gives 2
    // lines, with row 0 still selected. No selection removes nothing. The delete button is usable
    // only while a row is selected.
    const QList<Row> rows = {{3, 2, 2, 1}, {1, 0, 0, -1}, {3, 0, 2, 0}, {2, -1, 2, -1}};
    for (const Row &r : rows) {
        model.box(0).lines.clear();
        for (int i = 0; i < r.count; ++i)
            model.box(0).lines << QStringLiteral("/r/%1.mp3\t無標記").arg(i);
        win->changeToTab(0, 0, false);
        win->select(r.selected);
        win->mbDel_Click(0);
        EXPECT_EQ(model.box(0).lines.size(), r.expectedCount) << r.count << r.selected;
        EXPECT_EQ(model.box(0).selected, r.expectedSelection) << r.count << r.selected;
        EXPECT_EQ(win->listView(0)->currentRow(), r.expectedSelection);
        EXPECT_EQ(win->button(QStringLiteral("mbDel(0)"))->State(), usableIf(r.expectedSelection >= 0));
    }
    // "移除全部項目" asks first; only OK clears.
    prompter.answers = {Answer::Cancel, Answer::Ok};
    // The first answer, Cancel, keeps the two lines left by the last row. Only the second call,
    // answered OK, empties the list.
    win->mbDel_Click(1);
    EXPECT_EQ(model.box(0).lines.size(), 2);
    win->mbDel_Click(1);
    EXPECT_TRUE(model.box(0).lines.isEmpty());
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("確定要移除這個清單的全部項目？"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("注意事項"));
    EXPECT_EQ(win->button(QStringLiteral("mbDel(1)"))->State(), ButtonState::Unusable);
}

TEST_F(ListWindowTest, APltSavedFromTheListReadsBackWithItsMarks)
{
    const QStringList list = {QStringLiteral("/p/一.mp3∥3-9"), QStringLiteral("/p/二.wav")};
    for (const QString &e : list)
        model.addAsUser(e, true);
    win->changeToTab(0, 0, false);
    const QString target = file(QStringLiteral("mine.plt"));
    QString offered;
    // The host receives the path of the temporary list and copies it away before the window
    // deletes it.
    host.setSaveFile([&](const QString &path) {
        offered = path;
        QFile::copy(path, target);
    });
    win->mbSave_Click(1);
    EXPECT_EQ(offered, file(QStringLiteral("~tmpS.plt")));
    EXPECT_FALSE(QFileInfo::exists(offered));   // the temporary list is gone afterwards
    QFile plt(target);
    ASSERT_TRUE(plt.open(QIODevice::ReadOnly));
    // The .plt holds each entry, marks included, as UTF-8 followed by CR LF.
    EXPECT_EQ(QString::fromUtf8(plt.readAll()), list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    win->changeToTab(0, 3, false);
    prompter.openAnswers = {{target}};
    // Reading the saved .plt into the fourth playlist through the open dialog gives back the same
    // entries.
    win->mbAdd_Click(1);
    ASSERT_EQ(prompter.openRequests.size(), 1);
    EXPECT_EQ(prompter.openRequests[0].filter,
              QStringLiteral("支援的清單檔 (*.plt;*.pls;*.m3u;*.asx)|*.plt;*.pls;*.m3u;*.asx;"));
    EXPECT_EQ(entries(3), list);

    // "另存指定檔案" offers the selected entry's file without its marks.
    win->changeToTab(0, 0, false);
    win->select(0);
    win->mbSave_Click(0);
    EXPECT_EQ(offered, QStringLiteral("/p/一.mp3"));
}

TEST_F(ListWindowTest, DropsAddTheFilesThatExistInTheirOrder)
{
    const QString a = touch(QStringLiteral("a.mp3"));
    const QString b = touch(QStringLiteral("b.mp3"));
    win->changeToTab(0, 1, false);
    QMimeData files;
    // The missing file in the middle is skipped, and the remaining drops keep their order.
    files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(file(QStringLiteral("gone.mp3"))),
                   QUrl::fromLocalFile(b)});
    win->dropOnList(&files);
    EXPECT_EQ(entries(1), (QStringList{a, b}));

    win->changeToTab(1, 2, false);
    QMimeData text;
    // For a text drop, surrounding spaces are trimmed and lines that name no file are skipped. Tab
    // (1, 2) fills box 5.
    text.setText(QStringLiteral("  ") + a + QStringLiteral("  \r\nnot a file\r\n") + b);
    win->dropOnList(&text);
    EXPECT_EQ(model.box(5).lines, (QStringList{a, b}));
}

TEST_F(ListWindowTest, JoinListsAddRemoveMoveSortAndShowTheirTotalSize)
{
    const QString big = touch(QStringLiteral("Zeta.bin"), 2048);
    const QString small = touch(QStringLiteral("alpha.bin"), 1000);
    const QString gone = file(QStringLiteral("gone.bin"));
    win->changeToTab(1, 2, false);
    prompter.openAnswers = {{big, small}};
    win->mbAdd_Click(0);
    ASSERT_EQ(prompter.openRequests.size(), 1);
    EXPECT_TRUE(prompter.openRequests[0].multiSelect);
    EXPECT_EQ(prompter.openRequests[0].filterIndex, 4);   // "所有檔案" for the file join list
    // In the dialog's name order, letters of either case alike.
    EXPECT_EQ(model.box(5).lines, (QStringList{small, big}));
    EXPECT_EQ(win->hintText(), QStringLiteral("合併清單目前所有項目的總檔案大小是：3 KB"));

    // A missing file is added to the shown join list. It adds nothing to the total, and the
    // case-blind sort places it between the other two.
    model.addAsUser(gone, true);   // a missing file counts nothing
    win->mbSortItem_Click();
    EXPECT_EQ(model.box(5).lines, (QStringList{small, gone, big}));
    EXPECT_EQ(win->hintText(), QStringLiteral("合併清單目前所有項目的總檔案大小是：3 KB"));
    EXPECT_GT(win->listView(5)->extent(), 10);
    // Moving row 2 up places it at index 1 and the selection follows. Moving it down takes it back
    // to row 2, and deleting then removes that same file.
    model.box(5).selected = 2;
    win->mbMove_Click(0);
    EXPECT_EQ(model.box(5).lines, (QStringList{small, big, gone}));
    EXPECT_EQ(model.box(5).selected, 1);
    win->mbMove_Click(1);
    EXPECT_EQ(model.box(5).lines, (QStringList{small, gone, big}));
    win->mbDel_Click(0);
    EXPECT_EQ(model.box(5).lines, (QStringList{small, gone}));
    EXPECT_EQ(win->hintText(), QStringLiteral("合併清單目前所有項目的總檔案大小是：1 KB"));
    EXPECT_TRUE(model.box(4).lines.isEmpty());   // the other join list is untouched
}
