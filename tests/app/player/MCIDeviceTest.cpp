// The MCI player object on the real device layer and generated media.
#include "MCI.h"
#include "MciSystem.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testmedia::Kind;

namespace {

QString media(Kind kind)
{
    return QString::fromStdString(testmedia::path(kind));
}

class MCIOnDevice : public ::testing::Test {
protected:
    // Routes sound to the "null" output once for the suite, before any test opens media, so
    // playback needs no sound hardware.
    static void SetUpTestSuite() { mci::MciSystem::instance().setAudioOutput("null"); }
    // Closing every device after each test keeps an alias left open by one test out of the next
    // test's open.
    void TearDown() override { player.closeAllMCI(); }
    MCI player;
};

TEST_F(MCIOnDevice, MisjudgedMp3LengthIsCorrectedAndSoundOneIsNot)
{
    // Without a Xing header the device estimates 48 s from the first frame's bit rate.
    player.openMCI(media(Kind::Mp3VbrNoXing), 1, QStringLiteral("Trimvale"));
    ASSERT_TRUE(player.isSuccess());
    // The device's own estimate is about four times the true 12.09 s, so the length check must
    // have replaced it.
    EXPECT_TRUE(player.lengthCorrected);
    EXPECT_NEAR(player.getTotalSeconds(), 12.09, 0.15);
    EXPECT_GT(player.getTotalFrames(), 40000) << "positions stay in the device's own scale";
    // mapTo is the true end in device units, about 12090, while the device's length stays above
    // 40000.
    EXPECT_NEAR(player.mapTo(), 12090, 150);

    // Played from three quarters on, the true end reads as the length.
    const qint32 total = player.getTotalFrames();
    // Starts at three quarters of the device length with no end. The loop allows only 150 past the
    // length, so a mapped position must never run beyond the end.
    player.playMCI(total * 3 / 4, 0);
    EXPECT_TRUE(player.isSuccess());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    // Polls for at most 8 s, so a play that never ends fails at the status check below rather than
    // hanging the test.
    while (player.getStatus() == "playing" && std::chrono::steady_clock::now() < limit) {
        EXPECT_LE(player.getCurFrame(), total + 150);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(player.getStatus(), "stopped");
    EXPECT_NEAR(player.getCurFrame(), total, 150);

    // Reopened on the same object with no parent or alias, so the earlier correction must not
    // carry over to this file.
    player.openMCI(media(Kind::Mp3CbrNoXing));
    ASSERT_TRUE(player.isSuccess());
    EXPECT_FALSE(player.lengthCorrected);
    EXPECT_NEAR(player.getTotalSeconds(), 6.0, 0.1);
}

TEST_F(MCIOnDevice, PlaysARangeOfARealVideo)
{
    player.openMCI(media(Kind::Video25), 1, QStringLiteral("Trimvale"));
    ASSERT_TRUE(player.isSuccess());
    EXPECT_EQ(player.getTotalFrames(), 100);
    EXPECT_FLOAT_EQ(player.getFramesPerSecond(), 25.0f);
    EXPECT_FLOAT_EQ(player.getFramesRateMPG(), 25.0f);
    EXPECT_EQ(player.getStatus(), "stopped");
    // Frames 10 to 30 take 0.8 s at 25 fps. The loop waits up to 5 s for the device to stop at the
    // range end.
    player.playMCI(10, 30);
    EXPECT_TRUE(player.isSuccess());
    EXPECT_EQ(player.getStatus(), "playing");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (player.getStatus() != "stopped" && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(player.getCurFrame(), 30);
    player.stopMCI();
    EXPECT_EQ(player.getCurFrame(), 10) << "stopping seeks back to the range start";
    player.setCurFrame(60);
    EXPECT_EQ(player.getCurFrame(), 60);
    // setCurFrame leaves the device paused at the target, as the string tests show.
    EXPECT_EQ(player.getStatus(), "paused");
    player.putMCI(160, 120, true, 0, 0, 320, 240);
    EXPECT_TRUE(player.isSuccess());
    EXPECT_FALSE(player.isAudioOnly());
    qint32 w = 0, h = 0;
    player.getDefaultSize(w, h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    // After the close, the status query goes to a closed alias and reads as "error".
    player.closeMCI();
    EXPECT_EQ(player.getStatus(), "error");
}

TEST_F(MCIOnDevice, AudioOnlyMediaFailToPlaceAWindow)
{
    // Both audio kinds open, but placing a window fails, and that failure is what marks them audio
    // only.
    for (Kind kind : {Kind::Mp3Cover, Kind::Wav}) {
        player.openMCI(media(kind), 1, QStringLiteral("Trimvale"));
        ASSERT_TRUE(player.isSuccess());
        player.putMCI(160, 120, true, 0, 0, 320, 240);
        EXPECT_FALSE(player.isSuccess());
        EXPECT_TRUE(player.isAudioOnly());
        EXPECT_FALSE(player.isVideoOnly());
    }
    player.openMCI(media(Kind::Video23976));
    EXPECT_TRUE(player.isVideoOnly()) << "a video without sound";
}

}  // namespace
