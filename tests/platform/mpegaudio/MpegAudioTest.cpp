// MPEG audio length by full scan and the peak-level curve, on generated files.
#include "MpegAudioLength.h"
#include "MpegAudioLevels.h"
#include "TestMedia.h"
#include "run_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

using mpegaudio::MpegAudioLength;
using mpegaudio::MpegAudioLevels;
using testmedia::Kind;

namespace {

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

TEST(MpegAudioLength, ExactLengthsWhateverTheHeadersSay)
{
    const std::string mp2 = make("tone.mp2", {"-f", "lavfi", "-i",
                                              "sine=frequency=500:sample_rate=48000:duration=5",
                                              "-c:a", "mp2", "-b:a", "192k"});
    // Longer than the reading buffer, behind an ID3v2 tag that is itself larger than it (a
    // noise picture), with an ID3v1 tag at the end and no length header.
    const std::string picture = make("noise.png", {"-f", "lavfi", "-i",
                                                   "nullsrc=s=1024x768,geq=random(1)*255:random(2)*255:random(3)*255",
                                                   "-frames:v", "1"});
    const std::string plain = make("long-plain.mp3", {"-f", "lavfi", "-i",
                                                      "sine=frequency=300:sample_rate=44100:duration=150",
                                                      "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"});
    const std::string tagged = make("long-tagged.mp3", {"-i", plain, "-i", picture, "-map", "0", "-map", "1",
                                                        "-c", "copy", "-id3v2_version", "3", "-write_xing", "0",
                                                        "-write_id3v1", "1", "-metadata", "title=long"});
    const struct {
        std::string path;
        double seconds;
        double tolerance;  // encoder padding
    } cases[] = {
        {testmedia::path(Kind::Mp3), 3.0, 0.03},
        {testmedia::path(Kind::Mp3Cover), 3.0, 0.03},
        // Estimated from its first frame's bit rate this file would last 48 s; each of its two
        // encodes carries its own coder delay and padding.
        {testmedia::path(Kind::Mp3VbrNoXing), 12.0, 0.12},
        {testmedia::path(Kind::Mp3CbrNoXing), 6.0, 0.06},
        {mp2, 5.0, 0.03},
        {tagged, 150.0, 0.06},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MpegAudioLength::seconds(c.path), c.seconds, c.tolerance) << c.path;
}

TEST(MpegAudioLength, TellsWhetherALengthHeaderIsThere)
{
    EXPECT_TRUE(MpegAudioLength::hasLengthHeader(testmedia::path(Kind::Mp3)));
    EXPECT_TRUE(MpegAudioLength::hasLengthHeader(testmedia::path(Kind::Mp3Cover))) << "after ID3v2";
    EXPECT_FALSE(MpegAudioLength::hasLengthHeader(testmedia::path(Kind::Mp3VbrNoXing)));
    EXPECT_FALSE(MpegAudioLength::hasLengthHeader(testmedia::path(Kind::Mp3CbrNoXing)));
    EXPECT_FALSE(MpegAudioLength::hasLengthHeader(testmedia::folder() + "/missing.mp3"));
}

// A remembered length must never outlive the file it was measured on: rewritten in place,
// replaced under the same name, or another file, each is measured again.
TEST(MpegAudioLength, MeasuresAgainOnceTheFileChanged)
{
    const auto copy = [](const std::string& from, const std::string& to) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    };
    const std::string three = testmedia::path(Kind::Mp3);
    const std::string six = testmedia::path(Kind::Mp3CbrNoXing);
    const std::string path = testmedia::folder() + "/changing.mp3";
    const std::string link = testmedia::folder() + "/changing-link.mp3";
    copy(three, path);
    std::remove(link.c_str());
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);

    EXPECT_NEAR(MpegAudioLength::seconds(path), 3.0, 0.03);
    EXPECT_NEAR(MpegAudioLength::seconds(link), 3.0, 0.03) << "the same file through a link";
    copy(six, path);
    EXPECT_NEAR(MpegAudioLength::seconds(link), 6.0, 0.06) << "rewritten in place";
    const std::string fresh = testmedia::folder() + "/changing.new";
    copy(three, fresh);
    ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
    EXPECT_NEAR(MpegAudioLength::seconds(path), 3.0, 0.03) << "replaced under its name";
    EXPECT_NEAR(MpegAudioLength::seconds(six), 6.0, 0.06) << "another file";
    EXPECT_NEAR(MpegAudioLength::seconds(path), 3.0, 0.03);
}

// Damaged files: a last frame cut short counts at most the whole frames before it; an ID3v2 tag
// whose size points past the end of the file leaves no audio to measure and no header to find.
TEST(MpegAudioLength, DamagedFilesAreMeasuredWithinWhatTheyHold)
{
    std::ifstream in(testmedia::path(Kind::Mp3CbrNoXing), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 1000u);
    const std::string cut = testmedia::folder() + "/cut-short.mp3";
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() - 200);
    const double seconds = MpegAudioLength::seconds(cut);
    EXPECT_GT(seconds, 5.8);
    EXPECT_LE(seconds, 6.06);

    const std::string pastEnd = testmedia::folder() + "/id3-past-end.mp3";
    std::ofstream(pastEnd, std::ios::binary) << std::string("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10)
                                             << whole.substr(0, 4000);
    EXPECT_EQ(MpegAudioLength::seconds(pastEnd), 0.0);
    EXPECT_FALSE(MpegAudioLength::hasLengthHeader(pastEnd));
}

TEST(MpegAudioLength, FailsSilentlyWithZero)
{
    const std::string text = testmedia::folder() + "/notes.txt";
    std::ofstream(text) << "no audio here\n";
    const std::string empty = testmedia::folder() + "/empty.mp3";
    std::ofstream(empty).close();
    for (const std::string& path : {text, empty, testmedia::folder() + "/missing.mp3",
                                    testmedia::folder()})
        EXPECT_EQ(MpegAudioLength::seconds(path), 0.0) << path;
}

TEST(MpegAudioLevels, PeaksPerSliceAndChannel)
{
    // Left: one second of silence, then a half-scale tone. Right: silent throughout.
    const std::string file = make(
        "steps.mp3", {"-f", "lavfi", "-i",
                      "aevalsrc=if(gte(t\\,1)\\,0.5*sin(2*PI*440*t)\\,0)|0:s=44100:d=2",
                      "-c:a", "libmp3lame", "-b:a", "192k"});
    const auto curve = MpegAudioLevels::decode(file, 100);
    EXPECT_EQ(curve.sliceMs, 100);
    EXPECT_NEAR(curve.seconds, 2.0, 0.06);
    ASSERT_GE(curve.levels.size(), 20u);
    ASSERT_LE(curve.levels.size(), 22u);
    for (size_t i = 0; i < curve.levels.size(); ++i) {
        SCOPED_TRACE(i);
        const uint32_t level = curve.levels[i];
        EXPECT_LT(MpegAudioLevels::right(level), 400);
        if (i < 9) {
            EXPECT_LT(MpegAudioLevels::left(level), 400);
        } else if (i > 10 && i < 19) {
            EXPECT_NEAR(MpegAudioLevels::left(level), 16384, 1800);
        }
    }
}

TEST(MpegAudioLevels, UndecodableGivesAnEmptyCurve)
{
    EXPECT_TRUE(MpegAudioLevels::decode(testmedia::folder() + "/missing.mp3", 100).levels.empty());
    EXPECT_TRUE(MpegAudioLevels::decode(testmedia::path(Kind::Mp3), 0).levels.empty());
}

}  // namespace
