// The mark list page (loading, the time checks, edits, applying to the player, playing a line
// once) and the file browser page (folders, the missing-folder message, sizes, doneAfterSave).
#include "ListBoxView.h"
#include "ListWindowKit.h"

#include "core/Settings.h"
#include "cut/RangeList.h"
#include "cut/TimeText.h"
#include "media_probe.h"

#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// Opens the WAV test media, pauses it, and shows the mark list page, so each test starts with a 3
// s file and no marks.
class MarkList : public ListWindowTest
{
protected:
    void SetUp() override
    {
        ListWindowTest::SetUp();
        pc.newPlay(listkit::media(testmedia::Kind::Wav), QString());
        ASSERT_TRUE(player.isSuccess());
        pc.pause();
        win->showMarkList();
    }
    // Fills both time boxes and clicks the cmdSSt button with that index. As the tests use it, 0
    // adds after the selected line, 1 changes it, 2 removes it and 4 moves it down.
    void edit(int button, const QString &start, const QString &end)
    {
        win->txtRngStart()->setText(start);
        win->txtRngEnd()->setText(end);
        win->cmdSSt_Click(button);
    }
};

TEST_F(MarkList, TimesAreCheckedWithThreeMessages)
{
    // The WAV test media lasts 3 s, which bounds the beyond-length rows below.
    ASSERT_EQ(win->markList().totalText, QStringLiteral("00:00:03.00"));
    EXPECT_EQ(win->lblTtTime()->text(), QStringLiteral("00:00:03.00"));
    const QString format = QStringLiteral("輸入的時間不符合格式要求！");
    const QString beyond = QStringLiteral("時間超過此檔案的播放長度！");
    const QString order = QStringLiteral("結束時間必須在開始時間之後！");
    struct Row
    {
        const char *start, *end;
        QString message;   // empty: accepted
    };
    // The format rows reject a one-digit hour, one decimal, a minute or second of 60, and a comma.
    // End 3.01 and start 4.00 exceed the length. The order rows reject an end before or equal to
    // the start. 0 to 3.00 is accepted, so the full length counts.
    const QList<Row> rows = {
        {"00:00:01.00", "00:00:02.50", {}},
        {"0:00:01.00", "00:00:02.00", format},
        {"00:00:01.00", "00:00:02.0", format},
        {"00:60:00.00", "00:00:02.00", format},
        {"00:00:01.00", "00:00:60.00", format},
        {"00:00:01,00", "00:00:02.00", format},
        {"00:00:01.00", "00:00:03.01", beyond},
        {"00:00:04.00", "00:00:05.00", beyond},
        {"00:00:02.00", "00:00:01.00", order},
        {"00:00:01.00", "00:00:01.00", order},
        {"00:00:00.00", "00:00:03.00", {}},
    };
    // Each accepted row adds one line and each rejected row adds none, so the line count must
    // equal the number accepted so far.
    int accepted = 0;
    for (const Row &r : rows) {
        // Cleared per row so exactly one message can be counted for it.
        prompter.shown.clear();
        edit(0, QString::fromLatin1(r.start), QString::fromLatin1(r.end));
        if (r.message.isEmpty()) {
            ++accepted;
            EXPECT_TRUE(prompter.shown.isEmpty()) << r.start << " " << r.end;
        } else {
            ASSERT_EQ(prompter.shown.size(), 1) << r.start << " " << r.end;
            EXPECT_EQ(prompter.shown[0].text, r.message) << r.start << " " << r.end;
            EXPECT_EQ(prompter.shown[0].title, QStringLiteral("錯誤訊息"));
        }
        EXPECT_EQ(win->markList().lines.size(), accepted);
    }
    // "修改" checks the same way and leaves the line as it was on an error.
    const QString before = win->markList().lines.at(win->markList().selected);
    prompter.shown.clear();
    edit(1, QStringLiteral("00:00:02.00"), QStringLiteral("00:00:01.00"));
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, order);
    EXPECT_EQ(win->markList().lines.at(win->markList().selected), before);
}

TEST_F(MarkList, EditsGoBackToThePlayerAsSegments)
{
    EXPECT_FALSE(win->cmdApply()->isEnabled());   // no segments yet
    // With no marks on the player there is nothing to load or to send.
    EXPECT_FALSE(win->cmdLoad()->isEnabled());
    // Marking on the player enables both buttons without any click on this page.
    pc.ranges().setMark(5, 20);   // marked in the main window: the buttons follow
    EXPECT_TRUE(win->cmdApply()->isEnabled());
    EXPECT_TRUE(win->cmdLoad()->isEnabled());
    win->cmdLoad_Click();
    ASSERT_EQ(win->markList().lines, pc.ranges().markListLines());
    EXPECT_EQ(win->lstRng()->count(), 1);

    // Adds after the loaded player line; the next call adds after that new line.
    edit(0, QStringLiteral("00:00:02.00"), QStringLiteral("00:00:02.50"));   // after line 0
    edit(0, QStringLiteral("00:00:00.50"), QStringLiteral("00:00:01.00"));   // after line 1
    win->lstRng()->setCurrentRow(0);
    win->cmdSSt_Click(2);   // remove the segment read from the player
    ASSERT_EQ(win->markList().lines,
              (QStringList{QStringLiteral("　從 00:00:02.00 到 00:00:02.50"),
                           QStringLiteral("　從 00:00:00.50 到 00:00:01.00")}));
    win->lstRng()->setCurrentRow(0);
    win->cmdSSt_Click(4);   // down
    EXPECT_EQ(win->markList().selected, 1);
    EXPECT_EQ(win->markList().lines.first(), QStringLiteral("　從 00:00:00.50 到 00:00:01.00"));
    win->lstRng()->setCurrentRow(0);
    // Selecting a row fills the boxes with its times, which the change on the next line replaces.
    EXPECT_EQ(win->txtRngStart()->text(), QStringLiteral("00:00:00.50"));
    edit(1, QStringLiteral("00:00:00.40"), QStringLiteral("00:00:01.00"));

    // The lines go to the player in list order, each time rounded to the nearest frame. With 0.05
    // s a frame, for example, 0.4 s becomes frame 8 and 2.5 s frame 50.
    win->cmdApply_Click();
    const float spf = pc.ranges().secPerFrame();
    ASSERT_GT(spf, 0.0f);
    const auto pos = [spf](double s) { return QString::number(qint64(std::nearbyint(s / spf))); };
    EXPECT_EQ(pc.ranges().marksText(), pos(0.4) + QLatin1Char('-') + pos(1.0) + QLatin1Char(' ')
                                           + pos(2.0) + QLatin1Char('-') + pos(2.5));
    // Sending segments leaves playback stopped.
    EXPECT_EQ(pc.playState(), PlaybackControl::Stopped);
    EXPECT_EQ(win->markList().lines.size(), 2);   // read back from the player
}

TEST_F(MarkList, TheListFollowsThePlayersMarksAndFilesUnlessItHoldsEdits)
{
    // Marked in the main window: the list shows it at once.
    pc.ranges().setMark(5, 20);
    EXPECT_EQ(win->markList().lines, pc.ranges().markListLines());
    ASSERT_EQ(win->lstRng()->count(), 1);
    EXPECT_FALSE(win->txtRngStart()->text().isEmpty());

    // Another file: the list shows that file's marks, in its own times.
    pc.newPlay(listkit::media(testmedia::Kind::Mp3), QString());
    ASSERT_TRUE(player.isSuccess());
    EXPECT_EQ(win->markList().lines, pc.ranges().markListLines());
    // The MP3 test media is also 3 s long, so the total text is the same.
    EXPECT_EQ(win->markList().totalText, QStringLiteral("00:00:03.00"));
    // Marks cleared: no line, and the boxes no longer hold times of marks that are gone.
    pc.ranges().clearMarks();
    EXPECT_TRUE(win->markList().lines.isEmpty());
    EXPECT_EQ(win->lstRng()->count(), 0);
    // The boxes are emptied too, so a later click cannot resend the times of removed marks.
    EXPECT_EQ(win->txtRngStart()->text(), QString());
    EXPECT_EQ(win->txtRngEnd()->text(), QString());
    pc.ranges().setMark(3, 9);
    EXPECT_EQ(win->markList().lines, pc.ranges().markListLines());

    // Lines being edited are not replaced by marks made meanwhile; loading takes the marks.
    edit(0, QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.00"));
    const QStringList edited = win->markList().lines;
    pc.ranges().setMark(30, 40);
    // Once lines have been edited, a mark made on the player does not replace them.
    EXPECT_EQ(win->markList().lines, edited);
    win->cmdLoad_Click();
    EXPECT_EQ(win->markList().lines, pc.ranges().markListLines());
}

// A segment of an MPEG file that starts between key frames shows where its cut really begins;
// one that starts on a key frame, and any segment of a WAV, shows its marked time alone.
TEST_F(MarkList, RowsShowTheRealStartWhereTheCutBeginsEarlier)
{
    edit(0, QStringLiteral("00:00:00.50"), QStringLiteral("00:00:01.00"));
    ASSERT_EQ(win->lstRng()->count(), 1);
    // A WAV cut starts at its marked time, so the row text is the line itself.
    EXPECT_EQ(win->lstRng()->item(0)->text(), win->markList().lines.at(0)) << "a WAV is cut where it is marked";

    pc.newPlay(listkit::media(testmedia::Kind::MpegPs), QString());
    ASSERT_TRUE(player.isSuccess());
    pc.pause();
    // The key-frame index is read in the background, so the test waits for it before asking where
    // cuts fall.
    pc.keyFrameIndexer().waitForReading();
    ASSERT_TRUE(pc.cutsAtKeyFrames());
    // The key frame at index 6, later than 2.5 s, serves as a start that lies exactly on a key
    // frame.
    const double key = pc.keyFrameSeconds().value(6);
    ASSERT_GT(key, 2.5);
    const QString keyText = TimeText::format(float(key), 3, 2);
    edit(0, QStringLiteral("00:00:03.30"), QStringLiteral("00:00:05.00"));
    edit(0, keyText, QStringLiteral("00:00:06.00"));
    ASSERT_EQ(win->lstRng()->count(), 2);
    const QString real = TimeText::format(float(pc.realStart(3.3)), 3, 2);
    // 3.3 s lies between key frames, so the cut starts at least 0.1 s earlier.
    EXPECT_LT(pc.realStart(3.3), 3.3 - 0.1);
    EXPECT_EQ(win->lstRng()->item(0)->text(), win->markList().lines.at(0) + QStringLiteral("　實際起點 ") + real);
    // The second line starts on a key frame, so its row carries no real-start suffix.
    EXPECT_EQ(win->lstRng()->item(1)->text(), win->markList().lines.at(1));
    // The lines themselves stay as the list keeps them.
    EXPECT_EQ(win->markList().lines.at(0), QStringLiteral("　從 00:00:03.30 到 00:00:05.00"));
}

// "匯入章節": a Matroska file's chapters become the list's lines, to be sent to the player.
TEST_F(MarkList, ChaptersOfTheOpenFileBecomeLines)
{
    win->cmdImportChapters_Click();
    // The WAV has no chapters: one message and no lines.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("這個檔案沒有章節！"));
    EXPECT_TRUE(win->markList().lines.isEmpty());

    const QString meta = dir.filePath(QStringLiteral("chapters.txt"));
    QFile f(meta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=One\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Two\n");
    f.close();
    const QString mkv = dir.filePath(QStringLiteral("chapters.mkv"));
    // ffmpeg muxes a 3 s test video with the chapters from the metadata file.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=3:size=160x120:rate=25", "-i",
                                     meta.toStdString(), "-map_metadata", "1", "-map_chapters", "1", "-c:v",
                                     "mpeg4", mkv.toStdString()}));
    pc.newPlay(mkv, QString());
    ASSERT_TRUE(player.isSuccess());
    pc.pause();
    win->cmdImportChapters_Click();
    // The count stays at the first message: a successful import shows none.
    EXPECT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(win->markList().lines, (QStringList{QStringLiteral("　從 00:00:00.00 到 00:00:01.50"),
                                                  QStringLiteral("　從 00:00:01.50 到 00:00:03.00")}));
    EXPECT_TRUE(win->cmdApply()->isEnabled());
}

TEST_F(MarkList, CtrlZTakesBackLineEditsFirstThenThePlayersSegmentEdits)
{
    const auto undo = [this] { QTest::keyClick(win->lstRng(), Qt::Key_Z, Qt::ControlModifier); };
    const auto redo = [this] { QTest::keyClick(win->lstRng(), Qt::Key_Y, Qt::ControlModifier); };
    // The scripted answer to the paste prompt is three ranges in seconds, giving three lines.
    prompter.inputs = {QStringLiteral("0.50-1.00 1.50-2.00 2.20-2.80")};
    win->cmdPasteRanges_Click();
    const QStringList pasted = win->markList().lines;
    ASSERT_EQ(pasted.size(), 3);
    win->lstRng()->setCurrentRow(0);
    win->cmdSSt_Click(2);   // remove
    ASSERT_EQ(win->markList().lines, pasted.mid(1));

    // Lines not yet sent: the removal, then the whole paste, each one step.
    undo();
    EXPECT_EQ(win->markList().lines, pasted);
    EXPECT_EQ(win->lstRng()->count(), 3);
    // The second undo takes back the whole paste in one step and clears the edited flag.
    undo();
    EXPECT_TRUE(win->markList().lines.isEmpty());
    EXPECT_FALSE(win->markList().edited);
    redo();
    EXPECT_EQ(win->markList().lines, pasted);
    EXPECT_TRUE(win->cmdApply()->isEnabled());
    // Redo restores the lines, but nothing reaches the player until they are sent.
    EXPECT_FALSE(pc.ranges().hasSegments());

    // Sent to the player, the three segments are one step of the player's history: the page
    // takes it back and replays it, and shows the player's segments each time.
    win->cmdApply_Click();
    const QString sent = pc.ranges().marksText();
    ASSERT_EQ(sent.split(QLatin1Char(' ')).size(), 3);
    undo();
    EXPECT_FALSE(pc.ranges().hasSegments());
    EXPECT_TRUE(win->markList().lines.isEmpty());
    EXPECT_EQ(win->lstRng()->count(), 0);
    redo();
    EXPECT_EQ(pc.ranges().marksText(), sent);
    EXPECT_EQ(win->markList().lines, pc.ranges().markListLines());
    EXPECT_EQ(win->lstRng()->count(), 3);
    // The redo used the only step in the player's mark history.
    EXPECT_FALSE(pc.canRedoMarks());
}

TEST_F(MarkList, ADoubleClickPlaysThatSegmentOnceAndStops)
{
    edit(0, QStringLiteral("00:00:00.20"), QStringLiteral("00:00:00.60"));
    // 1.0 s, the start of the second segment, bounds how far playback may go.
    edit(0, QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.90"));
    win->cmdApply_Click();
    win->markDoubleClick(0);
    EXPECT_EQ(pc.playState(), PlaybackControl::Playing);
    EXPECT_TRUE(player.isRngPlaying());
    // Ticks as the timer would; the position never reaches the second segment.
    qint32 furthest = 0;
    // Capped at 4 s, and it stops as soon as the model reports Stopped.
    for (int waited = 0; waited < 4000 && pc.playState() != PlaybackControl::Stopped; waited += 100) {
        listkit::sleepMs(100);
        furthest = std::max(furthest, player.getCurFrame());
        pc.tmrCheck_Timer();
    }
    EXPECT_EQ(pc.playState(), PlaybackControl::Stopped);
    EXPECT_GT(furthest, 0);
    EXPECT_LT(furthest, qint32(1.0f / pc.ranges().secPerFrame()));
    // lastIndex 1 means two segments, indexes 0 and 1, so playing one line removed nothing.
    EXPECT_EQ(pc.ranges().lastIndex(), 1);   // both segments stay
}

TEST(FileBrowserText, SizesAreShownInWholeKilobytesRoundedUp)
{
    QTemporaryDir dir;
    const QList<QPair<qint64, QString>> rows = {
        {0, QStringLiteral(" ( 0 KB )")},       {1, QStringLiteral(" ( 1 KB )")},
        {1024, QStringLiteral(" ( 1 KB )")},    {1025, QStringLiteral(" ( 2 KB )")},
        {1536000, QStringLiteral(" ( 1,500 KB )")}};
    for (const auto &r : rows) {
        const QString path = dir.path() + QStringLiteral("/f%1").arg(r.first);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(r.first);
        f.close();
        EXPECT_EQ(FileBrowser::sizeText(path), r.second) << r.first;
    }
    EXPECT_EQ(FileBrowser::sizeText(dir.path() + QStringLiteral("/none")), QStringLiteral(" ( 不存在 )"));
    // 1024 × 1234567 bytes are exactly 1234567 KB, grouped in threes.
    EXPECT_EQ(FileBrowser::kbText(1024LL * 1234567), QStringLiteral("1,234,567"));
}

TEST_F(ListWindowTest, TheBrowserShowsRootsFoldersAndFilesAndKeepsItsPlace)
{
    QDir(dir.path()).mkpath(QStringLiteral("sub/inner"));
    touch(QStringLiteral("b.wav"));
    touch(QStringLiteral("A.wav"));
    // A dot file is created so the test can show that the file list leaves it out.
    touch(QStringLiteral(".hidden"));
    Settings settings;
    settings.listDir = dir.path() + QLatin1Char('/');
    // Index 1 selects the second listed file, b.wav, hence current row 1.
    settings.listDirIdx = 1;
    win->applySettings(settings, nullptr);
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_EQ(win->browser().files(), (QStringList{QStringLiteral("A.wav"), QStringLiteral("b.wav")}));
    EXPECT_EQ(win->fn1()->currentRow(), 1);
    // The root is the first drive entry.
    EXPECT_EQ(win->drv1()->itemText(0), QStringLiteral("/"));
    EXPECT_EQ(win->drv1()->currentText(), FileBrowser::rootOf(dir.path()));
    // The folder list: the ancestors down to the folder, then its subfolder.
    const QListWidgetItem *last = win->dir1()->item(win->dir1()->count() - 1);
    EXPECT_EQ(last->data(Qt::UserRole).toString(), dir.path() + QStringLiteral("/sub/"));
    EXPECT_EQ(win->dir1()->currentItem()->data(Qt::UserRole).toString(), dir.path() + QLatin1Char('/'));

    Settings stored;
    win->storeSettings(stored);
    EXPECT_EQ(stored.listDir, dir.path() + QLatin1Char('/'));
    EXPECT_EQ(stored.listDirIdx, 1);

    // A double-click on the subfolder opens it.
    emit win->dir1()->itemDoubleClicked(const_cast<QListWidgetItem *>(last));
    EXPECT_EQ(win->browser().folder(), dir.path() + QStringLiteral("/sub/"));
    // sub holds only the folder inner, so it lists no files.
    EXPECT_TRUE(win->browser().files().isEmpty());

    // Choosing the root in the drive list shows it.
    emit win->drv1()->activated(0);
    EXPECT_EQ(win->browser().folder(), QStringLiteral("/"));
    EXPECT_EQ(win->drv1()->currentIndex(), 0);

    // An index past the files is not applied.
    settings.listDirIdx = 2;
    win->applySettings(settings, nullptr);
    // An out-of-range index clears the selection to -1 rather than keeping the previous one.
    EXPECT_EQ(win->browser().selected, -1);
}

TEST_F(ListWindowTest, AFolderThatIsGoneSaysSoAndFallsBackToHome)
{
    const QString gone = dir.path() + QStringLiteral("/gone/");
    QDir(dir.path()).mkpath(QStringLiteral("gone"));
    win->showFolder(gone);
    // The folder is removed after it is shown, so only the page's refresh finds it gone.
    QDir(gone).removeRecursively();
    win->changeToTab(0, 5, false);   // the page shows the folder again
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("你想要瀏覽的目錄已經不存在！"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("錯誤訊息"));
    // The fallback is the home folder, with a trailing slash like other folder paths.
    EXPECT_EQ(win->browser().folder(), QDir::homePath() + QLatin1Char('/'));
}

TEST_F(ListWindowTest, ASavedFileIsShownInTheBrowserWhenDoneToFnIsSetOrForced)
{
    QDir(dir.path()).mkpath(QStringLiteral("out"));
    // A 10-byte file whose upper-case extension is still listed as a file.
    const QString result = touch(QStringLiteral("out/Result.WAV"), 10);
    touch(QStringLiteral("out/a.wav"));
    touch(QStringLiteral("out/z.wav"));
    // Saved because a shown result changes the current directory to the result's folder. It is
    // restored at the end.
    const QString cwd = QDir::currentPath();
    struct Row
    {
        bool ticked, force, shown;
    };
    // Unticked and not forced keeps area 0. A ticked box or force switches to the browser, area 5,
    // and selects the file.
    const QList<Row> rows = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const Row &r : rows) {
        win->showFolder(QDir::homePath());
        win->changeToTab(0, 0, false);
        win->chkDoneToFn()->setChecked(r.ticked);
        // Reset each row, since a shown row moves the current directory into out.
        QDir::setCurrent(dir.path());
        EXPECT_EQ(win->doneAfterSave(result, r.force), r.shown);
        EXPECT_EQ(win->workArea(), r.shown ? 5 : 0);
        if (!r.shown)
            continue;
        EXPECT_EQ(win->browser().folder(), dir.path() + QStringLiteral("/out/"));
        EXPECT_EQ(win->browser().getFnFn(), result);
        EXPECT_EQ(win->fn1()->currentItem()->text(), QStringLiteral("Result.WAV"));
        EXPECT_EQ(QDir::currentPath(), dir.path() + QStringLiteral("/out"));
    }
    // A file that does not exist is not shown, even when forced.
    EXPECT_FALSE(win->doneAfterSave(file(QStringLiteral("out/none.wav")), true));

    // "指定項目前往檔案列表" forces it for the selected entry.
    win->chkDoneToFn()->setChecked(false);
    win->showFolder(QDir::homePath());
    // The entry carries marks after ∥; getFnFn below yields the bare path, without them.
    model.addAsUser(result + QStringLiteral("∥1-2"), true);
    win->changeToTab(0, 0, false);
    win->mbToFile_Click();
    EXPECT_EQ(win->workArea(), 5);
    EXPECT_EQ(win->browser().getFnFn(), result);
    QDir::setCurrent(cwd);
}

TEST_F(ListWindowTest, TheDoneToFnBoxIsKeptInTheSettingsAndReported)
{
    QList<bool> reported;
    QObject::connect(win.get(), &frmList::doneToFnChanged, [&](bool on) { reported << on; });
    Settings settings;
    settings.doneToFn = true;
    win->applySettings(settings, nullptr);
    EXPECT_TRUE(win->chkDoneToFn()->isChecked());
    win->chkDoneToFn()->setChecked(false);
    Settings stored;
    win->storeSettings(stored);
    EXPECT_FALSE(stored.doneToFn);
    // Both changes are reported: the one from applySettings and the unticking.
    EXPECT_EQ(reported, (QList<bool>{true, false}));
}

TEST_F(ListWindowTest, WithoutAHomeFolderTheBrowserStartsAtTheRootWithoutAMessage)
{
    const QByteArray home = qgetenv("HOME");
    // HOME points at a folder that does not exist, then a new window is built. HOME is restored at
    // the end, and the checks above that line are EXPECTs, so a failure still reaches the restore.
    qputenv("HOME", (dir.path() + QStringLiteral("/no-home")).toLocal8Bit());
    makeWindow();
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_EQ(win->browser().folder(), QStringLiteral("/"));
    // A folder that is gone still says so, and falls back to the root.
    EXPECT_FALSE(win->showFolder(dir.path() + QStringLiteral("/gone")));
    EXPECT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(win->browser().folder(), QStringLiteral("/"));
    qputenv("HOME", home);
}
