// MIDI files through the MCI command strings: rendered to sound, played as audio-only media,
// and the rendered sound removed with the device.
#include "MciErrors.h"
#include "MciSystem.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testmedia::mci;
using testmedia::Reply;

void be32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void le32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift <= 24; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// A format 0 MIDI file at 120 beats a minute: a piano plays six quarter notes, 3 s in all.
std::vector<uint8_t> threeSecondSong()
{
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo 500000 us
                                  0x00, 0xC0, 0x00};                          // piano
    const uint8_t notes[] = {60, 62, 64, 65, 67, 69};
    for (uint8_t n : notes) {
        track.insert(track.end(), {0x00, 0x90, n, 100});           // on
        track.insert(track.end(), {0x83, 0x60, 0x80, n, 0x40});    // off after 480 ticks
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    be32(file, static_cast<uint32_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// The song wrapped in a RIFF "RMID" form.
std::vector<uint8_t> riffSong()
{
    const std::vector<uint8_t> smf = threeSecondSong();
    std::vector<uint8_t> data = {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
    le32(data, static_cast<uint32_t>(smf.size()));
    data.insert(data.end(), smf.begin(), smf.end());
    if (smf.size() % 2)
        data.push_back(0);
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    le32(file, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

class MciMidi : public ::testing::Test {
protected:
    // Renders go to a runtime folder of this test alone, so what is left there can be seen.
    static void SetUpTestSuite()
    {
        mci::MciSystem::instance().setAudioOutput("null");
        char pattern[] = "/tmp/trimvale-midi-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
        ::unsetenv("TRIMVALE_SOUNDFONT");
    }
    static void TearDownTestSuite()
    {
        mci("close all");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void TearDown() override
    {
        mci("close all");
        ::unsetenv("TRIMVALE_SOUNDFONT");
    }

    static std::string write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = root_ + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Files left in the private folder the renders go to.
    static size_t leftInFolder()
    {
        std::error_code ec;
        size_t n = 0;
        for (auto it = fs::directory_iterator(root_ + "/trimvale", ec);
             !ec && it != fs::directory_iterator(); it.increment(ec))
            ++n;
        return n;
    }

    static Reply open(const std::string& path, const std::string& alias)
    {
        return mci("open \"" + path + "\" type mpegvideo alias " + alias
                   + " parent 0 style child");
    }

    static inline std::string root_;
};

TEST_F(MciMidi, MidiFilesPlayAsAudioWhateverTheirName)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"song.mid", threeSecondSong()},
        {"song.dat", threeSecondSong()},
        {"song", threeSecondSong()},
        {"song.rmi", riffSong()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.bytes);
        ASSERT_EQ(open(path, "m").rc, 0);
        EXPECT_EQ(leftInFolder(), 1u);
        ASSERT_EQ(mci("set m time format milliseconds").rc, 0);
        const Reply length = mci("status m length");
        ASSERT_EQ(length.rc, 0);
        const long ms = std::strtol(length.text.c_str(), nullptr, 10);
        // The notes end at 3 s and the last one rings out briefly; the renderer's silent run-on
        // after the song is not part of it.
        EXPECT_GE(ms, 2950);
        EXPECT_LE(ms, 3600);
        EXPECT_EQ(mci("put m window at 0 0 320 240").rc, mci::kErrNoWindow);
        EXPECT_NE(mci("where m source").rc, 0);
        EXPECT_EQ(mci("seek m to 2000").rc, 0);
        const long at = std::strtol(mci("status m position").text.c_str(), nullptr, 10);
        EXPECT_NEAR(at, 2000, 50);
        EXPECT_EQ(mci("play m from 500 to 2500").rc, 0);
        EXPECT_EQ(mci("status m mode").text, "playing");
        EXPECT_EQ(mci("pause m").rc, 0);
        EXPECT_EQ(mci("status m mode").text, "paused");
        ASSERT_EQ(mci("close m").rc, 0);
        EXPECT_EQ(leftInFolder(), 0u) << "the rendered sound goes with the device";
    }
}

TEST_F(MciMidi, OneRenderServesTwoOpensOfAnUnchangedFile)
{
    const std::string path = write("twice.mid", threeSecondSong());
    ASSERT_EQ(open(path, "a").rc, 0);
    ASSERT_EQ(open(path, "b").rc, 0);
    EXPECT_EQ(leftInFolder(), 1u);
    ASSERT_EQ(mci("close a").rc, 0);
    EXPECT_EQ(leftInFolder(), 1u) << "still played by b";
    EXPECT_EQ(mci("play b").rc, 0);
    EXPECT_EQ(mci("status b mode").text, "playing");
    ASSERT_EQ(mci("close b").rc, 0);
    EXPECT_EQ(leftInFolder(), 0u);

    // A changed file is rendered again.
    ASSERT_EQ(open(path, "c").rc, 0);
    write("twice.mid", riffSong());
    ASSERT_EQ(open(path, "d").rc, 0);
    EXPECT_EQ(leftInFolder(), 2u);
    mci("close all");
    EXPECT_EQ(leftInFolder(), 0u);
}

TEST_F(MciMidi, UnplayableMidiFailsAsAnInvalidFileAndLeavesNothing)
{
    std::vector<uint8_t> damaged = threeSecondSong();
    damaged.resize(20);  // the header, and a track cut off in its length
    const std::string good = write("good.mid", threeSecondSong());
    const std::string notSoundfont = write("fake.sf2", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A',
                                                        'V', 'E'});
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"garbage named .mid", write("garbage.mid", std::vector<uint8_t>(3000, 0x5A))},
        {"damaged MIDI", write("damaged.mid", damaged)},
        {"RMID without MIDI data",
         write("empty.rmi", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(open(c.path, "bad").rc, mci::kErrInvalidFile);
        EXPECT_EQ(mci("status bad mode").rc, mci::kErrInvalidDeviceName);
        EXPECT_EQ(leftInFolder(), 0u);
    }
    // A soundfont named by the environment is used only when it is one; otherwise the system's.
    ::setenv("TRIMVALE_SOUNDFONT", notSoundfont.c_str(), 1);
    EXPECT_EQ(open(good, "g").rc, 0);
    mci("close g");
    EXPECT_EQ(leftInFolder(), 0u);
}

}  // namespace
