// The whole-file reading that every part and result of a cut gets, and the frame count behind
// the length of elementary audio streams, on files made by ffmpeg.
#include "MediaCheck.h"
#include "StreamLength.h"
#include "TestMedia.h"
#include "run_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// The output path goes last, where ffmpeg expects it. A failed run fails the test, but the path is
// still returned, so the caller may read a missing or partial file.
std::string make(const std::string& name, const std::vector<std::string>& args)
{
    const std::string out = testmedia::folder() + "/" + name;
    std::vector<std::string> all = {"-v", "error", "-nostdin", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(out);
    const auto r = testsupport::runProcess("/usr/bin/ffmpeg", all);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
}

// 6 s of silence, then 6 s of noise, as ADTS AAC: its first frames are tiny, so a length
// guessed from their bit rate is minutes too long.
std::string silenceThenNoiseAdts()
{
    // The noise is forced to stereo so both concat inputs have the silence's channel layout. ADTS
    // stores no total length, so only counting its frames gives the real 12 s.
    return make("quiet-then-loud.aac",
                {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo:d=6", "-f", "lavfi", "-i",
                 "anoisesrc=d=6:c=white:r=44100", "-filter_complex",
                 "[1:a]aformat=channel_layouts=stereo[n];[0:a][n]concat=n=2:v=0:a=1", "-c:a", "aac", "-b:a",
                 "256k", "-f", "adts"});
}

}  // namespace

TEST(MediaCheck, JudgesLengthsWithinAFramePerPiece)
{
    // Every other report is copied from this one and then changed: 10 s of sound in 0.026 s
    // frames.
    mediainfo::DecodeReport audio;
    audio.opened = audio.hasAudio = true;
    audio.audioSeconds = 10.0;
    audio.audioFrameSeconds = 0.026;
    mediainfo::DecodeReport video = audio;
    video.hasVideo = true;
    video.videoSeconds = 10.0;
    video.videoFrameSeconds = 0.04;
    video.videoPictures = 250;
    mediainfo::DecodeReport still = video;
    still.videoPictures = 1;
    still.videoSeconds = 0.04;
    mediainfo::DecodeReport complaint = audio;
    complaint.problems = {"[mp3float] Header missing"};
    mediainfo::DecodeReport unread;
    const struct {
        const char* name;
        const mediainfo::DecodeReport* report;
        double expected;
        int pieces;
        const char* says;   // nullptr: passes
    } cases[] = {
        {"exact", &audio, 10.0, 1, nullptr},
        {"a frame short", &audio, 10.026, 1, nullptr},
        {"two frames short of one piece", &audio, 10.06, 1, "its audio lasts 10.000 s where 10.060 s were meant"},
        {"two frames short of three pieces", &audio, 10.06, 3, nullptr},
        {"a second long", &audio, 9.0, 3, "its audio lasts"},
        {"pictures and sound a frame off", &video, 10.03, 1, nullptr},
        {"pictures short", &video, 10.5, 1, "its audio lasts"},
        {"a still beside the sound", &still, 10.0, 1, nullptr},
        {"a decoder complaint", &complaint, 10.0, 1, "the decoder says: [mp3float] Header missing"},
        {"not media", &unread, 10.0, 1, "it cannot be read as media"},
    };
    // An empty result means the file passes. The expected lengths show the allowance: 10.026 is
    // one frame (0.026 s) off and passes, and 10.06 is 0.06 s off and fails for one piece but
    // passes for three, where three frames give 0.078 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> why = mediainfo::judge(*c.report, c.expected, c.pieces);
        if (!c.says) {
            EXPECT_FALSE(why) << *why;
        } else {
            ASSERT_TRUE(why);
            EXPECT_NE(why->find(c.says), std::string::npos) << *why;
        }
    }
    // Here the sound matches and only the pictures fall short, so the reason names the pictures,
    // with three decimals.
    mediainfo::DecodeReport shortPictures = video;
    shortPictures.videoSeconds = 9.5;
    const auto why = mediainfo::judge(shortPictures, 10.0, 1);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("its pictures last 9.500 s"), std::string::npos) << *why;
}

TEST(MediaCheck, DecodesWholeFilesAndHearsTheDecoders)
{
    // An MP3 at 44100 Hz decodes in frames of 1152 samples, about 0.0261 s each.
    const std::string mp3 = make("clean.mp3", {"-f", "lavfi", "-i", "sine=d=3:r=44100", "-c:a", "libmp3lame", "-b:a", "96k"});
    const mediainfo::DecodeReport clean = mediainfo::decodeWhole(mp3);
    EXPECT_TRUE(clean.opened);
    EXPECT_TRUE(clean.problems.empty()) << clean.problems.front();
    EXPECT_NEAR(clean.audioSeconds, 3.0, 0.03);
    EXPECT_NEAR(clean.audioFrameSeconds, 1152.0 / 44100, 1e-4);
    EXPECT_FALSE(clean.hasVideo);

    // The same file with a run of its frames overwritten in the middle.
    std::string bytes;
    {
        std::ifstream in(mp3, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Overwrites 3000 bytes from the middle with values from 0xFF down to 0xF9, repeating every 7
    // bytes. The start of the file is untouched, so it still opens while the decoder reports
    // problems that judge turns into a reason.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i)
        bytes[i] = char(0xFF - (i % 7));
    const std::string damaged = testmedia::folder() + "/damaged.mp3";
    std::ofstream(damaged, std::ios::binary) << bytes;
    const mediainfo::DecodeReport bad = mediainfo::decodeWhole(damaged);
    EXPECT_TRUE(bad.opened);
    EXPECT_FALSE(bad.problems.empty());
    EXPECT_TRUE(mediainfo::judge(bad, 3.0, 1));

    // 2 s at 25 fps gives 50 pictures, and the length must be right to within 1 ms.
    const std::string mpg = make("pictures.mpg", {"-f", "lavfi", "-i", "testsrc=d=2:size=64x48:rate=25", "-c:v",
                                                  "mpeg1video", "-f", "mpeg"});
    const mediainfo::DecodeReport pictures = mediainfo::decodeWhole(mpg);
    EXPECT_TRUE(pictures.hasVideo);
    EXPECT_EQ(pictures.videoPictures, 50);
    EXPECT_NEAR(pictures.videoSeconds, 2.0, 0.001);
    EXPECT_FALSE(mediainfo::judge(pictures, 2.0, 1));

    // A missing file gives a report with opened false instead of an error.
    EXPECT_FALSE(mediainfo::decodeWhole(testmedia::folder() + "/not-there.mp3").opened);
}

TEST(StreamLength, CountsTheFramesOfStreamsWithoutALength)
{
    // The allowance is two AAC frames, 2 × 1024 / 44100 ≈ 0.046 s. A second call must return
    // exactly the same value, and packetSeconds must agree to within 1e-6 s.
    const std::string adts = silenceThenNoiseAdts();
    const double counted = mediainfo::elementaryStreamSeconds(adts);
    EXPECT_NEAR(counted, 12.0, 2 * 1024.0 / 44100);
    EXPECT_EQ(mediainfo::elementaryStreamSeconds(adts), counted) << "asked again";
    EXPECT_NEAR(mediainfo::packetSeconds(adts), counted, 1e-6);
    const std::string ac3 = make("tone.ac3", {"-f", "lavfi", "-i", "sine=d=2:r=48000", "-c:a", "ac3", "-f", "ac3"});
    // The allowance is one AC-3 frame of 1536 samples at 48 kHz, 0.032 s.
    EXPECT_NEAR(mediainfo::elementaryStreamSeconds(ac3), 2.0, 1536.0 / 48000);
    // A file whose container gives its length is not counted here.
    const std::string mp3 = make("measured.mp3", {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "libmp3lame"});
    // 0.0 means the file was not counted. lengthIsGuessed takes a format name and is true for aac
    // and false for mp3.
    EXPECT_EQ(mediainfo::elementaryStreamSeconds(mp3), 0.0);
    EXPECT_TRUE(mediainfo::lengthIsGuessed("aac"));
    EXPECT_FALSE(mediainfo::lengthIsGuessed("mp3"));
}

// Files laid end to end: a chained Ogg file (one logical stream after another, each starting its
// timestamps again, here with other Vorbis setups) is read whole; the same restart in a stream
// that goes on is a step back.
TEST(MediaCheck, TimestampsStartAgainOnlyWithANewOggLogicalStream)
{
    const std::string folder = testmedia::folder();
    // Different Vorbis qualities give each link its own setup headers; equal ones check that a
    // chain is still seen when the setups match. Two transport streams joined end to end restart
    // their timestamps inside one stream.
    const struct {
        const char* name;
        const char* codec;
        const char* format;
        const char* quality[2];
        bool clean;
    } cases[] = {
        {"chained.ogg", "libvorbis", "ogg", {"1", "8"}, true},
        {"chained-same.ogg", "libvorbis", "ogg", {"4", "4"}, true},
        {"restarted.ts", "mp2", "mpegts", {"1", "1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        const double seconds[2] = {3.0, 2.0};
        for (int i = 0; i < 2; ++i) {
            // Each part's name carries its case name, so the parts of one case never overwrite
            // those of another.
            const std::string part = make(std::string("link") + char('a' + i) + "-" + c.name,
                                          {"-f", "lavfi", "-i", "sine=r=44100:d=" + std::to_string(seconds[i]),
                                           "-c:a", c.codec, "-q:a", c.quality[i], "-f", c.format});
            std::ifstream in(part, std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(in), {});
        }
        const std::string joined = folder + "/" + c.name;
        std::ofstream(joined, std::ios::binary) << bytes;
        const mediainfo::DecodeReport r = mediainfo::decodeWhole(joined);
        EXPECT_TRUE(r.opened);
        bool stepBack = false;
        for (const std::string& p : r.problems)
            stepBack = stepBack || p.find("step back") != std::string::npos;
        EXPECT_EQ(stepBack, !c.clean);
        if (c.clean) {
            EXPECT_TRUE(r.problems.empty()) << r.problems.front();
            EXPECT_NEAR(r.audioSeconds, 5.0, 0.01);
            // The joined 3 s + 2 s file is judged as 5 s made from two pieces.
            EXPECT_FALSE(mediainfo::judge(r, 5.0, 2));
        }
    }
}
