// The OGM fixture writer: ffprobe (an independent reader) accepts what it writes, with the streams,
// packets, time bases, key frames and comments that were asked for.
#include <gtest/gtest.h>

#include "ogm_test_util.h"
#include "run_process.h"

using ogmtest::make_fixture;
using testsupport::TempDir;

namespace {
// One ffprobe acceptance case: its trace name, the stream spec strings, the codec_type expected
// for each stream, and the corruption to apply.
struct fixture_case {
  const char* name;
  std::vector<std::string> specs;
  std::vector<std::string> probe_types;  // codec_type per stream, as ffprobe names them
  std::vector<ogmfixture::corruption> corrupt;
};
}  // namespace

TEST(OgmFixture, FfprobeAcceptsEveryKindOfFile) {
  const fixture_case cases[] = {
      {"all kinds", {"video", "vorbis:seconds=4", "audio:seconds=4", "text:seconds=4"}, {"video", "audio", "audio", "subtitle"}, {}},
      {"23.976 fps and a second video", {"video:fps=23.976,frames=100,key=12", "video:frames=60,lenbytes=0,fourcc=DIVX"}, {"video", "video"}, {}},
      {"old DirectShow stream", {"video:frames=50", "dshow:seconds=2"}, {"video", "audio"}, {}},
      {"corrupt stretch", {"video:frames=100", "audio:seconds=4"}, {"video", "audio"}, {{50000, 2000}}},
      {"mono Vorbis at 22050 Hz", {"vorbis:rate=22050,channels=1,seconds=3"}, {"audio"}, {}},
  };
  // Each case writes into its own temporary directory, so a failing case leaves nothing for the
  // next one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("f.ogm");
    const auto sum = make_fixture(path, c.specs, "Show", c.corrupt);
    bool ok = false;
    std::string errors;
    const auto streams = ogmtest::ffprobe_streams(path, &ok, &errors);
    ASSERT_TRUE(ok) << errors;
    ASSERT_EQ(streams.size(), c.probe_types.size());
    for (size_t i = 0; i < streams.size(); ++i) {
      EXPECT_EQ(streams[i].codec_type, c.probe_types[i]) << i;
      // Packet counts are compared only when no corruption was asked for, since damaged bytes
      // change what ffprobe can read.
      if (c.corrupt.empty()) {
        EXPECT_EQ(streams[i].packets, sum.streams[i].data_packets) << i;
      }
    }
  }
}

TEST(OgmFixture, WritesTheTimeBaseKeyFramesAndCommentsAskedFor) {
  TempDir dir;
  const std::string path = dir.file("f.ogm");
  // A video stream at 23.976 fps, 40 frames, a key frame every 12th frame and two length bytes,
  // together with a text stream holding two subtitle lines.
  const auto sum = make_fixture(path, {"video:fps=23.976,frames=40,key=12,lenbytes=2", "text:subs=1+2/Hi;10+1/Bye"}, "Show");
  const auto packets = ogmtest::read_packets(path);
  // Both serials must appear, video first, in the order of their first pages.
  ASSERT_EQ(packets.serial_order, (std::vector<int>{3000, 3101}));
  const auto& video = packets.packets.at(3000);
  // The count is two header packets (identification and comment) plus 40 frames.
  ASSERT_EQ(video.size(), 2u + 40u);
  EXPECT_NEAR(ogmtest::time_base_of(video[0]).granules_per_second, 23.976, 0.001);
  EXPECT_NE(video[1].find("TITLE=Show"), std::string::npos);
  EXPECT_NE(video[1].find("CHAPTER02=00:00:04.000"), std::string::npos);
  EXPECT_NE(video[1].find("CHAPTER02NAME=Middle"), std::string::npos);
  for (int i = 0; i < 40; ++i) {
    const auto first = static_cast<unsigned char>(video[2 + i][0]);
    // Bit 3 of the first byte marks a key frame. With key=12, that means frames 0, 12, 24 and 36.
    EXPECT_EQ((first & 8) != 0, i % 12 == 0) << "frame " << i;
    // The length-byte count is split across the top two bits and bit 1: for two bytes, the top
    // bits give 2 and bit 1 is clear.
    EXPECT_EQ(((first & 2) << 1) | (first >> 6), 2) << "frame " << i;  // two length bytes
    // The first length byte of each frame must hold 1.
    EXPECT_EQ(video[2 + i][1], 1);
  }
  // Subtitles: a gap packet before each line, each stamped with its start in milliseconds.
  const auto& text = packets.packets.at(3101);
  // The count is two headers plus four packets, since each of the two lines is preceded by its gap
  // packet.
  ASSERT_EQ(text.size(), 2u + 4u);
  EXPECT_EQ(text[3].substr(text[3].size() - 2), "Hi");
  // "10+1/Bye" starts at 10 s, which is granule 10000 in milliseconds. This is the last granule
  // read back, and it matches the writer's summary.
  EXPECT_EQ(packets.granules.at(3101).back(), 10000);
  EXPECT_EQ(sum.streams[1].last_granule, 10000);
  // Packet 1 of the text stream is its comment packet, and it must carry no chapter entries.
  EXPECT_EQ(text[1].find("CHAPTER"), std::string::npos);  // chapters only on the video stream
}

TEST(OgmFixture, ProgramWritesFromOptionsAndRefusesUnknownKeys) {
  TempDir dir;
  const std::string path = dir.file("cli.ogm");
  // The fixture program is driven only by options: title, one chapter, a video stream whose serial
  // is set by spec, and one subtitle line.
  const auto run = testsupport::runProcess(
      OGMFIXTURE_PATH, {"-o", path, "--title", "T", "--chapter", "00:00:01.000=One", "video:frames=30,serial=7",
                        "text:subs=0+1/A"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The first stdout line sums up the video stream. Its 30 frames end at granule 29, and the page
  // count it reports must equal the pages read back minus three.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "stream 7 headers 2 packets 30 granule 29 pages " +
                                                        std::to_string(ogmtest::read_pages(path).size() - 3));
  const auto packets = ogmtest::read_packets(path);
  EXPECT_NE(packets.packets.at(7)[1].find("CHAPTER01NAME=One"), std::string::npos);

  // A spec key the program does not know makes it exit with status 1 and name both the key and the
  // stream kind.
  const auto bad = testsupport::runProcess(OGMFIXTURE_PATH, {"-o", path, "video:nope=1"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("unknown key for video: nope"), std::string::npos);
}
