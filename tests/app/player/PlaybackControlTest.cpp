// The playback model on the real player and generated media: opening, play errors, marks by
// key, segment runs, seeks, steps, speed, volume and list continuation.
#include "KeyMap.h"
#include "MCI.h"
#include "MciSystem.h"
#include "PlaybackControl.h"
#include "PlaybackKit.h"
#include "PositionControls.h"
#include "TestMedia.h"
#include "cut/TimeText.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <chrono>
#include <thread>

using testmedia::Kind;

namespace {

// Builds the absolute path of one of the generated test media files as a QString, so the player
// sees the same path the tests compare against.
QString media(Kind kind)
{
    return QString::fromStdString(testmedia::path(kind));
}

// Blocks the test thread for `ms` milliseconds so the real player can advance between timer ticks.
void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Fixture that wires one real MCI player, a recording prompter, a fake playlist, the playback
// model, its position controls and the key map. The members are declared in construction order:
// the sink before the player that logs through it, the player and prompter before the model, and
// the model before the controls and keys that take it.
class Playback : public ::testing::Test {
protected:
    // Selects the "null" audio output once for the whole suite, before any test opens a file.
    static void SetUpTestSuite() { mci::MciSystem::instance().setAudioOutput("null"); }
    void SetUp() override
    {
        // Before each test, the model gets the fake playlist and a video host, so list commands
        // and video playback have somewhere to go.
        pc.setPlaylist(&list);
        pc.setVideoHost(1);
    }
    // Closes every device the test opened, so the next test starts with no open file.
    void TearDown() override { player.closeAllMCI(); }

    // Ticks as the timer would until the window reaches its stopped look; the segments that
    // were playing, one entry per change.
    QList<int> tickUntilStopped(int maxMs)
    {
        // Only changes are recorded: a segment that keeps playing across several ticks appears
        // once, so {0, 1} means segment 0 and then segment 1.
        QList<int> runs;
        // Stops at the stopped state or when the budget runs out, in 150 ms steps; for example,
        // maxMs 6000 allows at most 40 ticks.
        for (int waited = 0; waited < maxMs && pc.playState() != PlaybackControl::Stopped;
             waited += 150) {
            if (runs.isEmpty() || runs.last() != pc.curPlaySeg())
                runs << pc.curPlaySeg();
            sleepMs(150);
            // The tick is called by hand because no event loop runs the model's timer in these
            // tests.
            pc.tmrCheck_Timer();
        }
        return runs;
    }
    // Feeds a key to the key map exactly as the window would, and returns whether the map handled
    // it.
    bool key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { return keys.keyDown(k, m); }
    // Moves the player and marks with a key there.
    void markAt(qint32 frame, int k)
    {
        // The player is moved directly rather than through the model, and the state is set to
        // paused, so the mark keys act as they would on a paused player at that frame.
        player.setCurFrame(frame, false);
        pc.setPlayState(PlaybackControl::Paused);
        key(k);
    }

    // Logs every command string sent to the device; lastPlayFrom reads from it.
    RecordingSink sink;
    MCI player{&sink};
    RecordingPrompter prompter;
    FakeList list;
    PlaybackControl pc{player, prompter};
    PositionControls controls{pc};
    KeyMap keys{pc, controls};
};

// Opens a 25 fps, 100-frame video through the single-file path and checks the panel, the thumb,
// pausing, resuming and stopping.
TEST_F(Playback, OpensAndPlaysAVideo)
{
    pc.setTrackWidth(400);
    // The path is wrapped in double quotes to check that playSingle accepts a quoted path as it
    // would arrive from a command line.
    pc.playSingle(QStringLiteral("\"") + media(Kind::Video25) + QStringLiteral("\""), false);
    ASSERT_TRUE(player.isSuccess());
    const PanelState &p = pc.panel();
    EXPECT_EQ(pc.playState(), PlaybackControl::Playing);
    EXPECT_EQ(pc.listState(), ListState::Single);
    EXPECT_TRUE(pc.isTickEnabled());
    // 100 frames at 0.04 s each is 4 s, which shows as "00:04"; with a 400-pixel track each frame
    // takes 400 / 100 = 4 pixels.
    EXPECT_EQ(pc.fileFrames(), 100);
    EXPECT_FLOAT_EQ(pc.ranges().secPerFrame(), 0.04f);
    EXPECT_FLOAT_EQ(pc.ranges().unitWidth(), 4.0f);
    EXPECT_EQ(p.status, QStringLiteral("正在播放，進度 0 ％，播速 100 ％"));
    const QString name = QFileInfo(media(Kind::Video25)).fileName();
    EXPECT_EQ(p.caption, QStringLiteral(" ") + name + QStringLiteral(" - Trimvale"));
    EXPECT_EQ(p.fileName, name);
    EXPECT_EQ(p.totalTime, QStringLiteral("00:04"));
    EXPECT_EQ(p.curTimeLayout, 2);
    // play[0] is the normal play button; play[1] and play[2] are the segment-run buttons that
    // Enter and Ctrl+Enter press.
    EXPECT_EQ((std::array<ButtonState, 3>{p.play[0], p.pause, p.stop}), (std::array<ButtonState, 3>{ButtonState::Down, ButtonState::Up, ButtonState::Up}));
    EXPECT_EQ(p.rngStart, ButtonState::Up);
    EXPECT_EQ(p.rngEnd, ButtonState::Unusable);
    EXPECT_TRUE(p.captureEnabled);

    // The tick moves the thumb once playback has advanced; at most a few seconds on a busy machine.
    for (int waited = 0; waited < 5000 && !(p.thumbCentre > 0); waited += 50) {
        // Polls for up to 5 s in 50 ms steps until a tick has moved the thumb off zero.
        sleepMs(50);
        pc.tmrCheck_Timer();
    }
    EXPECT_GT(p.thumbCentre, 0);
    EXPECT_TRUE(p.status.startsWith(QStringLiteral("正在播放，進度 ")));
    EXPECT_TRUE(p.status.endsWith(QStringLiteral(" ％，播速 100 ％")));

    // Space toggles between playing and paused; Delete stops.
    key(Qt::Key_Space);
    EXPECT_EQ(pc.playState(), PlaybackControl::Paused);
    EXPECT_EQ((std::array<ButtonState, 2>{p.play[0], p.pause}), (std::array<ButtonState, 2>{ButtonState::Up, ButtonState::Down}));
    EXPECT_TRUE(p.status.startsWith(QStringLiteral("暫停播放，進度 ")));
    key(Qt::Key_Space);
    EXPECT_EQ(pc.playState(), PlaybackControl::Playing);
    EXPECT_EQ(player.getStatus(), QStringLiteral("playing"));

    key(Qt::Key_Delete);
    EXPECT_EQ(pc.playState(), PlaybackControl::Stopped);
    EXPECT_EQ(p.status, QStringLiteral("結束播放"));
    EXPECT_EQ((std::array<ButtonState, 4>{p.play[0], p.pause, p.stop, p.forward}),
              (std::array<ButtonState, 4>{ButtonState::Up, ButtonState::Unusable, ButtonState::Down, ButtonState::Unusable}));
    EXPECT_FALSE(pc.isTickEnabled());
    // Once stopped, the seek track refuses input until play starts again.
    EXPECT_FALSE(p.seekEnabled);
    // Played again after the stop, the seek track takes clicks and drags again.
    pc.mbPlay_Click();
    EXPECT_EQ(pc.playState(), PlaybackControl::Playing);
    EXPECT_TRUE(p.seekEnabled);
}

TEST_F(Playback, AFileThatCannotBePlayedSaysSoExactly)
{
    // A file name that is never created in the media folder, so opening it must fail.
    const QString missing = QString::fromStdString(testmedia::folder()) + QStringLiteral("/無此檔案.mp4");
    pc.playSingle(missing, false);
    // Exactly one message box is shown; its text begins with the path and ends with a pointer to
    // the add-on download item in the help menu.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("錯誤訊息"));
    const QString text = prompter.shown[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("出現錯誤，無法播放指定的檔案：\r\n") + missing
                                + QStringLiteral("\r\n\r\n可能是因為檔案不存在，或者是格式不支援\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("參考本軟體的「說明」-->「下載附加元件」")));
    EXPECT_EQ(pc.panel().status, QStringLiteral("無法播放"));
    EXPECT_EQ(pc.playState(), PlaybackControl::Stopped);
    // After a failed open there is no single file or list entry playing.
    EXPECT_EQ(pc.listState(), ListState::None);
    EXPECT_FALSE(pc.panel().captureEnabled);
}

TEST_F(Playback, BracketKeysMarkStartStartEndAndRejectAZeroWidthEnd)
{
    // Opens with an empty marks text, so the file starts with no segments.
    pc.newPlay(media(Kind::Video25), QString());
    ASSERT_TRUE(player.isSuccess());
    markAt(10, Qt::Key_BracketLeft);
    markAt(20, Qt::Key_BracketLeft);   // a second start moves the open segment's start
    markAt(40, Qt::Key_BracketRight);
    const QList<RangeSegment> &segs = pc.ranges().segments();
    // The second start at 20 replaced the first one at 10 instead of opening another segment, and
    // the end at 40 closed it with length 40 - 20 = 20.
    ASSERT_EQ(segs.size(), 1);
    EXPECT_EQ(segs[0].startPos, 20);
    EXPECT_EQ(segs[0].lengthPos, 20);
    EXPECT_TRUE(segs[0].isClosed());

    markAt(50, Qt::Key_BracketLeft);
    markAt(50, Qt::Key_BracketRight);  // no width on the track: dropped
    // A start and end on the same frame are both dropped: the count stays at one and the marks
    // text shows only 20-40.
    EXPECT_EQ(pc.ranges().segments().size(), 1);
    EXPECT_EQ(pc.ranges().marksText(), QStringLiteral("20-40"));
}

// Two closed segments, 10-25 and 60-75, are each 15 frames, or 0.6 s at 25 fps, so a single run
// ends within the six-second budget.
TEST_F(Playback, EnterPlaysTheSegmentsOnceInOrderAndCtrlEnterCycles)
{
    pc.newPlay(media(Kind::Video25), QString());
    markAt(10, Qt::Key_BracketLeft);
    markAt(25, Qt::Key_BracketRight);
    markAt(60, Qt::Key_BracketLeft);
    markAt(75, Qt::Key_BracketRight);
    ASSERT_EQ(pc.ranges().marksText(), QStringLiteral("10-25 60-75"));

    key(Qt::Key_Return);
    // frontPlay 1 is the single segment run and 2 is the looping run; during either, the
    // start-mark button is unusable.
    EXPECT_EQ(pc.panel().frontPlay, 1);
    EXPECT_EQ(pc.panel().play[1], ButtonState::Down);
    EXPECT_EQ(pc.panel().rngStart, ButtonState::Unusable);
    EXPECT_EQ(tickUntilStopped(6000), (QList<int>{0, 1}));
    EXPECT_EQ(pc.playState(), PlaybackControl::Stopped);
    // The handle and the clock tell the same place: where the device stands after the run.
    {
        // The thumb position as a fraction of the track is compared with the device frame out of
        // 100, within 2 %. The clock text must equal that same fraction of the total time,
        // formatted with the panel's layout.
        const double at = pc.panel().thumbCentre / pc.trackWidth();
        EXPECT_NEAR(at, double(player.getCurFrame()) / 100.0, 0.02);
        EXPECT_EQ(pc.panel().curTime, TimeText::format(float(pc.panel().totalSeconds * at),
                                                       pc.panel().curTimeLayout, 0));
    }

    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pc.panel().frontPlay, 2);
    QList<int> seen;
    // Ticks up to 30 times, 150 ms apart, and stops once three segment changes have been seen.
    for (int i = 0; i < 30 && seen.size() < 3; ++i) {
        if (seen.isEmpty() || seen.last() != pc.curPlaySeg())
            seen << pc.curPlaySeg();
        sleepMs(150);
        pc.tmrCheck_Timer();
    }
    EXPECT_EQ(seen, (QList<int>{0, 1, 0})) << "the loop runs through every segment and back";
    EXPECT_EQ(pc.playState(), PlaybackControl::Playing);

    // A seek on the track ends the run; normal play goes on from there.
    controls.seekPress(pc.trackWidth() * 0.4);
    // The press at 40 % of the track ends the segment run and puts the normal play button back
    // down; 40 % of 100 frames is frame 40, within 3 frames.
    EXPECT_FALSE(player.isRngPlaying());
    EXPECT_EQ(pc.panel().frontPlay, 0);
    EXPECT_EQ(pc.panel().play[0], ButtonState::Down);
    EXPECT_EQ((std::array<ButtonState, 2>{pc.panel().rngStart, pc.panel().rngEnd}),
              (std::array<ButtonState, 2>{ButtonState::Up, ButtonState::Unusable}));
    EXPECT_NEAR(player.getCurFrame(), 40, 3);
}

TEST_F(Playback, StepsInEachModeAndAtTheLastFrame)
{
    pc.newPlay(media(Kind::Video25), QString());
    // Steps are tested from the paused state, and every row must leave the player paused.
    key(Qt::Key_Space);  // paused
    // The rows' results bear out step values of 5 frames, 1 second and 5 percent.
    controls.setStepSettings(1, {5, 1, 5});
    struct Row { int mode; int key; qint32 from; qint32 expected; bool paused; };
    // The arrow keys always step by the frame value; PgUp and PgDn use the selected mode. For
    // example, seconds mode from 90: 90 + 25 = 115 is past 100 frames, so the play starts at 99.
    // From 10 back by 25 frames it clamps at 0.
    const Row rows[] = {
        {1, Qt::Key_Left, 50, 45, true},       // arrows step by frames and pause
        {1, Qt::Key_Right, 50, 55, true},
        {0, Qt::Key_PageDown, 50, 55, true},   // frame mode
        {2, Qt::Key_PageUp, 50, 45, true},     // 5 % of 100 frames
        {1, Qt::Key_PageDown, 20, 45, true},   // 1 s at 25 fps
        {1, Qt::Key_PageDown, 90, 99, true},   // beyond the end: the last frame - 1, paused
        {0, Qt::Key_Right, 99, 99, true},      // a frame step at the last frame
        {1, Qt::Key_PageUp, 10, 0, true},      // before the start
    };
    for (const Row &r : rows) {
        // mnuFB_Click with 0, 1 or 2 selects the step mode; index 4 is the custom-value entry.
        controls.mnuFB_Click(r.mode);
        player.setCurFrame(r.from, false);
        pc.setPlayState(PlaybackControl::Paused);
        key(r.key);
        // The frame after "from" in the last play command sent to the device, which is where the
        // step actually sent the player.
        EXPECT_EQ(sink.lastPlayFrom(), r.expected)
            << "mode " << r.mode << " key " << r.key << " from " << r.from;
        EXPECT_EQ(pc.playState(), PlaybackControl::Paused);
        EXPECT_EQ(pc.panel().pause, ButtonState::Down);
    }
    // No step, including the clamped ones, shows a message.
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(Playback, CustomStepValueAndTooltips)
{
    // Seconds mode is made current first, so the custom value entered through item 4 applies to
    // the seconds step.
    controls.mnuFB_Click(1);
    // Answers to three input boxes, in order: 100 is accepted, 101 is out of the 1 to 100 range,
    // and the empty answer counts as a cancel.
    prompter.inputs = {QStringLiteral("100"), QStringLiteral("101"), QStringLiteral("")};
    controls.mnuFB_Click(4);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].prompt,
              QStringLiteral("請輸入倒轉與快轉的秒數模式數值\r\n\r\n輸入條件為介於 1 到 100 之間的整數\r\n例如，目前的數值是："));
    // The input box is pre-filled with the current seconds value.
    EXPECT_EQ(prompter.asked[0].defaultText, QStringLiteral("5"));
    EXPECT_EQ(controls.stepValues()[1], 100);
    // Only the PgUp and PgDn half of the tooltips changes; the arrow keys still show 5 frames.
    EXPECT_EQ(pc.panel().forwardTip, QStringLiteral("快轉 ( PgDn 鍵：100 秒，或 → 鍵：5 格 )"));
    EXPECT_EQ(pc.panel().backwardTip, QStringLiteral("倒轉 ( PgUp 鍵：100 秒，或 ← 鍵：5 格 )"));
    EXPECT_EQ(controls.fbCaptions()[1], QStringLiteral("使用秒數模式 ( 100 秒 )"));

    controls.mnuFB_Click(4);  // 101: refused
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("你輸入了錯誤範圍的模式數值！"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("錯誤訊息"));
    // An empty answer neither changes the value nor shows a second error.
    controls.mnuFB_Click(4);  // empty: nothing changes
    EXPECT_EQ(controls.stepValues()[1], 100);
    EXPECT_EQ(prompter.shown.size(), 1);
}

TEST_F(Playback, CustomSpeedAndRefusedValues)
{
    pc.newPlay(media(Kind::Video25), QString());
    // The first two answers, 0 and 201, are refused with the same message; the third, 150, is
    // accepted.
    prompter.inputs = {QStringLiteral("0"), QStringLiteral("201"), QStringLiteral("150")};
    controls.mnuSpeed_Click(10);
    controls.mnuSpeed_Click(10);
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("你輸入了錯誤範圍的播放速度！"),
                                             QStringLiteral("你輸入了錯誤範圍的播放速度！")}));
    // Speed is held in tenths of a percent: 1000 is 100 %, and an input of 150 becomes 1500.
    EXPECT_EQ(pc.speed(), 1000);
    // Menu item 4 is normal speed and item 10 is the custom-speed entry; a refused value keeps
    // item 4 checked.
    EXPECT_EQ(controls.checkedSpeedItem(), 4);
    EXPECT_EQ(prompter.asked[0].defaultText, QStringLiteral("100"));
    controls.mnuSpeed_Click(10);
    EXPECT_EQ(pc.speed(), 1500);
    EXPECT_EQ(controls.checkedSpeedItem(), 10);
    EXPECT_EQ(player.getSpeed(), 1500);
    EXPECT_EQ(pc.playState(), PlaybackControl::Paused) << "the input box pauses first";
    player.setCurFrame(30, false);
    // After the device is moved, one tick rewrites the status line with the new speed.
    pc.tmrCheck_Timer();
    EXPECT_TRUE(pc.panel().status.endsWith(QStringLiteral(" ％，播速 150 ％"))) << pc.panel().status.toStdString();

    pc.newPlay(media(Kind::Video25), QString());
    EXPECT_EQ(pc.speed(), 1000) << "every new file plays at normal speed";
    EXPECT_EQ(controls.checkedSpeedItem(), 4);
}

TEST_F(Playback, VolumeAndMute)
{
    // A stored value above the range is set before any file opens, to check that it is clamped
    // when sent.
    controls.setVolumeValue(2000);
    controls.initVolume(true);
    // With no file open, the mute button is unusable.
    EXPECT_EQ(pc.panel().sound, ButtonState::Unusable);
    pc.newPlay(media(Kind::Video25), QString());
    EXPECT_EQ(pc.panel().sound, ButtonState::Up);
    // The stored 2000 reaches the device as 1000.
    EXPECT_EQ(player.getVolume(), 1000) << "a stored volume above 1000 is sent as 1000";
    controls.volumePress(400);
    EXPECT_EQ(controls.volume(), 400);
    EXPECT_EQ(player.getVolume(), 400);
    controls.mbSound_Click();
    EXPECT_EQ(pc.panel().sound, ButtonState::Down);
    EXPECT_EQ(player.getVolume(), 0);
    // While muted the volume track ignores presses, and unmuting restores the last set volume of
    // 400.
    controls.volumePress(900);  // ignored while muted
    EXPECT_EQ(controls.volume(), 400);
    controls.mbSound_Click();
    EXPECT_EQ(player.getVolume(), 400);

    pc.newPlay(media(Kind::Video23976), QString());
    EXPECT_EQ(pc.panel().sound, ButtonState::Unusable) << "a file without sound disables the mute button";
}

TEST_F(Playback, ListContinuationAndStopByPlayMode)
{
    // Three entries: a video, a WAV and an MP3.
    const QString a = media(Kind::Video25), b = media(Kind::Wav), c = media(Kind::Mp3);
    list.entries = {a, b, c};
    list.selected = 2;
    // Next wraps from the last entry to the first whatever the mode.
    pc.mbNextItem_Click();
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(player.FileName(), a);
    EXPECT_EQ(pc.listState(), ListState::FromList);
    pc.mbLastItem_Click();
    EXPECT_EQ(list.selected, 2);
    EXPECT_EQ(player.FileName(), c);

    // selectedAfter is the entry index after Delete; playing tells whether the next entry started.
    struct Row { int mode; int selectedAfter; bool playing; };
    // Stop moves on in repeat-list and random play only; repeat-file play stops too.
    const Row rows[] = {{0, 0, false}, {1, 0, false}, {2, 1, true}, {3, 2, true}};
    for (const Row &r : rows) {
        list.mode = r.mode;
        list.randomPick = 2;
        list.selected = 0;
        // An empty path with the list flag plays the selected list entry, here entry 0.
        pc.playSingle(QString(), true);
        ASSERT_EQ(player.FileName(), a);
        key(Qt::Key_Delete);
        EXPECT_EQ(list.selected, r.selectedAfter) << "mode " << r.mode;
        EXPECT_EQ(pc.playState() == PlaybackControl::Playing, r.playing) << "mode " << r.mode;
    }
    // A file that ends moves on in list mode 2.
    list.mode = 2;
    // Entry 1 is the WAV, whose end is reached by seeking close to its last frame.
    list.selected = 1;
    pc.playSingle(QString(), true);
    // A budget of 1 ms allows at most one tick, which updates the model once before the seek.
    tickUntilStopped(1);
    // Seeks to ten frames before the end so the file finishes within a few ticks.
    player.setCurFrame(player.getTotalFrames() - 10, true);
    // Ticks up to 20 times, 150 ms apart, until the player has moved on from the WAV.
    for (int i = 0; i < 20 && player.FileName() == b; ++i) {
        sleepMs(150);
        pc.tmrCheck_Timer();
    }
    EXPECT_EQ(player.FileName(), c);
    EXPECT_EQ(list.selected, 2);
    // Both stop buttons are left up once the next entry plays.
    EXPECT_EQ(list.stopCurrent, ButtonState::Up);
    EXPECT_EQ(list.stopAll, ButtonState::Up);
}

TEST_F(Playback, EntryMarksAndTheEditingQuestion)
{
    const QString video = media(Kind::Video25);
    // An entry text holds the path and its marks, joined by the character U+2225.
    pc.playSingle(video + QChar(0x2225) + QStringLiteral("10-30 50-60"), false);
    EXPECT_EQ(pc.ranges().marksText(), QStringLiteral("10-30 50-60"));
    EXPECT_TRUE(player.isRngPlaying()) << "the first segment plays once";
    // The range playback ends at frame 30, the end of the first segment.
    EXPECT_EQ(player.rngEnd(), 30);
    EXPECT_EQ(pc.curPlaySeg(), 0);

    pc.playSingle(video + QChar(0x2225) + QStringLiteral("500-600"), false);
    // 500-600 lies past the 100 frames of the video, so no segment is kept.
    EXPECT_FALSE(pc.ranges().hasSegments()) << "a first pair beyond the length drops the list";
    EXPECT_FALSE(player.isRngPlaying());

    // While segments are edited another file asks first; No keeps everything.
    markAt(10, Qt::Key_BracketLeft);
    // The prompter answers No, so the current file and its open segment must stay.
    prompter.answers = {Prompter::Answer::No};
    pc.playSingle(media(Kind::Wav), false);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("注意事項"));
    // The question text comes from newPlayQuestion with the incoming file's path.
    EXPECT_EQ(prompter.shown[0].text, PlaybackControl::newPlayQuestion(media(Kind::Wav)));
    EXPECT_TRUE(prompter.shown[0].text.startsWith(
        QStringLiteral("某個多媒體檔案正準備接續播放\r\n但是你目前處於標記編輯的狀態\r\n\r\n按「是」則允許該多媒體的播放")));
    EXPECT_EQ(player.FileName(), video);
    EXPECT_EQ(pc.ranges().segments().size(), 1);
    prompter.answers = {Prompter::Answer::Yes};
    // Yes lets the WAV play, clears the segments, and remembers the video as the previous file for
    // the play-last command.
    pc.playSingle(media(Kind::Wav), false);
    EXPECT_EQ(player.FileName(), media(Kind::Wav));
    EXPECT_FALSE(pc.ranges().hasSegments());
    EXPECT_EQ(pc.prevFile(), video);
    EXPECT_TRUE(pc.panel().playLastEnabled);
}

} // namespace
