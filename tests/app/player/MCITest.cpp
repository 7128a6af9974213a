// The MCI player object against a recording sink: the exact command strings and the way
// replies become numbers, words and state.
#include "FakeMciDevice.h"
#include "MCI.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh fake device and an MCI that sends every command to it. The message box
// and the MP3 length probe are replaced by recorders, so tests can read what was shown and count
// probe calls.
class MCIStrings : public ::testing::Test {
protected:
    FakeMciDevice device;
    MCI mci{&device};
    QStringList messages;
    // The seconds the probe reports. The default 0 is a value the length check never corrects to.
    float probeSeconds = 0;
    int probeCalls = 0;

    void SetUp() override
    {
        mci.setMessageBox([this](const QString &text) { messages << text; });
        mci.setLengthProbe([this](const QString &) {
            ++probeCalls;
            return probeSeconds;
        });
    }

    // A video of 1000 frames (40 s) opened under "Trimvale" in window 77; the log emptied.
    void openVideo()
    {
        // The path has a space and backslashes to exercise quoting, and the window handle 77
        // becomes the parent in the open string.
        mci.openMCI(QStringLiteral("C:\\media\\clip one.mpg"), 77, QStringLiteral("Trimvale"));
        ASSERT_TRUE(mci.isSuccess());
        // Clearing drops the open's four strings, so each test sees only its own commands.
        device.clear();
    }
};

TEST_F(MCIStrings, OpenSendsStopCloseOpenAndTimeFormat)
{
    mci.openMCI(QStringLiteral("C:\\media\\clip one.mpg"), 77, QStringLiteral("Trimvale"));
    // Every open first stops and closes the alias, even when nothing is open yet, and sets frames
    // as the time format afterwards.
    EXPECT_EQ(device.log, QStringList({
                              "stop Trimvale",
                              "close Trimvale",
                              "open \"C:\\media\\clip one.mpg\" type mpegvideo alias Trimvale parent 77 style child",
                              "set Trimvale time format frames",
                          }));
    EXPECT_TRUE(mci.isSuccess());
    EXPECT_EQ(mci.deviceType(), "mpegvideo");
    EXPECT_EQ(mci.startOffset(), 0);
    EXPECT_EQ(probeCalls, 0) << "only MPEG audio gets the length check";
    EXPECT_TRUE(messages.isEmpty());

    // Later opens keep the alias and the parent.
    device.clear();
    // The fake returns 275 only for this exact text, so the failure must reach both isSuccess and
    // lastResult.
    device.failures["open \"/m/b.mp4\" type mpegvideo alias Trimvale parent 77 style child"] = 275;
    mci.openMCI(QStringLiteral("/m/b.mp4"));
    // Index 2 skips the stop and close that come before every open.
    EXPECT_EQ(device.log.value(2), "open \"/m/b.mp4\" type mpegvideo alias Trimvale parent 77 style child");
    EXPECT_FALSE(mci.isSuccess());
    EXPECT_EQ(mci.lastResult(), 275);
}

TEST_F(MCIStrings, QuotesInANameAreDoubled)
{
    // Each embedded double quote is doubled inside the quoted path.
    mci.openMCI(QStringLiteral("/m/say \"hi\".mpg"), 77, QStringLiteral("Trimvale"));
    EXPECT_EQ(device.log.value(2),
              "open \"/m/say \"\"hi\"\".mpg\" type mpegvideo alias Trimvale parent 77 style child");
}

TEST_F(MCIStrings, OpenWithoutParentWarnsAndGoesOn)
{
    // Without an alias argument, the default alias is used.
    EXPECT_EQ(mci.playerAlias(), "MyPlayer");
    mci.openMCI(QStringLiteral("/m/a.mpg"));
    // The warning is shown once, and the open still goes ahead with parent 0.
    EXPECT_EQ(messages, QStringList({"務必指定 hWnd 參數"}));
    EXPECT_EQ(device.log.value(2), "open \"/m/a.mpg\" type mpegvideo alias MyPlayer parent 0 style child");
}

TEST_F(MCIStrings, CdTrackRecognition)
{
    // The track start is answered only for this exact query. Any other query text would get no
    // reply from the fake.
    device.replies["status Trimvale position track 3"] = "183000";
    // A TrackNN.cda name opens the whole drive by its letter as cdaudio, with wait and shareable
    // and no parent window.
    mci.openMCI(QStringLiteral("E:\\Track03.cda"), 77, QStringLiteral("Trimvale"));
    EXPECT_EQ(device.log, QStringList({
                              "stop Trimvale",
                              "close Trimvale",
                              "open E: type cdaudio alias Trimvale wait shareable",
                              "set Trimvale time format ms",
                              "set Trimvale time format ms",
                              "status Trimvale position track 3 [reply]",
                          }));
    // The leading zero is dropped: "03" becomes "3".
    EXPECT_EQ(mci.cdTrack(), "3");
    EXPECT_TRUE(mci.isCDa());
    EXPECT_TRUE(mci.isAudioOnly());
    EXPECT_EQ(mci.startOffset(), 183000);
    // In ms format one unit is a millisecond, so a second has 1000 of them.
    EXPECT_FLOAT_EQ(mci.getFramesPerSecond(), 1000.0f);

    // Plays and stops are offset by the track start; lengths ask for the track.
    device.clear();
    device.replies["status Trimvale length track 3"] = "200000";
    // The start 1000 is sent as 183000 + 1000 = 184000. With no end, the play runs to the track
    // end at 183000 + 200000 = 383000.
    mci.playMCI(1000, 0);
    EXPECT_EQ(device.log, QStringList({
                              "set Trimvale time format ms",
                              "status Trimvale length track 3 [reply]",
                              "play Trimvale from 184000 to 383000",
                          }));
    device.clear();
    mci.rngCancel();
    // With no range, a stop at target 0 on a CD sends pause instead of seek.
    mci.stopMCI();
    EXPECT_EQ(device.log, QStringList({"pause Trimvale"})) << "a CD track is paused at target 0";
    device.clear();
    QString alias;
    // A non-zero target is offset too: 183000 + 5000 = 188000.
    mci.stopMCI(alias, 5000);
    EXPECT_EQ(device.log, QStringList({"seek Trimvale to 188000"}));

    // Another track of the open disc: no stop and close; the repeated open fails but the
    // track-start query succeeds.
    device.clear();
    // Reopening the same drive is expected to fail. Success then comes from the track-start query
    // sent after it.
    device.failures["open E: type cdaudio alias Trimvale wait shareable"] = 289;
    mci.openMCI(QStringLiteral("E:\\Track12.cda"));
    // Index 0 shows that no stop and close come first when the disc is already open.
    EXPECT_EQ(device.log.value(0), "open E: type cdaudio alias Trimvale wait shareable");
    EXPECT_EQ(mci.cdTrack(), "12");
    EXPECT_TRUE(mci.isSuccess());

    // Close All stops a CD first.
    device.clear();
    mci.closeAllMCI();
    EXPECT_EQ(device.log, QStringList({"stop Trimvale", "Close All"}));

    // None of these names has the TrackNN.cda form, so each opens as an ordinary file under the
    // kept alias and parent.
    for (const char *name : {"E:\\track3.cda", "E:\\tracks.cda", "E:\\Track03.cdx", "E:\\xTrack03.cda"}) {
        SCOPED_TRACE(name);
        device.clear();
        mci.openMCI(QString::fromUtf8(name));
        EXPECT_EQ(mci.deviceType(), "mpegvideo");
        EXPECT_EQ(device.log.value(2),
                  QStringLiteral("open \"") + name + "\" type mpegvideo alias Trimvale parent 77 style child");
    }
}

TEST_F(MCIStrings, PlayDefaultsAndRanges)
{
    openVideo();
    // The first play asks for the length once, in frames. Later plays reuse it.
    mci.playMCI();
    EXPECT_EQ(device.log, QStringList({"set Trimvale time format frames", "status Trimvale length [reply]",
                                       "play Trimvale"}));
    EXPECT_FALSE(mci.isRngPlaying());

    // Each row holds the arguments, the one string expected and the range recorded. A missing end
    // becomes the length 1000, an end past it is clipped to 1000, a negative start becomes 0, and
    // isNotRng plays without recording a range.
    const struct {
        qint32 from, to;
        bool isNotRng, isRepeat;
        const char *sent;
        qint32 rngStart, rngEnd;
    } cases[] = {
        {0, 0, false, false, "play Trimvale", 0, 0},
        {500, 0, false, false, "play Trimvale from 500 to 1000", 500, 1000},
        {0, 300, false, false, "play Trimvale from 0 to 300", 0, 300},
        {500, 0, true, false, "play Trimvale from 500 to 1000", 0, 0},
        {200, 1500, false, false, "play Trimvale from 200 to 1000", 200, 1000},
        {-20, 300, false, true, "play Trimvale from 0 to 300 repeat", 0, 300},
        {0, 0, false, true, "play Trimvale repeat", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent);
        device.clear();
        mci.playMCI(c.from, c.to, true, c.isNotRng, c.isRepeat);
        EXPECT_EQ(device.log, QStringList({c.sent})) << "the length is asked once only";
        EXPECT_EQ(mci.rngStart(), c.rngStart);
        EXPECT_EQ(mci.rngEnd(), c.rngEnd);
        // rngRepeat stays true in every row, whatever isRepeat is. isRepeat only appends "repeat"
        // to the string.
        EXPECT_TRUE(mci.rngRepeat());
    }
    device.failures["play Trimvale"] = 261;
    // With the fake failing the bare play, the device's code 261 must come back through
    // lastResult.
    mci.playMCI();
    EXPECT_FALSE(mci.isSuccess());
    EXPECT_EQ(mci.lastResult(), 261);
}

TEST_F(MCIStrings, StopRestartsARepeatingRangeOrSeeksBack)
{
    openVideo();
    // A range played with the third argument true is played again by stop instead of sought back.
    mci.playMCI(100, 400, true);
    device.clear();
    mci.stopMCI();
    EXPECT_EQ(device.log, QStringList({"play Trimvale from 100 to 400"}));
    EXPECT_EQ(mci.rngStart(), 100);

    // With repeat off, stop seeks back to the range start.
    mci.setRngRepeat(false);
    device.clear();
    mci.stopMCI();
    EXPECT_EQ(device.log, QStringList({"seek Trimvale to 100"}));

    // With no range, stop seeks to the given target, 0 by default.
    mci.rngCancel();
    device.clear();
    QString alias;
    mci.stopMCI(alias);
    EXPECT_EQ(alias, "Trimvale") << "the caller's variable receives the alias";
    mci.stopMCI(alias, 250);
    EXPECT_EQ(device.log, QStringList({"seek Trimvale to 0", "seek Trimvale to 250"}));

    // A different alias is used as given for seek, stop and close.
    QString other = QStringLiteral("Trimvale_forCapture");
    device.clear();
    mci.stopMCI(other);
    mci.closeMCI(other);
    EXPECT_EQ(device.log, QStringList({"seek Trimvale_forCapture to 0", "stop Trimvale_forCapture",
                                       "close Trimvale_forCapture"}));
    device.failures["seek Trimvale to 0"] = 263;
    mci.stopMCI();
    EXPECT_FALSE(mci.isSuccess());
}

TEST_F(MCIStrings, SetCurFrameEndsPausedAtTheClampedTarget)
{
    openVideo();
    // 1200 is past the length 1000, so the target becomes 1000. The device is paused, played over
    // the empty range at the target and paused again.
    mci.setCurFrame(1200);
    EXPECT_EQ(device.log, QStringList({"set Trimvale time format frames", "status Trimvale length [reply]",
                                       "pause Trimvale", "play Trimvale from 1000 to 1000", "pause Trimvale"}));
    device.clear();
    // With the second argument true, -4 is clamped to 0 and only the play to the end is sent,
    // without the pauses.
    mci.setCurFrame(-4, true);
    EXPECT_EQ(device.log, QStringList({"play Trimvale from 0 to 1000"}));
    // Only the play fails while the pauses around it succeed, yet isSuccess reports the play.
    device.failures["play Trimvale from 5 to 1000"] = 282;
    mci.setCurFrame(5);
    EXPECT_FALSE(mci.isSuccess()) << "success is that of the play command";
    EXPECT_EQ(mci.rngStart(), 0);
}

TEST_F(MCIStrings, VolumeIsClampedInTheCallersVariable)
{
    openVideo();
    const struct {
        qint32 in, out;
    } cases[] = {{1500, 1000}, {-5, 0}, {0, 0}, {1000, 1000}, {640, 640}};
    for (const auto &c : cases) {
        device.clear();
        qint32 vol = c.in;
        mci.setVolume(vol);
        EXPECT_EQ(vol, c.out);
        EXPECT_EQ(device.log, QStringList({"setaudio Trimvale volume to " + QString::number(c.out)}));
    }
}

TEST_F(MCIStrings, QueriesAndTheirFailureValues)
{
    openVideo();
    // The replies come in mixed case and with a fraction, to check how each is turned into a word
    // or a number.
    device.replies["status Trimvale mode"] = "Playing";
    device.replies["status Trimvale volume"] = "500.5";
    device.replies["status Trimvale speed"] = "1500";
    device.replies["status Trimvale frame rate"] = "23976";
    device.replies["status Trimvale audio"] = "on";
    // Mode words are lower-cased.
    EXPECT_EQ(mci.getStatus(), "playing");
    EXPECT_EQ(mci.getVolume(), 500) << "halves go to the even neighbour";
    EXPECT_EQ(mci.getSpeed(), 1500);
    // The frame rate reply is in thousandths: 23976 reads as 23.976.
    EXPECT_FLOAT_EQ(mci.getFramesRateMPG(), 23.976f);
    EXPECT_EQ(mci.getAudioOnOff(), "on");
    // Frames per second is length over seconds, 1000 / 40 = 25, not the frame rate reply.
    EXPECT_FLOAT_EQ(mci.getFramesPerSecond(), 25.0f);

    // From here every query fails with 263, and each getter returns its own failure value.
    for (const char *c : {"status Trimvale mode", "status Trimvale volume", "status Trimvale speed",
                          "status Trimvale frame rate", "status Trimvale audio", "status Trimvale length",
                          "status Trimvale position"})
        device.failures[c] = 263;
    EXPECT_EQ(mci.getStatus(), "error") << "a closed alias";
    EXPECT_EQ(mci.lastResult(), 263);
    EXPECT_EQ(mci.getVolume(), -1);
    EXPECT_EQ(mci.getSpeed(), -1);
    EXPECT_FLOAT_EQ(mci.getFramesRateMPG(), -1.0f);
    EXPECT_EQ(mci.getAudioOnOff(), "error");
    EXPECT_EQ(mci.getCurFrame(), 0);

    // A second player on the same failing device reads a failed length as 0 frames and -1 per
    // second.
    MCI fresh(&device);
    fresh.openMCI(QStringLiteral("/m/x.mpg"), 1, QStringLiteral("Trimvale"));
    EXPECT_EQ(fresh.getTotalFrames(), 0);
    EXPECT_FLOAT_EQ(fresh.getFramesPerSecond(), -1.0f);
}

TEST_F(MCIStrings, LengthsAndPositionAskInTheirTimeFormats)
{
    openVideo();
    device.positionFrames = 250;
    EXPECT_EQ(mci.getTotalFrames(), 1000);
    EXPECT_FLOAT_EQ(mci.getTotalSeconds(), 40.0f);
    EXPECT_EQ(mci.getCurFrame(), 250);
    // Seconds are asked for in ms before the format goes back to frames, and the position query
    // sets frames again before asking.
    EXPECT_EQ(device.log, QStringList({
                              "set Trimvale time format frames",
                              "status Trimvale length [reply]",
                              "set Trimvale time format ms",
                              "status Trimvale length [reply]",
                              "set Trimvale time format frames",
                              "set Trimvale time format frames",
                              "status Trimvale position [reply]",
                          }));
}

TEST_F(MCIStrings, SizesFromWhereReplies)
{
    openVideo();
    // The maximum destination gives the current size and the source gives the default size. Width
    // and height are the third and fourth numbers.
    device.replies["where Trimvale destination max"] = "0 0 320 240";
    device.replies["where Trimvale source"] = "0 0 160 120";
    qint32 w = -1, h = -1;
    mci.getCurSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_TRUE(mci.isSuccess());
    mci.getDefaultSize(w, h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    // On failure both outputs are reset to 0.
    device.failures["where Trimvale source"] = 346;
    mci.getDefaultSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(mci.isSuccess());
}

TEST_F(MCIStrings, PutPlacesCentredWindowsAndDetectsAudioOnly)
{
    openVideo();
    // Centring places the movie at left + (w - movW) / 2 and top + (h - movH) / 2, with halves
    // rounded to even. For example, 10 + 240 / 2 = 130 and 20 + 180 / 2 = 110. A movie bigger than
    // the area gets negative coordinates.
    const struct {
        qint32 movW, movH;
        bool center;
        qint32 left, top, w, h;
        const char *sent;
    } cases[] = {
        {160, 120, true, 10, 20, 400, 300, "put Trimvale window at 130 110 160 120"},
        {160, 120, false, 10, 20, 400, 300, "put Trimvale window at 10 20 160 120"},
        {160, 120, true, 0, 0, 161, 123, "put Trimvale window at 0 2 160 120"},  // 0.5 → 0, 1.5 → 2
        {500, 400, true, 0, 0, 400, 300, "put Trimvale window at -100 -100 500 400"},
    };
    for (const auto &c : cases) {
        device.clear();
        mci.putMCI(c.movW, c.movH, c.center, c.left, c.top, c.w, c.h);
        EXPECT_EQ(device.log, QStringList({c.sent}));
        EXPECT_TRUE(mci.isSuccess());
        EXPECT_FALSE(mci.isAudioOnly());
    }
    // No window to place: audio only when sound can be switched on.
    device.failures["put Trimvale window at 0 0 10 10"] = 346;
    device.clear();
    mci.putMCI(10, 10, false, 0, 0, 10, 10);
    EXPECT_EQ(device.log, QStringList({"put Trimvale window at 0 0 10 10", "set Trimvale audio all on"}));
    EXPECT_TRUE(mci.isAudioOnly());
    EXPECT_FALSE(mci.isSuccess());
    // When sound can't be switched on either, the media counts as video only.
    device.failures["set Trimvale audio all on"] = 274;
    mci.putMCI(10, 10, false, 0, 0, 10, 10);
    EXPECT_FALSE(mci.isAudioOnly());
    EXPECT_FALSE(mci.isSuccess());
    EXPECT_TRUE(mci.isVideoOnly());
}

TEST_F(MCIStrings, PutDoesNothingWithoutParentOrOnCd)
{
    // Parent 0 leaves no window to place, so put sends nothing and keeps the success already set.
    mci.openMCI(QStringLiteral("/m/a.mpg"), 0, QStringLiteral("Trimvale"));
    device.clear();
    mci.setIsSuccess(true);
    mci.putMCI(10, 10, true, 0, 0, 100, 100);
    EXPECT_TRUE(device.log.isEmpty());
    EXPECT_TRUE(mci.isSuccess());
    // On a CD track, put sends nothing but reports failure.
    mci.openMCI(QStringLiteral("E:\\Track01.cda"), 5);
    device.clear();
    mci.putMCI(10, 10, true, 0, 0, 100, 100);
    EXPECT_TRUE(device.log.isEmpty());
    EXPECT_FALSE(mci.isSuccess());
}

TEST_F(MCIStrings, StepAlwaysSucceedsAndSimpleCommands)
{
    openVideo();
    // stepMCI keeps isSuccess true while lastResult still holds the failure code.
    device.failures["step Trimvale by -5"] = 263;
    mci.stepMCI(-5);
    EXPECT_TRUE(mci.isSuccess());
    EXPECT_EQ(mci.lastResult(), 263);
    mci.pauseMCI();
    mci.resumeMCI();
    mci.setSpeed(2000);
    mci.setAudioShow(false);
    QString alias;
    // closeMCI stops before it closes and writes the alias into the argument.
    mci.closeMCI(alias);
    EXPECT_EQ(alias, "Trimvale");
    EXPECT_EQ(device.log, QStringList({"step Trimvale by -5", "pause Trimvale", "resume Trimvale",
                                       "set Trimvale speed 2000", "set Trimvale audio all off",
                                       "stop Trimvale", "close Trimvale"}));
}

// The device takes 10 s (10000 ms, audio only) for the MP3; the independent check says otherwise.
class MCILengthCheck : public MCIStrings {
protected:
    // Frames and ms are made equal, as for media without a picture. The upper-case .MP3 extension
    // still gets the probe.
    void openMp3(float checkedSeconds, qint64 deviceMs = 10000)
    {
        device.lengthFrames = deviceMs;
        device.lengthMs = deviceMs;
        probeSeconds = checkedSeconds;
        mci.openMCI(QStringLiteral("/music/song.MP3"), 77, QStringLiteral("Trimvale"));
    }
};

TEST_F(MCILengthCheck, CorrectedOnlyBeyondOneSecond)
{
    // Only a difference of more than one second corrects: 11.5 and 8.5 against 10 do, but 11.0 and
    // 9.0 don't. A probe of 0 or a device length of 0 never corrects.
    const struct {
        float checked;
        qint64 deviceMs;
        bool corrected;
    } cases[] = {{11.5f, 10000, true}, {8.5f, 10000, true}, {11.0f, 10000, false},
                 {9.0f, 10000, false}, {0.0f, 10000, false}, {11.5f, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.checked);
        openMp3(c.checked, c.deviceMs);
        EXPECT_EQ(mci.lengthCorrected, c.corrected);
        if (c.corrected) {
            // Seconds come from the probe while frames stay the device's. mapTo is the probed
            // length in device units, for example 11.5 * 10000 / 10 = 11500.
            EXPECT_FLOAT_EQ(mci.totalSeconds(), c.checked);
            EXPECT_EQ(mci.totalFrames(), 10000);
            EXPECT_EQ(mci.mapTo(), MCI::roundToInt(c.checked * 10000 / 10.0));
        } else {
            EXPECT_FLOAT_EQ(mci.getTotalSeconds(), c.deviceMs / 1000.0f);
        }
    }
}

TEST_F(MCILengthCheck, PositionsAreMappedOntoTheDeviceLength)
{
    // The device takes 110 s against a probed 20 s, so one device unit stands for 5.5 frames.
    openMp3(20.0f, 110000);
    ASSERT_TRUE(mci.lengthCorrected);
    EXPECT_EQ(mci.getTotalFrames(), 110000) << "cached while corrected";
    EXPECT_FLOAT_EQ(mci.getTotalSeconds(), 20.0f);
    mci.playMCI();
    EXPECT_EQ(mci.mapFrom(), 0);
    // Played from the start, device positions 0 to 20000 stand for frames 0 to 110000.
    EXPECT_EQ(mci.mapTo(), 20000);
    device.positionFrames = 20000;
    EXPECT_EQ(mci.getCurFrame(), 110000) << "the true end reads as the length";
    device.positionFrames = 10000;
    // Halfway, 10000 reads as 55000.
    EXPECT_EQ(mci.getCurFrame(), 55000);

    // A play from the middle re-anchors the mapping at its start.
    mci.playMCI(55000, 0);
    EXPECT_EQ(mci.mapFrom(), 55000);
    // From 55000 the remaining 55000 frames take 55000 * 20000 / 110000 = 10000 device units.
    EXPECT_EQ(mci.mapTo(), 55000 + 10000);
    device.positionFrames = 65000;
    // The device position at that play's end, 65000, reads as the length.
    EXPECT_EQ(mci.getCurFrame(), 110000);

    // Stopping drops the mapping; closing drops the correction.
    mci.stopMCI();
    EXPECT_EQ(mci.mapFrom(), 0);
    EXPECT_EQ(mci.mapTo(), 0);
    mci.closeMCI();
    EXPECT_FALSE(mci.lengthCorrected);
}

TEST(MCIReplyText, FirstWordNumbersAndRounding)
{
    const struct {
        const char *reply;
        const char *word;
        double number;
    } cases[] = {
        {"playing", "playing", 0},      {"Not Ready", "not", 0}, {"stopped\n", "stopped", 0},
        {"1234", "1234", 1234},         {"  42 frames", "", 42}, {"-7.5x", "", -7.5},
        {"", "", 0},                    {"abc", "abc", 0},       {"0 0 160 120", "0", 0},
        {"Épée", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        // firstWord lower-cases the first word. A reply starting with a space, a sign or an
        // accented letter gives an empty word.
        EXPECT_EQ(MCI::firstWord(QString::fromUtf8(c.reply)), QString::fromUtf8(c.word));
        // replyNumber reads a leading number after spaces and stops at the first other character;
        // no number gives 0.
        EXPECT_DOUBLE_EQ(MCI::replyNumber(QString::fromUtf8(c.reply)), c.number);
    }
    const struct {
        double in;
        qint32 out;
    } rounds[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.49, 2}, {2.51, 3}, {1e12, 2147483647}};
    for (const auto &r : rounds)
        EXPECT_EQ(MCI::roundToInt(r.in), r.out) << r.in;
}

}  // namespace
