// The main window driven as a person drives it, on the offscreen platform with the real player
// and generated media: menus, keys, clicks on the video area, the seek track, the step, speed and
// sound controls, the video placement under the size options, the time labels of a long file,
// the narrow-window rule, drops and the help pages.
#include "WaitFor.h"
#include "KeyMap.h"
#include "MCI.h"
#include "MainMenus.h"
#include "MciSystem.h"
#include "MciVideoWidget.h"
#include "PlaybackKit.h"
#include "SeekTrack.h"
#include "SegmentStrip.h"
#include "TestMedia.h"
#include "qt_test_app.h"
#include "VolumeTrack.h"
#include "core/MediaCatalogue.h"
#include "frmMain.h"
#include "run_process.h"
#include "widgets/LumoButton.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>

using testmedia::Kind;

namespace {

// Path of one of the shared generated media files, as a QString.
QString media(Kind kind)
{
    return QString::fromStdString(testmedia::path(kind));
}

// Files this suite makes itself with ffmpeg, in a folder removed at the end of the run.
testsupport::TempDir &ownFolder()
{
    // A function-local static: the folder is created on first use, and the files made in it are
    // reused by every test in the run.
    static testsupport::TempDir dir;
    return dir;
}

QString makeMedia(const std::string &name, const std::vector<std::string> &input)
{
    // A file already present is not made again, so each input is rendered at most once per run.
    const std::string out = ownFolder().file(name);
    if (!QFileInfo::exists(QString::fromStdString(out))) {
        // Keeps ffmpeg's output to errors only and lets it overwrite the target.
        std::vector<std::string> args{"-v", "error", "-y"};
        args.insert(args.end(), input.begin(), input.end());
        args.push_back(out);
        const auto r = testsupport::runProcess("/usr/bin/ffmpeg", args);
        // A failed render is a test failure with ffmpeg's error output, but the path is still
        // returned, so the calling test fails on the missing file.
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    return QString::fromStdString(out);
}

// One second of a 640x480 picture.
QString video640()
{
    // Five frames per second for one second, so the clip is small but has a real 640x480 size.
    return makeMedia("v640.mp4", {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=5:duration=1",
                                  "-c:v", "mpeg4"});
}

// Two hours of silence, small enough to make in a few seconds.
QString twoHours()
{
    // 7200 s of 8 kHz mono silence at 8 kbit/s is about 7200 × 8000 / 8 = 7.2 MB.
    return makeMedia("long.mp3", {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "7200",
                                  "-c:a", "libmp3lame", "-b:a", "8k"});
}

// Fixture that builds the main window around a real player and a recording prompter, shows it and
// fixes a video area of 1000x400.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        win = std::make_unique<frmMain>(player, prompter);
        win->setPlaylist(&list);
        win->show();
        // Waits until the offscreen platform has exposed the window, so geometry and child layout
        // are real.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
        // A video area of 1000x400.
        win->limitWindowSize(1000, 400);
        // Gives the resize time to reach the layout before the test reads positions.
        QTest::qWait(20);
    }
    void TearDown() override
    {
        // The window is destroyed before the devices are closed, since it uses the player.
        win.reset();
        player.closeAllMCI();
    }

    MainMenus &menus() { return win->menus(); }
    PlaybackControl &pc() { return win->playback(); }
    LumoButton *button(const char *name) { return win->button(QString::fromLatin1(name)); }
    QString status() { return win->statusLine()->text(); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Keys go to the central widget, as they would when the window has focus.
        QTest::keyClick(win->centralWidget(), Qt::Key(k), m);
    }
    void open(const QString &path)
    {
        // Queues the path as the answer to the open dialog, then triggers the open menu item that
        // asks for it.
        prompter.openAnswers = {QStringList{path}};
        menus().mnuOpen->trigger();
    }
    // A left press on the seek track at `x` pixels from the track's left edge.
    void pressTrack(double x)
    {
        SeekTrack *t = win->seekTrack();
        // The track's left end lies Margin pixels inside the widget, so `x` is offset by it; y is
        // the track's middle.
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(SeekTrack::Margin + int(x), t->height() / 2));
    }
    // Pixels per frame on the seek track; a frame f sits at Margin + f × unit.
    double unit() { return double(pc().ranges().unitWidth()); }
    // The picture's rectangle within the video area.
    QRect pictureRect()
    {
        auto *video = win->videoArea()->findChild<mci::MciVideoWidget *>();
        // An invalid rectangle stands for no visible picture, as with audio files.
        return video && video->isVisible() ? video->geometry() : QRect();
    }

    RecordingSink sink;
    MCI player{&sink};
    RecordingPrompter prompter;
    FakeList list;
    std::unique_ptr<frmMain> win;
};

TEST_F(MainWindow, StartsEmptyWithTheIntroductionAndItsColours)
{
    EXPECT_EQ(status(), QStringLiteral("請開啟新的檔案"));
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Trimvale"));
    EXPECT_TRUE(win->notePanel()->isVisible());
    EXPECT_FALSE(win->faultLabel()->isVisible());
    EXPECT_FALSE(menus().mnuPlayLast->isEnabled());
    EXPECT_FALSE(menus().mnuSaveCap->isEnabled());
    EXPECT_FALSE(menus().mnuSaveFile->isEnabled());
    EXPECT_TRUE(menus().mnuKeepWH->isChecked());
    EXPECT_FALSE(menus().mnuKeepDef->isChecked());
    for (const char *name : {"mbPause", "mbBackward", "mbForward", "mbRngStart", "mbRngEnd", "mbSound"})
        EXPECT_EQ(button(name)->State(), ButtonState::Unusable) << name;
    // The starting volume when no stored value is known.
    EXPECT_EQ(win->controls().volume(), 800) << "an unknown volume starts at 800";

    // Each row holds the note label's number, its text and its colour; the rows are in screen
    // order from top to bottom.
    struct Line { int index; const char16_t *text; QColor colour; };
    const QColor yellow(255, 255, 0), white(255, 255, 255), red(255, 128, 128);
    const Line lines[] = {
        {0, u"Trimvale 目前可直接裁剪、分割", yellow}, {1, u" 、合併與切割的多媒體檔案類型", yellow},
        {2, u"音樂格式有 WAV、PCM、Midi、MP1", white},  {3, u"、MP2、MP3、MPA、AC3、AAC", white},
        {6, u"、DTS、WMA、RA、RMA 與 OGG", white},     {4, u"影片格式有 MPG、M1V、WMV、ASF、", white},
        {5, u"RM、RAM、RMV、RMVB 與 OGM", white},      {7, u" 利用按鈕「標記開始」與「標記", yellow},
        {8, u" 結束」設定你要剪輯的多重區段", yellow}, {9, u"利用「標記清單」作更準確的標記", red},
    };
    int lastY = -1;
    // The rows list label 6 between labels 3 and 4, so this loop requires label 6 to sit above
    // label 4.
    for (const Line &l : lines) {
        auto *label = win->notePanel()->findChild<QLabel *>(QStringLiteral("lblNote%1").arg(l.index));
        ASSERT_NE(label, nullptr) << l.index;
        EXPECT_EQ(label->text(), QString::fromUtf16(l.text));
        EXPECT_EQ(label->palette().color(QPalette::WindowText), l.colour) << l.index;
        EXPECT_GT(label->y(), lastY) << "line " << l.index << " is below the one listed before it";
        lastY = label->y();
    }
}

TEST_F(MainWindow, OpensFromTheMenuAndAClickOnThePicturePausesAndPlays)
{
    const QString file = media(Kind::Video25);
    open(file);
    ASSERT_EQ(prompter.openRequests.size(), 1);
    // The open dialog gets the catalogue's filter, with the first filter selected.
    EXPECT_EQ(prompter.openRequests[0].filter, MediaCatalogue::openFilter());
    EXPECT_EQ(prompter.openRequests[0].filterIndex, 1);
    ASSERT_EQ(player.FileName(), file);
    // The opened file plays as a list entry without being added to the list.
    EXPECT_EQ(list.entries.size(), 0);
    EXPECT_EQ(pc().listState(), ListState::FromList) << "a file chosen in the open dialog plays as a list entry";

    const QString name = QFileInfo(file).fileName();
    EXPECT_EQ(win->windowTitle(), QStringLiteral(" ") + name + QStringLiteral(" - Trimvale"));
    EXPECT_FALSE(win->notePanel()->isVisible());
    EXPECT_EQ(win->totalTimeLabel()->text(), QStringLiteral("00:04"));
    EXPECT_EQ(win->playButtons()[0]->State(), ButtonState::Down);
    EXPECT_TRUE(menus().mnuSaveCap->isEnabled());
    EXPECT_TRUE(menus().mnuSaveFile->isEnabled());
    EXPECT_TRUE(menus().mnuExplorer->isEnabled());
    auto *icon = win->findChild<QLabel *>(QStringLiteral("picAssIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull()) << "the status row shows the file's icon";

    // Waits up to 3 s for the status line to leave 0 %, which shows the timer is updating it.
    ASSERT_TRUE(waitFor([&] { return status() != QStringLiteral("正在播放，進度 0 ％，播速 100 ％"); }, 3000));
    EXPECT_TRUE(status().startsWith(QStringLiteral("正在播放，進度 ")));
    EXPECT_TRUE(status().endsWith(QStringLiteral(" ％，播速 100 ％")));

    // A click in the video area, on the picture itself, acts as Space.
    const QRect picture = pictureRect();
    // A click on the picture widget pauses, and a click near the area's corner resumes, so the
    // whole video area acts as Space.
    ASSERT_TRUE(picture.isValid());
    QWidget *video = win->videoArea()->childAt(picture.center());
    ASSERT_NE(video, nullptr);
    QTest::mouseClick(video, Qt::LeftButton, {}, video->rect().center());
    EXPECT_EQ(pc().playState(), PlaybackControl::Paused);
    EXPECT_EQ(button("mbPause")->State(), ButtonState::Down);
    EXPECT_TRUE(status().startsWith(QStringLiteral("暫停播放，進度 ")));
    QTest::mouseClick(win->videoArea(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(pc().playState(), PlaybackControl::Playing);
    key(Qt::Key_Space);
    EXPECT_EQ(pc().playState(), PlaybackControl::Paused);

    // Stop with the button, then play again with it.
    QTest::mouseClick(button("mbStop")->hwnd(), Qt::LeftButton);
    EXPECT_EQ(pc().playState(), PlaybackControl::Stopped);
    EXPECT_EQ(status(), QStringLiteral("結束播放"));
    EXPECT_EQ(button("mbStop")->State(), ButtonState::Down);
    // hwnd() is the widget that takes the button's clicks.
    QTest::mouseClick(win->playButtons()[0]->hwnd(), Qt::LeftButton);
    EXPECT_EQ(pc().playState(), PlaybackControl::Playing);
    EXPECT_EQ(player.getStatus(), QStringLiteral("playing"));

    // "開啟上次檔案" after a second file.
    open(media(Kind::Wav));
    // After a second file, play-last returns to the first one, and the WAV becomes the previous
    // file.
    EXPECT_TRUE(menus().mnuPlayLast->isEnabled());
    menus().mnuPlayLast->trigger();
    EXPECT_EQ(player.FileName(), file);
    EXPECT_EQ(pc().prevFile(), media(Kind::Wav));
}

TEST_F(MainWindow, MarksByKeysShowOnTheStripAndSegmentRunsEndOrCycle)
{
    open(media(Kind::Video25));
    // A click in the video area pauses, so seeks and marks happen at fixed frames.
    QTest::mouseClick(win->videoArea(), Qt::LeftButton, {}, QPoint(5, 5));  // pause
    ASSERT_EQ(pc().playState(), PlaybackControl::Paused);
    // Seeks on the track while paused stay paused; the keys mark where the player stands.
    auto markAt = [&](int frame, int k) {
        // Each press seeks to `frame` pixels along the track; a mark is made only after the seek
        // lands within one frame.
        pressTrack(frame * unit());
        ASSERT_NEAR(player.getCurFrame(), frame, 1);
        key(k);
    };
    markAt(10, Qt::Key_BracketLeft);
    markAt(20, Qt::Key_BracketLeft);
    markAt(40, Qt::Key_BracketRight);
    markAt(50, Qt::Key_BracketLeft);
    // The zero-width pair at 50 is refused, so two segments remain: 20-40 and 60-75.
    markAt(50, Qt::Key_BracketRight);  // no width: refused
    markAt(60, Qt::Key_BracketLeft);
    markAt(75, Qt::Key_BracketRight);
    const QList<RangeSegment> &segs = pc().ranges().segments();
    const QString marks = pc().ranges().marksText();
    ASSERT_EQ(marks.split(QLatin1Char(' ')).size(), 2) << marks.toStdString();

    // Each closed segment has its box on the strip, placed on the track's scale, with its tooltip.
    SegmentStrip *strip = win->segmentStrip();
    EXPECT_TRUE(strip->isVisible());
    int shown = 0;
    // Only closed segments have a box; box i lines up with segment i, its x and width on the same
    // scale as the track.
    for (int i = 0; i < segs.size(); ++i) {
        if (!segs[i].isClosed())
            continue;
        ++shown;
        QLabel *box = strip->boxes().value(i);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_NEAR(box->x(), SeekTrack::Margin + segs[i].startPos * unit(), 1.0);
        EXPECT_NEAR(box->width(), segs[i].lengthPos * unit(), 1.0);
        EXPECT_EQ(box->toolTip(), segs[i].tooltip);
        EXPECT_FALSE(box->toolTip().isEmpty());
    }
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(menus().mnuRngPlay[0]->isEnabled());

    // Enter: the segments once, in order, then the stopped look.
    key(Qt::Key_Return);
    EXPECT_EQ(win->playButtons()[1]->State(), ButtonState::Down);
    EXPECT_EQ(button("mbRngStart")->State(), ButtonState::Unusable);
    QList<int> runs;
    // Records each new segment index until the run stops, with a 6 s limit; two increasing indexes
    // show both segments played in order.
    waitFor([&] {
        if (runs.isEmpty() || runs.last() != pc().curPlaySeg())
            runs << pc().curPlaySeg();
        return pc().playState() == PlaybackControl::Stopped;
    }, 6000);
    EXPECT_EQ(pc().playState(), PlaybackControl::Stopped);
    EXPECT_EQ(runs.size(), 2);
    EXPECT_LT(runs.value(0), runs.value(1));

    // Ctrl+Enter cycles back to the first segment.
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(win->playButtons()[2]->State(), ButtonState::Down);
    runs.clear();
    // Stops once three changes are seen; the first and third match because the loop came back
    // round.
    waitFor([&] {
        if (runs.isEmpty() || runs.last() != pc().curPlaySeg())
            runs << pc().curPlaySeg();
        return runs.size() >= 3;
    }, 6000);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0], runs[2]);
    EXPECT_EQ(pc().playState(), PlaybackControl::Playing);

    // A press on the track ends the run; normal play goes on from there.
    pressTrack(30 * unit());
    // A press at frame 30 ends the run; normal play then passes frame 40 within 3 s.
    EXPECT_FALSE(player.isRngPlaying());
    EXPECT_EQ(win->playButtons()[0]->State(), ButtonState::Down);
    EXPECT_EQ(button("mbRngStart")->State(), ButtonState::Up);
    EXPECT_EQ(button("mbRngEnd")->State(), ButtonState::Unusable);
    EXPECT_NEAR(player.getCurFrame(), 30, 4);
    EXPECT_TRUE(waitFor([&] { return player.getCurFrame() > 40; }, 3000)) << "it keeps playing";
}

// An MPEG-1 file with a key frame every 1.2 seconds: its key frames are read after it opens and
// show as ticks; a segment marked between key frames shows the stretch its cut keeps before the
// mark; with "標記對齊關鍵畫格" a new start mark moves back to the key frame. An MP3 shows none.
TEST_F(MainWindow, KeyFramesTicksRealStartsAndTheSnapOption)
{
    // 12 s at 25 fps with a key frame every 30 frames, or 1.2 s, gives key frames at 0, 1.2, …
    // 10.8: ten in all.
    const QString mpeg = makeMedia("keys.mpg", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=12",
                                                "-c:v", "mpeg1video", "-g", "30", "-b:v", "800k"});
    open(mpeg);
    // Waits up to 10 s for the key frames to be read after the open.
    ASSERT_TRUE(waitFor([&] { return pc().cutsAtKeyFrames(); }, 10000));
    QTest::mouseClick(win->videoArea(), Qt::LeftButton, {}, QPoint(5, 5));  // pause
    const QList<double> keys = pc().keyFrameSeconds();
    ASSERT_EQ(keys.size(), 10);
    // Seconds per frame, used to turn the key-frame times into track positions: Margin + seconds /
    // spf × unit.
    const double spf = double(pc().ranges().secPerFrame());
    SegmentStrip *strip = win->segmentStrip();
    EXPECT_TRUE(strip->isVisible()) << "the ticks show before any mark";
    ASSERT_EQ(strip->tickPositions().size(), keys.size());
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_NEAR(strip->tickPositions()[i], SeekTrack::Margin + keys[i] / spf * unit(), 1.0);

    auto markAt = [&](double seconds, int k) {
        pressTrack(seconds / spf * unit());
        key(k);
    };
    // The start at 5.5 s lies between the key frames at 4.8 s and 6.0 s, so the cut really begins
    // at 4.8 s, more than 0.2 s before the mark.
    markAt(5.5, Qt::Key_BracketLeft);
    markAt(8.0, Qt::Key_BracketRight);
    const RangeSegment first = pc().ranges().segments().first();
    ASSERT_TRUE(first.isClosed());
    const double marked = first.startPos * spf;
    const double real = pc().realStart(marked);
    EXPECT_TRUE(keys.contains(real));
    EXPECT_LT(real, marked - 0.2);
    QLabel *leadIn = strip->leadIns().value(0);
    ASSERT_NE(leadIn, nullptr);
    EXPECT_TRUE(leadIn->isVisible());
    EXPECT_NEAR(leadIn->x(), SeekTrack::Margin + real / spf * unit(), 1.0);
    // The lead-in box runs from the real start up to the segment's own box, with no gap.
    EXPECT_EQ(leadIn->x() + leadIn->width(), strip->boxes().value(0)->x());

    // Snapped: the start lands where the cut begins, so no lead-in is drawn for it.
    menus().mnuSnapKey->trigger();
    // With the snap option on, a start at 10.0 s moves back to the key frame at 9.6 s.
    EXPECT_TRUE(pc().snapToKeyFrames());
    markAt(10.0, Qt::Key_BracketLeft);
    markAt(11.0, Qt::Key_BracketRight);
    const RangeSegment second = pc().ranges().segments().value(1);
    ASSERT_TRUE(second.isClosed());
    const double snapped = second.startPos * spf;
    // upper_bound finds the first key frame after 10.0 (10.8), and the one before it is 9.6, the
    // last key frame at or before the press.
    const double key = *std::prev(std::upper_bound(keys.begin(), keys.end(), 10.0));
    // The tolerance of one frame plus 0.02 s covers the seek landing on a frame near the pressed
    // time.
    EXPECT_NEAR(snapped, key, spf + 0.02);
    EXPECT_DOUBLE_EQ(pc().realStart(snapped), key);
    EXPECT_FALSE(strip->leadIns().value(1)->isVisible());

    // A file cut at its own frames: no ticks, no lead-ins, the marked start is the real one.
    pc().ranges().clearMarks();
    open(media(Kind::Mp3));
    ASSERT_EQ(pc().currentFile(), media(Kind::Mp3));
    // Waits for the indexer to finish, so the MP3's lack of key frames is the final answer and not
    // an unfinished read.
    ASSERT_TRUE(waitFor([&] { return !pc().keyFrameIndexer().isReading(); }, 5000));
    EXPECT_FALSE(pc().cutsAtKeyFrames());
    EXPECT_TRUE(strip->tickPositions().isEmpty());
    // Without key frames the real start equals the marked one.
    EXPECT_DOUBLE_EQ(pc().realStart(1.5), 1.5);
}

TEST_F(MainWindow, CtrlZAndCtrlYTakeBackAndReplaySegmentEditsUntilAnotherFileOpens)
{
    open(media(Kind::Wav));
    QTest::mouseClick(win->videoArea(), Qt::LeftButton, {}, QPoint(5, 5));  // pause
    ASSERT_EQ(pc().playState(), PlaybackControl::Paused);
    // Marks are placed at fractions of the track width, so the test does not depend on the WAV's
    // frame count.
    const double width = pc().trackWidth();
    auto markAt = [&](double from, double to) {
        pressTrack(from * width);
        key(Qt::Key_BracketLeft);
        pressTrack(to * width);
        key(Qt::Key_BracketRight);
    };
    // The undo history is empty until the first mark.
    EXPECT_FALSE(menus().mnuRngUndo->isEnabled());
    markAt(0.1, 0.3);
    markAt(0.5, 0.8);
    const QString two = pc().ranges().marksText();
    ASSERT_EQ(two.split(QLatin1Char(' ')).size(), 2) << two.toStdString();
    SegmentStrip *strip = win->segmentStrip();
    // Kept to check that undo restores the box and strip tooltips exactly.
    const QString firstTip = strip->boxes().value(0)->toolTip();
    const QString totalTip = strip->toolTip();
    EXPECT_TRUE(menus().mnuRngUndo->isEnabled());
    EXPECT_FALSE(menus().mnuRngRedo->isEnabled());
    EXPECT_TRUE(menus().mnuSaveCut->isEnabled());

    // The first box double-clicked and answered 否: deleted, and one Ctrl+Z brings it back on
    // the strip with its tooltip, the total and the split menu; Ctrl+Y deletes it again.
    prompter.answers = {Prompter::Answer::No};
    // lastIndex 0 means one segment is left after the delete; with one segment left, cutting is no
    // longer offered.
    QTest::mouseDClick(strip->boxes().value(0), Qt::LeftButton);
    ASSERT_EQ(pc().ranges().lastIndex(), 0);
    EXPECT_FALSE(menus().mnuSaveCut->isEnabled());
    key(Qt::Key_Z, Qt::ControlModifier);
    // One Ctrl+Z restores both segments and the cut menu, and makes redo available.
    EXPECT_EQ(pc().ranges().marksText(), two);
    EXPECT_TRUE(strip->boxes().value(1)->isVisible());
    EXPECT_EQ(strip->boxes().value(0)->toolTip(), firstTip);
    EXPECT_EQ(strip->toolTip(), totalTip);
    EXPECT_TRUE(menus().mnuSaveCut->isEnabled());
    EXPECT_TRUE(menus().mnuRngRedo->isEnabled());
    key(Qt::Key_Y, Qt::ControlModifier);
    // Ctrl+Y deletes the first segment again and leaves nothing to redo.
    EXPECT_EQ(pc().ranges().lastIndex(), 0);
    EXPECT_FALSE(strip->boxes().value(1)->isVisible());
    EXPECT_FALSE(menus().mnuRngRedo->isEnabled());

    // "清除所有標記" is one step too, here taken back and replayed from the menu.
    prompter.answers = {Prompter::Answer::Ok};
    // Clearing all marks hides the strip; one undo brings back the single segment left before the
    // clear, the second of the original two.
    menus().mnuRngClear->trigger();
    EXPECT_FALSE(strip->isVisible());
    menus().mnuRngUndo->trigger();
    EXPECT_TRUE(strip->isVisible());
    EXPECT_TRUE(menus().mnuRngClear->isEnabled());
    EXPECT_EQ(pc().ranges().marksText(), two.section(QLatin1Char(' '), 1));
    // Redo clears again, and a further undo restores the segment, so the clear goes back and forth
    // as a single step.
    menus().mnuRngRedo->trigger();
    EXPECT_FALSE(pc().ranges().hasSegments());
    menus().mnuRngUndo->trigger();
    ASSERT_TRUE(pc().ranges().hasSegments());

    // Another file opens (the question about the edited marks answered 是): nothing to take back.
    prompter.answers = {Prompter::Answer::Yes};
    // Opening another file empties the history: both menu items are disabled, and Ctrl+Z changes
    // nothing.
    open(media(Kind::Mp3));
    ASSERT_EQ(player.FileName(), media(Kind::Mp3));
    EXPECT_FALSE(menus().mnuRngUndo->isEnabled());
    EXPECT_FALSE(menus().mnuRngRedo->isEnabled());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(pc().ranges().hasSegments());

    // Marks that come with a list entry are where the history starts, not a step of it.
    const qint32 frames = pc().fileFrames();
    // Marks handed in with newPlay (here from a tenth to half of the frames) start the history
    // rather than being a step in it, so Ctrl+Z leaves them.
    pc().newPlay(media(Kind::Wav), QStringLiteral("%1-%2").arg(frames / 10).arg(frames / 2));
    ASSERT_TRUE(pc().ranges().hasSegments());
    EXPECT_FALSE(menus().mnuRngUndo->isEnabled());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(pc().ranges().hasSegments());
}

TEST_F(MainWindow, ThumbDragIsClampedAndSeeksOnRelease)
{
    open(media(Kind::Video25));
    QTest::mouseClick(win->videoArea(), Qt::LeftButton, {}, QPoint(5, 5));  // pause
    // The thumb is first moved to frame 20 with a track press.
    pressTrack(20 * unit());
    ASSERT_NEAR(player.getCurFrame(), 20, 1);

    SeekTrack *t = win->seekTrack();
    const QPoint grab = t->thumbRect().center();
    QTest::mousePress(t, Qt::LeftButton, {}, grab);
    QTest::mouseMove(t, QPoint(t->width() + 200, grab.y()));
    // Moving the mouse while dragging moves only the thumb; the device seeks on release.
    EXPECT_NEAR(player.getCurFrame(), 20, 1) << "no seek while dragging";
    // Dragged 200 pixels past the widget, the thumb stops at the track's right end, and the
    // release seeks to the last frame.
    EXPECT_NEAR(t->thumbRect().center().x(), SeekTrack::Margin + t->trackWidth(), 1.0)
        << "the thumb stops at the right end";
    QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(t->width() + 200, grab.y()));
    EXPECT_NEAR(sink.lastPlayFrom(), 100, 1);

    QTest::mousePress(t, Qt::LeftButton, {}, t->thumbRect().center());
    QTest::mouseMove(t, QPoint(-300, grab.y()));
    EXPECT_EQ(t->thumbRect().center().x(), SeekTrack::Margin) << "and at the left end";
    QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(-300, grab.y()));
    // Dragged past the left edge, the thumb stops at Margin, and the seek lands within a frame of
    // the start.
    EXPECT_LE(player.getCurFrame(), 1);

    // Within the track the thumb's centre follows the pointer and the seek lands under it.
    QTest::mousePress(t, Qt::LeftButton, {}, t->thumbRect().center());
    // Frame 50 in pixels; the drag must put the thumb's centre there and the seek must land at
    // frame 50.
    const QPoint middle(SeekTrack::Margin + int(std::lround(50 * unit())), grab.y());
    QTest::mouseMove(t, middle);
    EXPECT_NEAR(t->thumbRect().center().x(), middle.x(), 1.0);
    QTest::mouseRelease(t, Qt::LeftButton, {}, middle);
    EXPECT_NEAR(sink.lastPlayFrom(), 50, 1);

    // A click on the thumb without moving seeks where it stands.
    sink.log.clear();
    // The log is cleared first, so the play command found here comes from this click and not from
    // the earlier drag to 50.
    QTest::mouseClick(t, Qt::LeftButton, {}, t->thumbRect().center());
    EXPECT_NEAR(sink.lastPlayFrom(), 50, 1);
}

TEST_F(MainWindow, StepButtonsMenusAndTooltips)
{
    open(media(Kind::Video25));
    LumoButton *forward = button("mbForward");
    LumoButton *backward = button("mbBackward");
    // The default step values are 5 seconds for PgUp/PgDn and 5 frames for the arrows.
    EXPECT_EQ(forward->toolTip(), QStringLiteral("快轉 ( PgDn 鍵：5 秒，或 → 鍵：5 格 )"));
    EXPECT_EQ(backward->toolTip(), QStringLiteral("倒轉 ( PgUp 鍵：5 秒，或 ← 鍵：5 格 )"));
    EXPECT_TRUE(menus().mnuFB[1]->isChecked());

    // Per mode, one click on the button; the menu item picks the mode.
    struct Case { int item; bool forwardButton; qint32 from; qint32 expected; const char16_t *tip; };
    // Each case selects a mode through the menu and clicks one step button; for example, seconds
    // mode from 10: 10 + 5 × 25 = 135 is past 100 frames, so play starts at 99.
    const Case cases[] = {
        {0, true, 50, 55, u"快轉 ( PgDn 鍵：5 格，或 → 鍵：5 格 )"},
        {2, false, 50, 45, u"快轉 ( PgDn 鍵：5 ％，或 → 鍵：5 格 )"},
        {1, true, 10, 99, u"快轉 ( PgDn 鍵：5 秒，或 → 鍵：5 格 )"},   // beyond the end: last - 1
        {0, true, 99, 99, u"快轉 ( PgDn 鍵：5 格，或 → 鍵：5 格 )"},  // the last frame: last - 1
    };
    for (const Case &c : cases) {
        menus().mnuFB[c.item]->trigger();
        // The first three menu items act as one choice: only the selected one is checked.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(menus().mnuFB[i]->isChecked(), i == c.item) << "item " << i;
        EXPECT_EQ(forward->toolTip(), QString::fromUtf16(c.tip));
        player.setCurFrame(c.from, false);
        // The state is set to paused before each click, so the step follows the paused path.
        pc().setPlayState(PlaybackControl::Paused);
        QTest::mouseClick((c.forwardButton ? forward : backward)->hwnd(), Qt::LeftButton);
        EXPECT_EQ(sink.lastPlayFrom(), c.expected) << "item " << c.item << " from " << c.from;
    }
    EXPECT_EQ(pc().playState(), PlaybackControl::Paused);
    EXPECT_EQ(button("mbPause")->State(), ButtonState::Down);

    // The custom value of the current mode renames its item and the tooltips.
    menus().mnuFB[1]->trigger();
    // The custom value applies to the seconds mode made current on the line before.
    prompter.inputs = {QStringLiteral("100")};
    menus().mnuFB[4]->trigger();
    EXPECT_EQ(menus().mnuFB[1]->text(), QStringLiteral("使用秒數模式 ( 100 秒 )"));
    EXPECT_EQ(forward->toolTip(), QStringLiteral("快轉 ( PgDn 鍵：100 秒，或 → 鍵：5 格 )"));
    EXPECT_EQ(backward->toolTip(), QStringLiteral("倒轉 ( PgUp 鍵：100 秒，或 ← 鍵：5 格 )"));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(MainWindow, CustomSpeedFromTheMenuShowsInTheStatusLine)
{
    open(media(Kind::Video25));
    // 0 and 201 are refused with one message each; 150 is accepted on the third try.
    prompter.inputs = {QStringLiteral("0"), QStringLiteral("201"), QStringLiteral("150")};
    menus().mnuSpeed[10]->trigger();
    menus().mnuSpeed[10]->trigger();
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("你輸入了錯誤範圍的播放速度！"),
                                             QStringLiteral("你輸入了錯誤範圍的播放速度！")}));
    // Refused values leave normal speed checked and the custom item unchecked.
    EXPECT_TRUE(menus().mnuSpeed[4]->isChecked()) << "refused values change nothing";
    EXPECT_FALSE(menus().mnuSpeed[10]->isChecked());
    menus().mnuSpeed[10]->trigger();
    EXPECT_TRUE(menus().mnuSpeed[10]->isChecked());
    EXPECT_FALSE(menus().mnuSpeed[4]->isChecked());
    // 150 % goes to the device as 1500.
    EXPECT_EQ(player.getSpeed(), 1500);
    // The input box paused playback, so Space resumes it before the status line is checked.
    key(Qt::Key_Space);  // the input box paused; play on
    ASSERT_TRUE(waitFor([&] { return status().startsWith(QStringLiteral("正在播放")); }, 2000));
    EXPECT_TRUE(status().endsWith(QStringLiteral(" ％，播速 150 ％"))) << status().toStdString();

    menus().mnuSpeed[0]->trigger();
    // The 10 % item sends 100 to the device.
    EXPECT_EQ(player.getSpeed(), 100);
    EXPECT_TRUE(menus().mnuSpeed[0]->isChecked());
}

TEST_F(MainWindow, VolumeTrackAndMuteButton)
{
    open(media(Kind::Video25));
    VolumeTrack *track = win->volumeTrack();
    LumoButton *sound = button("mbSound");
    ASSERT_EQ(sound->State(), ButtonState::Up);
    auto pressAt = [&](double scale) {
        // Clicks at a point on the track's 0 to 1000 scale; for example, 400 is at 40 % of the
        // track's width.
        QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(int(scale * track->width() / 1000.0), track->height() / 2));
    };
    pressAt(400);
    const int set = win->controls().volume();
    // The tolerance is one pixel's worth of volume plus one, for the rounding in the pixel
    // conversion.
    EXPECT_NEAR(set, 400, 1000.0 / track->width() + 1);
    EXPECT_EQ(player.getVolume(), set);

    QTest::mouseClick(sound->hwnd(), Qt::LeftButton);
    EXPECT_EQ(sound->State(), ButtonState::Down);
    EXPECT_EQ(player.getVolume(), 0);
    // While muted, a press on the track changes neither the stored volume nor the device.
    pressAt(900);  // ignored while muted
    EXPECT_EQ(win->controls().volume(), set);
    EXPECT_EQ(player.getVolume(), 0);
    QTest::mouseClick(sound->hwnd(), Qt::LeftButton);
    EXPECT_EQ(sound->State(), ButtonState::Up);
    EXPECT_EQ(player.getVolume(), set);

    // Dragging the knob sets the volume where the pointer is, within the track.
    const int y = track->height() / 2;
    // During a drag the stored volume follows the pointer; past the right end it stops at 1000,
    // and the release sends it to the device.
    QTest::mousePress(track, Qt::LeftButton, {}, QPoint(int(200 * track->width() / 1000.0), y));
    QTest::mouseMove(track, QPoint(int(700 * track->width() / 1000.0), y));
    EXPECT_NEAR(win->controls().volume(), 700, 1000.0 / track->width() + 1);
    QTest::mouseMove(track, QPoint(track->width() + 50, y));
    EXPECT_EQ(win->controls().volume(), 1000);
    QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(track->width() + 50, y));
    EXPECT_EQ(player.getVolume(), 1000);

    // A file without sound makes the mute button unusable.
    open(media(Kind::Video23976));  // no sound
    EXPECT_EQ(sound->State(), ButtonState::Unusable);
}

TEST_F(MainWindow, VideoPlacementUnderTheSizeOptions)
{
    // The area fixed in SetUp, which the expected rectangles below assume.
    ASSERT_EQ(win->videoW(), 1000);
    ASSERT_EQ(win->videoH(), 400);
    open(video640());
    ASSERT_EQ(player.FileName(), video640());
    ASSERT_EQ(pc().playState(), PlaybackControl::Playing);
    // The picture is centred inside the one-pixel margin; a side longer than the area keeps
    // its far end at the area's edge (the player's placement rule).
    struct Case { bool keepWH, keepDef; QRect rect; };
    // For 640x480 in a 1000x400 area with the 1-pixel margin: keeping proportions gives 640 × 400
    // / 480 = 533 wide, at x = 1 + (1000 - 533) / 2 = 234. At its own size, x = 1 + (1000 - 640) /
    // 2 = 181, and since 480 is taller than 400 the bottom meets the area's edge at y = 1 + 400 -
    // 480 = -79.
    const Case cases[] = {
        {true, false, {1 + 234, 1, 533, 400}},    // proportions kept
        {false, false, {1, 1, 1000, 400}},        // stretched
        {false, true, {1 + 180, 1 - 80, 640, 480}},  // its own size
        {true, true, {1 + 180, 1 - 80, 640, 480}},   // own size wins
    };
    for (const Case &c : cases) {
        // Each option is toggled only when it differs from the case, because triggering a
        // checkable item flips it.
        if (menus().mnuKeepWH->isChecked() != c.keepWH)
            menus().mnuKeepWH->trigger();
        if (menus().mnuKeepDef->isChecked() != c.keepDef)
            menus().mnuKeepDef->trigger();
        EXPECT_EQ(win->pictureSize(), c.rect.size()) << c.keepWH << c.keepDef;
        EXPECT_EQ(pictureRect(), c.rect) << c.keepWH << c.keepDef;
    }
    EXPECT_TRUE(menus().mnuKeepWH->isEnabled());

    // Audio only: no picture, the 320x10 stand-in shape, and no size options.
    menus().mnuKeepDef->trigger();
    open(media(Kind::Wav));
    EXPECT_FALSE(menus().mnuKeepWH->isEnabled());
    EXPECT_FALSE(menus().mnuKeepDef->isEnabled());
    EXPECT_FALSE(menus().mnuSaveCap->isEnabled());
    EXPECT_EQ(win->pictureSize(), QSize(1000, 31));
    EXPECT_FALSE(pictureRect().isValid());
}

TEST(GetMediaNewSize, FitsKeepingProportions)
{
    struct Case { int areaW, areaH, w, h, expectW, expectH; };
    // Each case is area width and height, media width and height, and the expected size. 640x480
    // in 1000x800 fills the width: 1000 × 480 / 640 = 750. With no size, 320x10 is scaled instead:
    // 1000 wide gives 31, and 100 wide gives 3.
    const Case cases[] = {
        {1000, 400, 640, 480, 533, 400},
        {1000, 800, 640, 480, 1000, 750},
        {320, 10, 0, 0, 320, 10},      // no size: 320x10
        {1000, 400, 0, 0, 1000, 31},
        {100, 100, 300, 0, 100, 3},    // a zero side counts as no size
    };
    for (const Case &c : cases) {
        qint32 w = c.w, h = c.h;
        // getMediaNewSize rewrites w and h in place.
        frmMain::getMediaNewSize(c.areaW, c.areaH, w, h);
        EXPECT_EQ(QSize(w, h), QSize(c.expectW, c.expectH)) << c.areaW << "x" << c.areaH << " " << c.w << "x" << c.h;
    }
}

TEST_F(MainWindow, TwoHourFileShowsHoursInBothTimeLabels)
{
    // Two hours of silence makes both time labels use the hours form.
    open(twoHours());
    ASSERT_EQ(pc().playState(), PlaybackControl::Playing);
    EXPECT_EQ(win->totalTimeLabel()->text(), QStringLiteral("02:00:00"));
    EXPECT_EQ(win->curTimeLabel()->text(), QStringLiteral("00:00:00"));
    key(Qt::Key_Space);
    // Paused, then a press at half the track; the label must read about one hour, within 30 s.
    pressTrack(win->seekTrack()->trackWidth() / 2);
    ASSERT_TRUE(waitFor([&] { return player.getCurFrame() > 0; }, 5000));
    // One tick right away, so the label shows the new position without waiting for the timer.
    pc().tmrCheck_Timer();
    const QStringList parts = win->curTimeLabel()->text().split(QLatin1Char(':'));
    ASSERT_EQ(parts.size(), 3) << win->curTimeLabel()->text().toStdString();
    const int seconds = parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
    EXPECT_NEAR(seconds, 3600, 30) << win->curTimeLabel()->text().toStdString();

    // A 3 s WAV puts both labels back into minutes and seconds, with one colon.
    open(media(Kind::Wav));
    EXPECT_EQ(win->totalTimeLabel()->text(), QStringLiteral("00:03"));
    EXPECT_EQ(win->curTimeLabel()->text().count(QLatin1Char(':')), 1);
}

TEST_F(MainWindow, NarrowWindowsHideTheListButtonsAndTheMinimumHolds)
{
    LumoButton *start = button("mbRngStart");
    LumoButton *end = button("mbRngEnd");
    LumoButton *next = button("mbNextItem");
    LumoButton *forward = button("mbForward");
    EXPECT_TRUE(next->isVisible());
    // At full width the start-mark button sits 1 pixel after the next-item button, and the
    // end-mark button 2 pixels after the start-mark button.
    EXPECT_EQ(start->x(), next->x() + next->width() + 1);
    EXPECT_EQ(end->x(), start->x() + start->width() + 2);

    // At 330 pixels the list buttons hide, and the mark buttons move up to follow the forward
    // button with the same gaps.
    win->resize(330, win->height());
    QTest::qWait(20);
    EXPECT_FALSE(next->isVisible());
    EXPECT_FALSE(button("mbLastItem")->isVisible());
    EXPECT_EQ(start->x(), forward->x() + forward->width() + 1);
    EXPECT_EQ(end->x(), start->x() + start->width() + 2);

    // A window far below the minimum still leaves a video area of at least MinVideoW × MinVideoH.
    win->resize(100, 60);
    QTest::qWait(20);
    EXPECT_GE(win->videoW(), frmMain::MinVideoW);
    EXPECT_GE(win->videoH(), frmMain::MinVideoH);
}

TEST_F(MainWindow, ResizingKeepsTheThumbAtThePosition)
{
    open(media(Kind::Video25));
    QTest::mouseClick(win->videoArea(), Qt::LeftButton, {}, QPoint(5, 5));  // pause
    pressTrack(50 * unit());
    ASSERT_NEAR(player.getCurFrame(), 50, 1);
    const double before = unit();
    // Halving the window width shrinks the pixels per frame; the thumb must still sit at the
    // player's frame on the new scale.
    win->resize(win->width() / 2, win->height());
    QTest::qWait(20);
    ASSERT_LT(unit(), before);
    EXPECT_NEAR(win->seekTrack()->thumbRect().center().x(),
                SeekTrack::Margin + player.getCurFrame() * unit(), 1.0);
    // The track's width is always the frame count times the pixels per frame.
    EXPECT_NEAR(win->seekTrack()->trackWidth(), pc().fileFrames() * unit(), 0.01);
}

TEST_F(MainWindow, DropsPlayTheFirstFileOrTheText)
{
    const QString a = media(Kind::Wav), b = media(Kind::Mp3);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // Dragged over the window and dropped, as the window system delivers it.
    const QPointF at(win->width() / 2.0, win->height() / 3.0);
    // Drag-enter and drop events are built by hand and sent to the window, as the window system
    // would deliver them; the drop plays only the first of the two files, as a list entry.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(win.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(win.get(), &drop);
    EXPECT_EQ(player.FileName(), a);
    EXPECT_EQ(pc().listState(), ListState::FromList);

    QMimeData missing;
    missing.setUrls({QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/no-such-file.wav"))});
    // A drop of a path that does not exist is ignored: no message, and the current file keeps
    // playing.
    win->dropData(&missing);
    EXPECT_EQ(player.FileName(), a) << "a file that does not exist is ignored";
    EXPECT_TRUE(prompter.shown.isEmpty());

    QMimeData text;
    // Dropped text in the entry form, path plus U+2225 plus marks, opens the file with its marks.
    text.setText(media(Kind::Video25) + QChar(0x2225) + QStringLiteral("10-30"));
    win->dropData(&text);
    EXPECT_EQ(player.FileName(), media(Kind::Video25));
    EXPECT_EQ(pc().ranges().marksText(), QStringLiteral("10-30"));
}

TEST_F(MainWindow, LengthWarningIsCentredInTheVideoAreaAndActsAsSpace)
{
    const QString file = media(Kind::Mp3VbrNoXing);
    open(file);
    ASSERT_EQ(player.FileName(), file);
    // The chosen file makes the player correct its length, which shows the warning label.
    ASSERT_TRUE(player.lengthCorrected);
    QLabel *fault = win->faultLabel();
    ASSERT_TRUE(fault->isVisible());
    EXPECT_EQ(fault->text(), QStringLiteral("這是一個編碼有問題的 MP3 檔案\r\n該檔案的播放總長度可能不準確\r\n你可以重新編碼以解決它的問題"));
    // The label's centre must be the video area's centre, within a pixel.
    EXPECT_NEAR(fault->x() + fault->width() / 2.0, win->videoW() / 2.0, 1.0);
    EXPECT_NEAR(fault->y() + fault->height() / 2.0, win->videoH() / 2.0, 1.0);
    // A click on the label acts as Space; the file was playing, so it pauses.
    QTest::mouseClick(fault, Qt::LeftButton);
    EXPECT_EQ(pc().playState(), PlaybackControl::Paused);

    open(media(Kind::Mp3));
    EXPECT_FALSE(fault->isVisible()) << "the next file hides it";
}

// A playlist that records which of its pages the main window asked for.
class PageList : public FakeList {
public:
    // The page requests in the order they were made; a file-list request includes the path it was
    // given.
    QStringList asked;
    void showPlaylist() override { asked << QStringLiteral("list"); }
    void showMarkList() override { asked << QStringLiteral("marks"); }
    void showFileList(const QString &path) override { asked << QStringLiteral("files:") + path; }
};

TEST_F(MainWindow, KeysForThePlaylistPagesCaptureFullScreenAndStop)
{
    PageList pages;
    // The local playlist replaces the fixture's for this test only.
    win->setPlaylist(&pages);
    int captures = 0;
    win->setCaptureHandler([&] { ++captures; });

    // Before any file: F1 shows the playlist, and F3 and the explorer item show the file list with
    // an empty path. Home captures nothing.
    key(Qt::Key_F1);
    key(Qt::Key_F3);
    menus().mnuMyExplorer->trigger();
    key(Qt::Key_Home);
    EXPECT_EQ(captures, 0) << "nothing to capture without a picture";
    const QString file = media(Kind::Video25);
    open(file);
    // With a file open, F2 shows the mark list and F3 passes the open file's path.
    key(Qt::Key_F2);
    key(Qt::Key_F3);
    menus().mnuList->trigger();
    menus().mnuRngEdit->trigger();
    EXPECT_EQ(pages.asked, (QStringList{QStringLiteral("list"), QStringLiteral("files:"),
                                        QStringLiteral("files:"), QStringLiteral("marks"),
                                        QStringLiteral("files:") + file, QStringLiteral("list"),
                                        QStringLiteral("marks")}));
    // Home and the save-picture item each call the capture handler once, for two in all.
    key(Qt::Key_Home);
    menus().mnuSaveCap->trigger();
    EXPECT_EQ(captures, 2);
    open(media(Kind::Wav));
    key(Qt::Key_Home);
    EXPECT_EQ(captures, 2) << "an audio file has no picture to capture";

    const bool wasMaximized = win->isMaximized();
    // Esc toggles maximising and the full-screen item toggles it back; each is waited for up to a
    // second, since the window manager applies it.
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return win->isMaximized() != wasMaximized; }, 1000));
    menus().mnuScnFull->trigger();
    EXPECT_TRUE(waitFor([&] { return win->isMaximized() == wasMaximized; }, 1000));

    key(Qt::Key_Delete);
    EXPECT_EQ(pc().playState(), PlaybackControl::Stopped);
    EXPECT_EQ(status(), QStringLiteral("結束播放"));
    // While stopped, the step keys do nothing, and the state stays stopped.
    key(Qt::Key_Right);  // disabled while stopped
    EXPECT_EQ(pc().playState(), PlaybackControl::Stopped);
    // Points the window back at the fixture's list, because `pages` is destroyed when the test
    // body ends, before TearDown.
    win->setPlaylist(&list);
}

TEST_F(MainWindow, CloseGuardDecidesWhetherTheWindowCloses)
{
    int asked = 0;
    bool allow = false;
    // The guard runs on every close request; false keeps the window open, and true lets it close.
    win->setCloseGuard([&] { ++asked; return allow; });
    win->close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(win->isVisible());
    allow = true;
    win->close();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(win->isVisible());
}

// The menu tree as captions, depth by indentation, "-" for a separator.
QStringList menuTree(const QList<QAction *> &actions, const QString &indent = QString())
{
    // Depth is two spaces of indent per submenu level, and each submenu's items follow its own
    // line.
    QStringList lines;
    for (QAction *a : actions) {
        lines << indent + (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (a->menu())
            lines << menuTree(a->menu()->actions(), indent + QStringLiteral("  "));
    }
    return lines;
}

TEST_F(MainWindow, MenuTreeCaptions)
{
    // The whole expected menu bar, one caption per '|'-separated item, with the same indentation
    // that menuTree produces.
    const QStringList expected = QStringLiteral(
        "檔案|  開啟新的檔案|  開啟上次檔案|  另存目前檔案|  -|  前往檔案列表　　F3|  前往檔案總管|  -|"
        "  移除本軟體|  開啟安裝目錄|  立即儲存設定|  -|  結束 ( 儲存設定 )|  結束 ( 不儲存設定 )|"
        "播放|  前往播放清單　　　F1|  加入目前檔案到|    播放清單一|    播放清單二|    播放清單三|"
        "    播放清單四|    多媒體合併清單|    一般檔案合併清單|    -|    總是自動附加標記|"
        "    總是加到清單末尾|  -|  啟動時顯示播放清單|  -|  影片維持長寬比例|  影片維持原始大小|  -|"
        "  切換畫面最大化　　Esc|  -|  設定播放速度|    10% 播放速度|    25% 播放速度|    50% 播放速度|"
        "    75% 播放速度|    正常播放 (100%)|    125% 播放速度|    150% 播放速度|    175% 播放速度|"
        "    200% 播放速度|    -|    自訂播放速度|  設定倒轉快轉|    使用影格模式 ( 5 格 )|"
        "    使用秒數模式 ( 5 秒 )|    使用比例模式 ( 5 ％ )|    -|    自訂目前模式的數值|"
        "標記剪輯|  另存畫面　　　　　Home|  另存裁剪|  另存分割|  -|  前往標記清單　　 　F2|  清除所有標記|"
        "  標記對齊關鍵畫格|"
        "  -|  單次播放標記　　 　Enter|  循環播放標記　   Ctr+Enter|"
        "  -|  復原　　　　　　　Ctrl+Z|  重做　　　　　　　Ctrl+Y|"
        "進階處理|  多媒體合併|  多媒體切割|  一般檔案合併|  一般檔案切割|  -|  標籤內容修改|    MP2、MP3|"
        "    RealMedia 類型|    WMV、WMA、ASF|  -|  MP3 音量調整|"
        "說明|  捐助 ......|  最新公告|  不能播放 MP3？|  作者的部落格|  說明主題|  -|  Trimvale 教學|"
        "  查看最新版本|  -|  下載附加元件|"
        "    K-Lite Mega Codec Pack ( 播放非 Windows Media Files 與特殊格式所需 )|  下載家族軟體|"
        "    ReelSlicer|    ReelWelder|    -|    chipsaw|    riffclip|    riffjoin|    mcish|  -|"
        "  關於 Trimvale").split(QLatin1Char('|'));
    EXPECT_EQ(menuTree(win->menuBar()->actions()), expected);
    // The default checked items: adding to the list's end, normal speed and the seconds step mode.
    EXPECT_TRUE(menus().mnuToListEnd->isChecked());
    EXPECT_TRUE(menus().mnuSpeed[4]->isChecked());
    EXPECT_TRUE(menus().mnuFB[1]->isChecked());
}

// Receives the addresses the help menu opens.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs received through the handler, in the order they were opened.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

TEST_F(MainWindow, HelpPagesAreShippedDocumentsAndAboutShowsItsWindow)
{
    UrlCatcher catcher;
    // Routes every file URL that QDesktopServices opens to the catcher's open slot instead of the
    // desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // The help folder comes from a compile-time definition and needs its trailing separator.
    win->setHelpFolder(QStringLiteral(TRIMVALE_HELP_PARENT) + QLatin1Char('/'));
    QList<QAction *> pages{menus().mnuMoney, menus().mnuNotice, menus().mnuCantPlayMp3,
                           menus().mnuDiscuss, menus().mnuLearn, menus().mnuUpdate,
                           menus().mnuDlPlus[0]};
    // Separators in the family submenu open nothing, so they are left out of the count.
    for (QAction *family : menus().mnuDlFamily)
        if (!family->isSeparator())
            pages << family;
    for (QAction *page : pages)
        page->trigger();
    // The note's links open pages of the help too.
    for (const char *name : {"lblNotice", "lblBlog", "lblMoney"}) {
        auto *link = win->findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(link, nullptr) << name;
        // The link's target is the text between the first pair of double quotes in the label's
        // markup.
        const QString href = link->text().section(QLatin1Char('"'), 1, 1);
        emit link->linkActivated(href);
    }
    // The handler is removed before the checks, so no later file URL reaches the catcher once it
    // is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // One URL for each menu page plus one for each of the three note links; each must be an
    // existing local file.
    ASSERT_EQ(catcher.urls.size(), pages.size() + 3);
    for (const QUrl &url : catcher.urls) {
        ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile()) << url.toString().toStdString();
    }

    // The about item shows its window through the prompter, titled with the product name.
    menus().mnuAbout->trigger();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("關於 Trimvale"));
}

}  // namespace

int main(int argc, char **argv)
{
    // Runs the widget tests with a setup that selects the "null" audio output and a teardown that
    // shuts the player system down.
    return testsupport::runWidgetTests(
        argc, argv,
        [](QApplication &) {
            mci::MciSystem::instance().setAudioOutput("null");
            return 0;
        },
        [] { mci::MciSystem::instance().shutdown(); });
}

#include "frmMainTest.moc"
