// The MCI command-string layer driven through its entry against real media, headless.
#include "MciErrors.h"
#include "MciSystem.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using testmedia::Kind;

namespace {

using testmedia::mci;
using testmedia::Reply;

// Runs a command that must succeed and parses the leading decimal number of its reply; a reply
// without digits gives 0, as strtol does.
long number(const std::string& command)
{
    const Reply r = mci(command);
    EXPECT_EQ(r.rc, 0) << command;
    return std::strtol(r.text.c_str(), nullptr, 10);
}

// Quotes the medium's path so blanks stay inside one argument; inner quotes are not doubled here.
std::string quoted(Kind kind)
{
    std::string q(1, '"');
    q += testmedia::path(kind);
    q += '"';
    return q;
}

// Polls `done` until it holds or five seconds pass; returns whether it held.
bool eventually(const std::function<bool()>& done)
{
    // Checks once more after the deadline, so a condition that turned true during the last sleep
    // still counts.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < limit) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

class MciCommands : public ::testing::Test {
protected:
    // Sound goes to a null output for the whole suite, so no audio device is needed; this is set
    // before any device opens.
    static void SetUpTestSuite() { mci::MciSystem::instance().setAudioOutput("null"); }
    // Leaves no open aliases, so each test can reuse names like "one".
    void TearDown() override { mci("close all"); }

    void open(Kind kind, const std::string& alias)
    {
        // Every test opens through this one form; the alias is the name that later commands
        // address.
        const Reply r = mci("open " + quoted(kind) + " type mpegvideo alias " + alias
                            + " parent 0 style child");
        ASSERT_EQ(r.rc, 0) << testmedia::path(kind);
    }
};

// Expected lengths of one medium, checked in both time formats.
struct LengthCase {
    Kind kind;
    long frames;      // length in "frames"
    long ms;          // length in milliseconds
    long tolerance;   // on both (MP3 and Vorbis lengths carry coder padding)
    long frameRate;   // "status frame rate"; 0 when the medium has no picture
};

TEST_F(MciCommands, LengthsInBothTimeFormatsAndFrameRate)
{
    // Without a picture the frames format counts milliseconds, so audio rows list 3000 twice; 72
    // frames at 23.976 fps last about 3003 ms.
    const LengthCase cases[] = {
        {Kind::Video25, 100, 4000, 0, 25000},
        {Kind::Video23976, 72, 3003, 0, 23976},
        {Kind::Mp3, 3000, 3000, 80, 0},
        {Kind::Mp3Cover, 3000, 3000, 80, 0},
        {Kind::Wav, 3000, 3000, 0, 0},
        {Kind::OggVorbis, 3000, 3000, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testmedia::path(c.kind));
        open(c.kind, "len");
        EXPECT_EQ(mci("status len mode").text, "stopped");
        ASSERT_EQ(mci("set len time format frames").rc, 0);
        EXPECT_NEAR(number("status len length"), c.frames, c.tolerance);
        EXPECT_EQ(number("status len position"), 0);
        ASSERT_EQ(mci("set len time format ms").rc, 0);
        EXPECT_NEAR(number("status len length"), c.ms, c.tolerance);
        const Reply rate = mci("status len frame rate");
        // The frame rate reads in thousandths of frames per second, so 25 fps is "25000".
        if (c.frameRate) {
            EXPECT_EQ(rate.rc, 0);
            EXPECT_EQ(rate.text, std::to_string(c.frameRate));
        } else {
            EXPECT_NE(rate.rc, 0) << "a medium without a picture has no frame rate";
        }
        // Each case reuses the alias "len", so it must be closed before the next open.
        EXPECT_EQ(mci("close len").rc, 0);
    }
}

TEST_F(MciCommands, PlayRangeStopsAtItsEnd)
{
    open(Kind::Video25, "rng");
    ASSERT_EQ(mci("set rng time format frames").rc, 0);
    // With "wait" the command returns only after the range has played, so the mode check needs no
    // polling.
    ASSERT_EQ(mci("play rng from 10 to 30 wait").rc, 0);
    EXPECT_EQ(mci("status rng mode").text, "stopped");
    // The position rests on the range's end frame, 30.
    EXPECT_EQ(number("status rng position"), 30);

    // Without "wait" the range still ends by itself.
    ASSERT_EQ(mci("play rng from 40 to 45").rc, 0);
    // Without "wait" the command returns at once, with the device still playing.
    EXPECT_EQ(mci("status rng mode").text, "playing");
    EXPECT_TRUE(eventually([] { return mci("status rng mode").text == "stopped"; }));
    EXPECT_EQ(number("status rng position"), 45);

    // A plain play afterwards goes on from there to the end of the media.
    ASSERT_EQ(mci("play rng wait").rc, 0);
    // The 25 fps clip has 100 frames (4000 ms), so a play to the end stops at 100.
    EXPECT_EQ(number("status rng position"), 100);
    EXPECT_EQ(mci("status rng mode").text, "stopped");
}

TEST_F(MciCommands, PlayRangeInMillisecondsOnAudio)
{
    open(Kind::Wav, "wav");
    // On audio the frames format is milliseconds, so this range lasts 400 ms.
    ASSERT_EQ(mci("set wav time format frames").rc, 0);  // milliseconds without a picture
    ASSERT_EQ(mci("play wav from 500 to 900 wait").rc, 0);
    EXPECT_EQ(number("status wav position"), 900);
    EXPECT_EQ(mci("status wav mode").text, "stopped");
}

TEST_F(MciCommands, EstimatedMp3LengthKeepsSeeksInsideTheFile)
{
    // 12 s of audio whose first frames suggest 48 s: a seek lands in proportion to that length
    // and playing then goes on in real time, so the device's length is reached at the true end.
    open(Kind::Mp3VbrNoXing, "est");
    // The default time format is milliseconds; the length is the estimate drawn from the first
    // frames, not the file's real playing time.
    const long length = number("status est length");
    ASSERT_GT(length, 40000);
    // Three quarters of the estimated length, for a seek that lands at the same fraction of the
    // file.
    ASSERT_EQ(mci("seek est to " + std::to_string(length * 3 / 4)).rc, 0);
    EXPECT_EQ(number("status est position"), length * 3 / 4);
    ASSERT_EQ(mci("play est").rc, 0);
    // The position must pass the target by 200 ms while still playing, which shows the seek stayed
    // inside the file.
    EXPECT_TRUE(eventually([&] { return number("status est position") > length * 3 / 4 + 200; }));
    EXPECT_EQ(mci("status est mode").text, "playing") << "the seek did not run past the true end";
    // With no range given, playing stops by itself when the file runs out.
    EXPECT_TRUE(eventually([] { return mci("status est mode").text == "stopped"; }));
    // The last quarter of the 12.09 s file took about 3 s of real time.
    EXPECT_NEAR(number("status est position"), length * 3 / 4 + 3020, 150);

    // A length header makes the length exact: times are playing times.
    open(Kind::Mp3, "exact");
    ASSERT_EQ(mci("seek exact to 2000").rc, 0);
    ASSERT_EQ(mci("play exact from 2000 to 2400 wait").rc, 0);
    // With an exact length, a 400 ms range ends exactly at its end time.
    EXPECT_EQ(number("status exact position"), 2400);
}

TEST_F(MciCommands, RepeatLoopsTheRange)
{
    open(Kind::Video25, "rep");
    ASSERT_EQ(mci("set rep time format frames").rc, 0);
    // "repeat" goes back to frame 80 each time frame 90 is reached.
    ASSERT_EQ(mci("play rep from 80 to 90 repeat").rc, 0);
    long highest = 0;
    bool wrapped = false;
    // The position may sit one frame before the range start; a drop of more than 3 frames below
    // the highest seen counts as a jump back, not jitter.
    eventually([&] {
        const long p = number("status rep position");
        EXPECT_GE(p, 79);
        EXPECT_LE(p, 90);
        if (p < highest - 3)
            wrapped = true;
        highest = std::max(highest, p);
        return wrapped;
    });
    EXPECT_TRUE(wrapped) << "the position never went back to the range start";
    // Looping keeps the device playing.
    EXPECT_EQ(mci("status rep mode").text, "playing");
}

TEST_F(MciCommands, ModeWordsPauseResumeStop)
{
    open(Kind::Video25, "pr");
    ASSERT_EQ(mci("set pr time format ms").rc, 0);
    EXPECT_EQ(mci("status pr mode").text, "stopped");
    ASSERT_EQ(mci("play pr").rc, 0);
    EXPECT_EQ(mci("status pr mode").text, "playing");
    ASSERT_TRUE(eventually([] { return number("status pr position") > 200; }));
    ASSERT_EQ(mci("pause pr").rc, 0);
    EXPECT_EQ(mci("status pr mode").text, "paused");
    const long held = number("status pr position");
    // 200 ms is five pictures at 25 fps, so any movement would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(number("status pr position"), held) << "a paused device does not move";
    ASSERT_EQ(mci("resume pr").rc, 0);
    EXPECT_EQ(mci("status pr mode").text, "playing");
    EXPECT_TRUE(eventually([&] { return number("status pr position") > held + 100; }));
    ASSERT_EQ(mci("stop pr").rc, 0);
    EXPECT_EQ(mci("status pr mode").text, "stopped");
}

TEST_F(MciCommands, PauseRightAfterPlayFromHoldsThatFrame)
{
    open(Kind::Video25, "pf");
    ASSERT_EQ(mci("set pf time format frames").rc, 0);
    // A pause on a device that has not played yet is accepted.
    ASSERT_EQ(mci("pause pf").rc, 0);
    ASSERT_EQ(mci("play pf from 40 to 100").rc, 0);
    // A slow caller: several pictures' time passes before the pause arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // After 150 ms at 25 fps playback would be three or four pictures past frame 40, so only a
    // pause that goes back reads 40.
    ASSERT_EQ(mci("pause pf").rc, 0);
    EXPECT_EQ(number("status pf position"), 40) << "pause directly after play from moves to that frame";
    EXPECT_EQ(mci("status pf mode").text, "paused");

    // Once anything else was asked in between, a pause keeps the picture it stops on.
    ASSERT_EQ(mci("play pf from 20 to 100").rc, 0);
    // The status queries while waiting count as commands in between, so the next pause keeps the
    // current picture instead of returning to 20.
    ASSERT_TRUE(eventually([] { return number("status pf position") >= 25; }));
    ASSERT_EQ(mci("pause pf").rc, 0);
    EXPECT_GE(number("status pf position"), 25);
}

TEST_F(MciCommands, SeekLeavesStoppedAtTargetAndStepMovesByFrames)
{
    open(Kind::Video25, "sk");
    ASSERT_EQ(mci("set sk time format frames").rc, 0);
    ASSERT_EQ(mci("seek sk to 50").rc, 0);
    EXPECT_EQ(mci("status sk mode").text, "stopped");
    EXPECT_EQ(number("status sk position"), 50);
    ASSERT_EQ(mci("step sk by 1").rc, 0);
    EXPECT_EQ(number("status sk position"), 51);
    // A step leaves the device paused, while a seek leaves it stopped.
    EXPECT_EQ(mci("status sk mode").text, "paused");
    ASSERT_EQ(mci("step sk by -3").rc, 0);
    EXPECT_EQ(number("status sk position"), 48);
    // A step before the start stops at frame 0 and succeeds.
    ASSERT_EQ(mci("step sk by -100").rc, 0);
    EXPECT_EQ(number("status sk position"), 0);
    ASSERT_EQ(mci("seek sk to end").rc, 0);
    EXPECT_EQ(number("status sk position"), 100);
    // One frame past the last position is refused as out of range.
    EXPECT_EQ(mci("seek sk to 101").rc, mci::kErrOutOfRange);

    // 23.976 fps: every frame is reached exactly although its time is not a whole millisecond.
    open(Kind::Video23976, "sk2");
    ASSERT_EQ(mci("set sk2 time format frames").rc, 0);
    // Frame 1 starts about 41.7 ms in and frame 71 about 2961.3 ms in, so converting a frame to
    // time and back must not drift by rounding.
    for (long frame : {1L, 7L, 24L, 47L, 71L}) {
        ASSERT_EQ(mci("seek sk2 to " + std::to_string(frame)).rc, 0);
        EXPECT_EQ(number("status sk2 position"), frame);
    }

    open(Kind::Mp3, "sk3");
    // On audio each frame is a millisecond, so the step of 100 moves 100 ms.
    ASSERT_EQ(mci("set sk3 time format frames").rc, 0);
    ASSERT_EQ(mci("seek sk3 to 1234").rc, 0);
    EXPECT_EQ(number("status sk3 position"), 1234);
    ASSERT_EQ(mci("step sk3 by 100").rc, 0);
    EXPECT_EQ(number("status sk3 position"), 1334);
}

// Whatever the file's clock starts at and however its demuxer seeks, frame N is the N-th picture:
// seeks land on it and steps move by whole frames both ways.
TEST_F(MciCommands, FramesCountFromTheFirstPictureInEveryContainer)
{
    // The same list of moves must give the same positions in each of these three media.
    for (Kind kind : {Kind::MpegPs, Kind::MpegTs, Kind::LateClock}) {
        SCOPED_TRACE(testmedia::path(kind));
        open(kind, "fr");
        ASSERT_EQ(mci("set fr time format frames").rc, 0);
        EXPECT_EQ(number("status fr position"), 0);
        struct Move {
            const char* command;
            long position;
        } moves[] = {{"seek fr to 91", 91}, {"step fr by -5", 86}, {"seek fr to 86", 86},
                     {"seek fr to 30", 30}, {"step fr by 1", 31},  {"step fr by 13", 44},
                     {"step fr by -44", 0}, {"seek fr to 95", 95}, {"seek fr to 0", 0}};
        // Expected positions follow from the previous one: 91 minus 5 is 86, 31 plus 13 is 44, and
        // 44 minus 44 is 0.
        for (const Move& m : moves) {
            ASSERT_EQ(mci(m.command).rc, 0) << m.command;
            EXPECT_EQ(number("status fr position"), m.position) << m.command;
        }
        // The spelled-out word "milliseconds" is also accepted, and the seek may land within 40 ms
        // of its target.
        ASSERT_EQ(mci("set fr time format milliseconds").rc, 0);
        ASSERT_EQ(mci("seek fr to 2000").rc, 0);
        EXPECT_NEAR(number("status fr position"), 2000, 40);
        // Closing inside the loop frees "fr" for the next medium.
        ASSERT_EQ(mci("close fr").rc, 0);
    }
}

TEST_F(MciCommands, SpeedVolumeAndAudioSwitch)
{
    open(Kind::Video25, "sv");
    // Speed and volume read in thousandths: 1000 is normal speed and full volume.
    EXPECT_EQ(mci("status sv speed").text, "1000");
    EXPECT_EQ(mci("status sv volume").text, "1000");
    EXPECT_EQ(mci("status sv audio").text, "on");
    ASSERT_EQ(mci("set sv speed 2000").rc, 0);
    EXPECT_EQ(mci("status sv speed").text, "2000");
    ASSERT_EQ(mci("set sv speed 500").rc, 0);
    EXPECT_EQ(mci("status sv speed").text, "500");
    // A speed of 0 is refused.
    EXPECT_NE(mci("set sv speed 0").rc, 0);
    ASSERT_EQ(mci("setaudio sv volume to 250").rc, 0);
    EXPECT_EQ(mci("status sv volume").text, "250");
    // Volume accepts only 0 to 1000; a refused value leaves the earlier 250 in place.
    EXPECT_EQ(mci("setaudio sv volume to 1001").rc, mci::kErrOutOfRange);
    EXPECT_EQ(mci("setaudio sv volume to -1").rc, mci::kErrOutOfRange);
    EXPECT_EQ(mci("status sv volume").text, "250");
    ASSERT_EQ(mci("set sv audio all off").rc, 0);
    EXPECT_EQ(mci("status sv audio").text, "off");
    ASSERT_EQ(mci("set sv audio all on").rc, 0);
    EXPECT_EQ(mci("status sv audio").text, "on");

    // Sound cannot be switched on where there is none.
    open(Kind::Video23976, "mute");
    EXPECT_NE(mci("set mute audio all on").rc, 0);
    EXPECT_EQ(mci("status mute audio").text, "off");
}

TEST_F(MciCommands, WhereAndPutKnowWhichMediaHaveAPicture)
{
    open(Kind::Video25, "pic");
    // The picture of the 25 fps clip is 160 by 120.
    EXPECT_EQ(mci("where pic source").text, "0 0 160 120");
    EXPECT_EQ(mci("where pic destination max").text, "0 0 160 120");
    EXPECT_EQ(mci("put pic window at 10 20 320 240").rc, 0);
    // The destination takes the size given to put but reads back with origin 0 0, not 10 20.
    EXPECT_EQ(mci("where pic destination").text, "0 0 320 240");
    // Images lying beside the audio files are not their pictures either.
    testmedia::path(Kind::Mp3Cover);  // leaves cover.png in the folder
    // Puts the same image under three more names in the media folder.
    for (const char* image : {"/tone.jpg", "/cover.jpg", "/folder.jpg"})
        std::filesystem::copy_file(testmedia::folder() + "/cover.png", testmedia::folder() + image,
                                   std::filesystem::copy_options::overwrite_existing);
    for (Kind kind : {Kind::Mp3, Kind::Mp3Cover, Kind::Wav, Kind::OggVorbis}) {
        SCOPED_TRACE(testmedia::path(kind));
        open(kind, "snd");
        // Media without a picture refuse window placement and picture queries, yet still accept
        // switching sound on.
        EXPECT_NE(mci("put snd window at 0 0 320 240").rc, 0);
        EXPECT_NE(mci("where snd source").rc, 0);
        EXPECT_NE(mci("where snd destination max").rc, 0);
        EXPECT_EQ(mci("set snd audio all on").rc, 0);
        // The close is not checked, since a failed open above leaves nothing to close.
        mci("close snd");
    }
}

TEST_F(MciCommands, UserConfigurationIsNeverRead)
{
    // A configuration that would start every file at 2 s.
    const std::string home = testmedia::folder() + "/config";
    // The configuration goes into a temporary XDG_CONFIG_HOME, so no real user files are touched.
    std::filesystem::create_directories(home + "/mpv");
    std::ofstream(home + "/mpv/mpv.conf") << "start=2\n";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The old value is copied, because a later setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    // An already running core from earlier tests would not look at the configuration again.
    mci::MciSystem::instance().shutdown();  // the next open starts a new core
    open(Kind::Wav, "cfg");
    // A core that read mpv.conf would start the file at 2000 ms instead of 0.
    EXPECT_EQ(number("status cfg position"), 0);
    // Puts the variable back as it was, set again or removed, so later tests see the original
    // environment.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(MciCommands, CloseAndCloseAll)
{
    open(Kind::Video25, "one");
    open(Kind::Wav, "two");
    // Aliases compare without case, so "One" clashes with the open "one".
    EXPECT_EQ(mci("open " + quoted(Kind::Wav) + " type mpegvideo alias One").rc,
              mci::kErrDuplicateAlias)
        << "aliases do not depend on case";
    EXPECT_EQ(mci("status ONE mode").text, "stopped");
    ASSERT_EQ(mci("close one").rc, 0);
    EXPECT_EQ(mci("status one mode").rc, mci::kErrInvalidDeviceName);
    // A closed alias is unknown, and closing it a second time returns the same code.
    EXPECT_EQ(mci("close one").rc, mci::kErrInvalidDeviceName);
    EXPECT_EQ(mci("status two mode").rc, 0);
    open(Kind::Mp3, "one");
    // The words "close all" are also matched without case.
    ASSERT_EQ(mci("Close All").rc, 0);
    EXPECT_EQ(mci("status one mode").rc, mci::kErrInvalidDeviceName);
    EXPECT_EQ(mci("status two mode").rc, mci::kErrInvalidDeviceName);
    // A closed alias can be opened again.
    open(Kind::Mp3, "one");
    EXPECT_EQ(mci("status one mode").text, "stopped");
}

TEST_F(MciCommands, QuotesInsideANameAreDoubled)
{
    // The name holds quotes and the word "alias", to show that doubled quotes keep all of it one
    // file name.
    const std::string name = testmedia::folder() + "/say \"hi\" alias x.wav";
    std::filesystem::copy_file(testmedia::path(Kind::Wav), name,
                               std::filesystem::copy_options::overwrite_existing);
    std::string doubled;
    for (char c : name)
        doubled += c == '"' ? std::string("\"\"") : std::string(1, c);
    ASSERT_EQ(mci("open \"" + doubled + "\" type mpegvideo alias q").rc, 0);
    // 3000 is the 3 s wav in the default milliseconds.
    EXPECT_EQ(mci("status q length").text, "3000");
    EXPECT_EQ(mci("status x mode").rc, mci::kErrInvalidDeviceName) << "the name added no alias";
    // Undoubled, the name ends at its first inner quote and the rest is refused.
    EXPECT_NE(mci("open \"" + name + "\" type mpegvideo alias q2").rc, 0);
    // The refused open leaves nothing under q2.
    EXPECT_EQ(mci("status q2 mode").rc, mci::kErrInvalidDeviceName);
}

TEST_F(MciCommands, ErrorsComeAsMciReturnCodes)
{
    const std::string notMedia = testmedia::folder() + "/notes.txt";
    // A file that exists but is no media, to reach the invalid-file code rather than the not-found
    // one.
    std::ofstream(notMedia) << "this is not a media file\n";
    open(Kind::Wav, "e");
    const struct {
        std::string command;
        int rc;
    } cases[] = {
        {"status nobody mode", mci::kErrInvalidDeviceName},
        {"play nobody", mci::kErrInvalidDeviceName},
        {"frobnicate e", mci::kErrUnrecognizedCommand},
        {"", mci::kErrMissingCommandString},
        {"status e colour", mci::kErrUnrecognizedKeyword},
        {"play e from x", mci::kErrBadInteger},
        {"play e from", mci::kErrMissingParameter},
        {"play e from 2000 to 1000", mci::kErrOutOfRange},
        {"play e to 999999", mci::kErrOutOfRange},
        {"set e time format bananas", mci::kErrBadTimeFormat},
        {"set e audio all maybe", mci::kErrBadConstant},
        {"open \"/nonexistent/where.mp3\" type mpegvideo alias x", mci::kErrFileNotFound},
        {"open \"" + notMedia + "\" type mpegvideo alias x", mci::kErrInvalidFile},
        {"open \"" + notMedia + " type mpegvideo alias x", mci::kErrNoClosingQuote},
        {"open \"" + testmedia::path(Kind::Wav) + "\" type waveform alias x",
         mci::kErrCannotLoadDriver},
    };
    for (const auto& c : cases) {
        // The reply is pre-filled, so the check below proves that each failure empties it.
        std::string reply = "untouched";
        EXPECT_EQ(mciSendString(c.command, &reply), c.rc) << c.command;
        EXPECT_EQ(reply, "") << c.command;
    }
    // None of the failed opens that asked for alias x left a device behind.
    EXPECT_EQ(mci("status x mode").rc, mci::kErrInvalidDeviceName) << "failed opens leave nothing";
    EXPECT_EQ(mci("status e mode").text, "stopped") << "errors leave the device as it was";
}

}  // namespace
