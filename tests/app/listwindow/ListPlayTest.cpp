// List play: the four play modes when a short file ends, the two stop buttons in each mode,
// previous and next, random play and playing from the file list.
#include "ListBoxView.h"
#include "ListWindowKit.h"

#include "widgets/LumoButton.h"

// Three 600 ms WAVs in list 0, in this order. Page 0 is shown and the first entry is selected.
class ListPlay : public ListWindowTest
{
protected:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        for (const char *name : {"one.wav", "two.wav", "three.wav"}) {
            // 600 ms is 9600 data bytes: short enough for tickUntilFileEnds to see the end well
            // inside its 5000 ms limit.
            const QString path = listkit::writeShortWav(file(QString::fromLatin1(name)), 600);
            paths << path;
            model.addAsUser(path, true);
        }
        win->changeToTab(0, 0, false);
        win->select(0);
    }
    ButtonState stopState() const { return win->button(QStringLiteral("mbStop"))->State(); }
    ButtonState stopAllState() const { return win->button(QStringLiteral("mbStopLoop"))->State(); }

    // Paths in list order, so paths[i] is the file of list row i.
    QStringList paths;
};

TEST_F(ListPlay, EachModeDecidesWhatFollowsWhenTheFileEnds)
{
    struct Row
    {
        int mode;
        int startAt;
        bool stops;
        int next;   // the entry playing afterwards; -1 any entry
    };
    // Mode 0 stops at the end. Mode 1 replays the same entry. Mode 2 moves on, as 1 to 2 shows,
    // and wraps, as 2 to 0 shows. Mode 3 may pick any entry.
    const QList<Row> rows = {{0, 0, true, 0}, {1, 1, false, 1}, {2, 1, false, 2}, {2, 2, false, 0},
                             {3, 0, false, -1}};
    for (const Row &r : rows) {
        win->mnuPlaySetting_Click(r.mode);
        win->select(r.startAt);
        win->mbPlay_Click();
        ASSERT_EQ(player.FileName(), paths[r.startAt]);
        ASSERT_EQ(pc.listState(), ListState::FromList);
        EXPECT_EQ(stopState(), ButtonState::Up) << r.mode;
        // The stop-all button is usable only in modes that continue the list; in mode 0 it never
        // is.
        EXPECT_EQ(stopAllState(), r.mode == 0 ? ButtonState::Unusable : ButtonState::Up) << r.mode;
        // opens counts mediaOpened signals, so a change from this value means a following file was
        // opened.
        const int before = opens;
        ASSERT_TRUE(tickUntilFileEnds(5000)) << r.mode;
        if (r.stops) {
            EXPECT_EQ(pc.playState(), PlaybackControl::Stopped);
            EXPECT_EQ(pc.listState(), ListState::None);
            // No file was opened after the end: the list did not go on.
            EXPECT_EQ(opens, before);
            EXPECT_EQ(stopState(), ButtonState::Unusable);
            EXPECT_EQ(stopAllState(), ButtonState::Unusable);
        } else {
            EXPECT_EQ(opens, before + 1) << r.mode;
            EXPECT_EQ(pc.playState(), PlaybackControl::Playing) << r.mode;
            // The selection follows the entry that is now playing, so its index identifies the
            // file.
            const int playing = win->selectedIndex();
            if (r.next >= 0) {
                EXPECT_EQ(playing, r.next) << r.mode << " from " << r.startAt;
            }
            ASSERT_GE(playing, 0);
            EXPECT_EQ(player.FileName(), paths[playing]) << r.mode;
            EXPECT_EQ(pc.listState(), ListState::FromList);
        }
        // Clears list play so the next row starts from a stopped, non-list state.
        pc.setListState(ListState::None);
        pc.shareBnStop(true, false, false);
    }
}

TEST_F(ListPlay, TheStopButtonMovesOnOnlyInModesTwoAndThree)
{
    for (int mode = 0; mode < 4; ++mode) {
        win->mnuPlaySetting_Click(mode);
        win->select(0);
        win->mbPlay_Click();
        ASSERT_EQ(pc.playState(), PlaybackControl::Playing);
        const int before = opens;
        win->mbStop_Click();
        // In modes 2 and 3 the stop button ends this file and opens the next one, exactly one
        // open. In modes 0 and 1 it only stops.
        if (mode >= 2) {
            EXPECT_EQ(opens, before + 1) << mode;
            EXPECT_EQ(pc.playState(), PlaybackControl::Playing) << mode;
            EXPECT_EQ(player.FileName(), paths[win->selectedIndex()]);
            if (mode == 2) {
                // Mode 2 goes from entry 0 to entry 1. Mode 3 may choose any entry, so only the
                // file is checked there.
                EXPECT_EQ(win->selectedIndex(), 1);
            }
            // "停止全部播放" ends the list: nothing follows.
            win->mbStopLoop_Click();
            EXPECT_EQ(pc.playState(), PlaybackControl::Stopped) << mode;
            EXPECT_EQ(pc.listState(), ListState::None);
            // Stop-all opens nothing more: the count is still the one open from the stop button.
            EXPECT_EQ(opens, before + 1);
        } else {
            EXPECT_EQ(opens, before) << mode;
            EXPECT_EQ(pc.playState(), PlaybackControl::Stopped) << mode;
        }
        // Each path ends in the stopped state, so both stop buttons become unusable.
        EXPECT_EQ(stopState(), ButtonState::Unusable);
        EXPECT_EQ(stopAllState(), ButtonState::Unusable);
    }
}

TEST_F(ListPlay, PreviousAndNextWrapAroundTheListInAnyMode)
{
    // Mode 0, which stops at the end of a file, still wraps when previous or next is pressed.
    win->mnuPlaySetting_Click(0);
    struct Step
    {
        bool next;
        int expected;
    };
    // Starting from entry 0, selected in SetUp: next gives 1 and 2, then wraps to 0. Previous
    // wraps back to 2, then gives 1.
    const QList<Step> steps = {{true, 1}, {true, 2}, {true, 0}, {false, 2}, {false, 1}};
    for (const Step &s : steps) {
        if (s.next)
            pc.mbNextItem_Click();
        else
            pc.mbLastItem_Click();
        EXPECT_EQ(win->selectedIndex(), s.expected);
        // The view's current row moves with the model's selection, not only the index.
        EXPECT_EQ(win->listView(0)->currentRow(), s.expected);
        EXPECT_EQ(player.FileName(), paths[s.expected]);
    }
}

TEST_F(ListPlay, RandomPlayAndTheFileListPlayTheirSelection)
{
    // The pick is random, so only the agreement of selection and playing file is checked.
    win->mbRndPlay_Click();
    const int picked = win->selectedIndex();
    ASSERT_GE(picked, 0);
    EXPECT_EQ(player.FileName(), paths[picked]);

    // With the file list shown it is the active list: its selection plays and the list goes on.
    win->showFolder(dir.path());
    win->changeToTab(0, 5, false);
    // The three list WAVs are the only files in the folder.
    ASSERT_EQ(win->count(), 3);
    win->mnuPlaySetting_Click(2);
    win->selectBrowserFile(0);   // one.wav, three.wav, two.wav
    // The file list is now active, so the played file and its successor come from the browser's
    // order, not from list 0.
    win->mnuPlayFile->trigger();
    EXPECT_EQ(player.FileName(), paths[0]);
    ASSERT_TRUE(tickUntilFileEnds(5000));
    // The browser order is one, three, two, so after one.wav, mode 2 plays three.wav, which is
    // paths[2], at browser row 1.
    EXPECT_EQ(player.FileName(), paths[2]);
    EXPECT_EQ(win->browser().selected, 1);
}

TEST_F(ListWindowTest, AMarkedPlaylistSavedAsPltPlaysThroughInALaterRun)
{
    // Two files, each marked once and added with its marks.
    QStringList files, marks;
    for (const char *name : {"first.wav", "second.wav"}) {
        const QString path = listkit::writeShortWav(file(QString::fromLatin1(name)), 1500);
        pc.newPlay(path, QString());
        ASSERT_TRUE(player.isSuccess());
        pc.pause();
        const float spf = pc.ranges().secPerFrame();
        // 0.2 s and 0.5 s are converted to frames with the player's seconds per frame before
        // marking.
        pc.ranges().setMark(qint32(0.2f / spf), qint32(0.5f / spf));
        files << path;
        marks << pc.ranges().marksText();
        // A scripted Yes for the question asked when the current file is added with its marks.
        prompter.answers = {Prompter::Answer::Yes};
        win->addCurrentFileTo(0);
        pc.ranges().clearMarks();   // done with this file: the next opens without a question
    }
    // Each entry is the path and the marks text, joined by ∥.
    ASSERT_EQ(entries(0), (QStringList{files[0] + QStringLiteral("∥") + marks[0],
                                       files[1] + QStringLiteral("∥") + marks[1]}));
    const QString plt = file(QStringLiteral("evening.plt"));
    // The save hook copies whatever the window saves to evening.plt, so the file can be read back
    // later.
    host.setSaveFile([&](const QString &path) { QFile::copy(path, plt); });
    win->mbSave_Click(1);
    ASSERT_TRUE(QFileInfo::exists(plt));
    pc.setListState(ListState::None);
    pc.shareBnStop(true, false, false);

    // A later run: a new model and window read the .plt back.
    ListModel later;
    PlaybackHost laterHost(pc);
    frmList w(later, laterHost, prompter);
    pc.setPlaylist(&w);
    // The scripted open dialog returns the .plt when the add button asks for a file.
    prompter.openAnswers = {{plt}};
    w.mbAdd_Click(1);
    ASSERT_EQ(later.entryTexts(0), entries(0));

    // Played through in "循環播放清單": each file runs its marked segment, then the next follows.
    w.mnuPlaySetting_Click(2);
    w.select(0);
    w.mbPlay_Click();
    // Started at entry 0 in mode 2, the end of the first file's segment selects entry 1, then the
    // list wraps back to 0.
    for (int step : {1, 0}) {
        ASSERT_TRUE(player.isRngPlaying());
        ASSERT_TRUE(tickUntilFileEnds(5000));
        ASSERT_EQ(w.selectedIndex(), step);
        EXPECT_EQ(player.FileName(), files[step]);
        // Each file's marks are restored from its entry, not kept from the previous file.
        EXPECT_EQ(pc.ranges().marksText(), marks[step]);
    }
    pc.setListState(ListState::None);
    pc.shareBnStop(true, false, false);
    // w is destroyed before TearDown runs, so pc is pointed back at the fixture's window and does
    // not keep the local one.
    pc.setPlaylist(win.get());
}
