// Round trip through both tools: a fixture cut by ReelSlicer and joined again by ReelWelder.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "media_probe.h"
#include "ogm_test_util.h"
#include "run_process.h"
#include "welder_test_util.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// One video frame at 25 fps (1/25 s), the tolerance for stream ends and chapter starts in these
// tests.
constexpr double kFrame = 0.04;

// Runs the round trip once per part count given by the instantiation below; SetUp decides first
// whether the test can run at all.
class SlicerRoundTrip : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp keeps the test body from running, so a build without the slicer reports
    // skipped tests rather than failures.
    if (!fs::exists(REELSLICER_PATH)) GTEST_SKIP() << "ReelSlicer is not built (no " << REELSLICER_PATH << ")";
  }
};

TEST_P(SlicerRoundTrip, JoinedPartsGiveBackTheSource) {
  const int parts = GetParam();
  TempDir dir;
  const std::string source = dir.file("movie.ogm");
  // A 12 s source: 300 video frames with a key frame every 25 frames, 12 s of Vorbis and of text,
  // titled "Show", with chapters at 0, 4 and 8 s.
  weldtest::write_part(source, {"video:frames=300,key=25", "vorbis:seconds=12", "text:seconds=12"}, "Show",
                       {{"00:00:00.000", "Start"}, {"00:00:04.000", "Middle"}, {"00:00:08.000", "End"}});
  // The size limit is size / parts + 1 so that the parts' limits together reach the whole file:
  // for 100001 bytes and 3 parts, 33333 × 3 = 99999 would fall short, while 33334 × 3 = 100002
  // does not.
  const auto size = static_cast<int64_t>(fs::file_size(source));
  // Runs in the temporary folder so that the part names below are relative to it; the title
  // template gives each part "Show - Part N".
  const auto cut = testsupport::runProcess(
      REELSLICER_PATH, {"-s", std::to_string(size / parts + 1), "-t", "Show{{ - Part %n}}", "movie.ogm"},
      {dir.path(), ""});
  ASSERT_EQ(cut.exitCode, 0) << cut.err;
  std::vector<std::string> args = {"-o", "joined.ogm"};
  // Collects the parts in number order, from 1 until the first missing name; the welder joins its
  // inputs in argument order.
  for (int k = 1; fs::exists(dir.file("movie - Part " + std::to_string(k) + ".ogm")); ++k)
    args.push_back("movie - Part " + std::to_string(k) + ".ogm");
  // Two entries for "-o joined.ogm" plus one per part; on failure the slicer's own output is
  // printed.
  ASSERT_EQ(args.size(), static_cast<size_t>(parts + 2)) << cut.out;

  const auto r = weldtest::run_welder(args, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string joined = dir.file("joined.ogm");
  const auto original = weldtest::data_packets(source);
  const auto rejoined = weldtest::data_packets(joined);
  // data_packets gives one packet list per stream, so equal sizes mean the same number of streams;
  // only video and audio are then compared packet for packet.
  ASSERT_EQ(rejoined.size(), original.size());
  EXPECT_EQ(rejoined[0], original[0]) << "video";
  EXPECT_EQ(rejoined[1], original[1]) << "audio";

  const auto src = weldtest::probe(source);
  const auto out = weldtest::probe(joined);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.codec_names, src.codec_names);
  // Streams 0 and 1 are the video and Vorbis streams: each must end within one frame of the source
  // and never step back in time.
  for (size_t s = 0; s < 2; ++s) {
    EXPECT_NEAR(out.end_of(s), src.end_of(s), kFrame) << "stream " << s;
    EXPECT_TRUE(out.monotonic(s)) << "stream " << s;
  }
  // The slicer spreads the chapters over the parts; the join must give back every one with its
  // title and a start within one frame.
  ASSERT_EQ(out.chapters.size(), src.chapters.size());
  for (size_t k = 0; k < out.chapters.size(); ++k) {
    EXPECT_EQ(out.chapters[k].title, src.chapters[k].title);
    EXPECT_NEAR(out.chapters[k].start, src.chapters[k].start, kFrame) << out.chapters[k].title;
  }
  // The first comment of the first stream is the title without the " - Part N" suffix that the
  // slicer added.
  EXPECT_EQ(weldtest::stream_comments(joined)[0].front(), "TITLE=Show");
}

// Each part count becomes its own test instance, with its own temporary folder.
INSTANTIATE_TEST_SUITE_P(TwoAndThreeParts, SlicerRoundTrip, ::testing::Values(2, 3));

// A trim of two segments as Trimvale makes it: one cut per segment, in marking order, then the join.
TEST(SlicerTrimJoin, SegmentsJoinInMarkingOrder) {
  // No fixture here, so the same check as SetUp is made inline.
  if (!fs::exists(REELSLICER_PATH)) GTEST_SKIP() << "ReelSlicer is not built (no " << REELSLICER_PATH << ")";
  TempDir dir;
  const std::string source = dir.file("movie.ogm");
  // 12 s of video with key frames every 25 frames and 12 s of Vorbis, with no title text or
  // chapters.
  weldtest::write_part(source, {"video:frames=300,key=25", "vorbis:seconds=12"}, "Show", {});
  // Each entry is "start end"; the second segment lies earlier in the file than the first, so the
  // join order is the marking order, not time order.
  const char* const segments[] = {"00:00:06.50 00:00:09.00", "00:00:01.50 00:00:04.00"};
  std::vector<std::string> args = {"-o", "joined.ogm"};
  for (int k = 0; k < 2; ++k) {
    // Every cut writes "movie - Part 1.ogm", so it is renamed at once, before the next cut writes
    // that name again.
    const auto cut = testsupport::runProcess(REELSLICER_PATH, {"-f", segments[k], "movie.ogm"}, {dir.path(), ""});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    const std::string name = "seg" + std::to_string(k + 1) + ".ogm";
    fs::rename(dir.file("movie - Part 1.ogm"), dir.file(name));
    args.push_back(name);
  }
  const auto r = weldtest::run_welder(args, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // Frames 150 to 224 (from the key frame at 6 s), then 25 to 99 (from the key frame at 1 s).
  const auto original = weldtest::data_packets(source);
  const auto joined = weldtest::data_packets(dir.file("joined.ogm"));
  ASSERT_EQ(joined.size(), 2u);
  // 6.5 s falls back to the key frame at frame 150 and 9 s ends before frame 225, giving 75
  // frames; the second segment adds frames 25 to 99, another 75.
  std::vector<std::string> frames(original[0].begin() + 150, original[0].begin() + 225);
  frames.insert(frames.end(), original[0].begin() + 25, original[0].begin() + 100);
  EXPECT_TRUE(joined[0] == frames) << joined[0].size() << " video packets";
  // Audio is checked against the segments' own audio, as the slicer chooses where each audio cut
  // falls; the join must hold both in order.
  const auto seg1 = weldtest::data_packets(dir.file("seg1.ogm"));
  const auto seg2 = weldtest::data_packets(dir.file("seg2.ogm"));
  std::vector<std::string> audio = seg1[1];
  audio.insert(audio.end(), seg2[1].begin(), seg2[1].end());
  EXPECT_TRUE(joined[1] == audio);

  const auto out = weldtest::probe(dir.file("joined.ogm"));
  ASSERT_TRUE(out.ok);
  // 75 + 75 frames at 0.04 s each make 6.0 s.
  EXPECT_NEAR(out.end_of(0), 6.0, kFrame);
  // The audio end may differ by two half long blocks, 2 × 1024 samples at 44100 Hz, about 46 ms.
  EXPECT_NEAR(out.end_of(1), 6.0, 2 * 1024.0 / 44100.0);
  EXPECT_TRUE(out.monotonic(0));
  EXPECT_TRUE(out.monotonic(1));
}


// Theora video with Vorbis sound, as ffmpeg writes Ogg: six seconds, 25 fps, a key frame at least
// every 12 frames.
bool make_theora(const TempDir& dir, const std::string& name) {
  // Runs in the temporary folder, so the name is relative to it; returns whether ffmpeg succeeded.
  return testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-f", "lavfi", "-i",
                              "sine=frequency=440:duration=6", "-c:v", "libtheora", "-g", "12", "-q:v", "5",
                              "-c:a", "libvorbis", "-f", "ogg", name},
                             dir.path());
}

// The Theora frames of a file (every packet of its Theora stream after the three headers).
std::vector<std::string> theora_frames(const std::string& path) {
  // Streams are tried in serial_order; the first whose first packet starts with the 7-byte Theora
  // identification prefix is taken.
  const auto all = ogmtest::read_packets(path);
  for (int serial : all.serial_order) {
    const auto& packets = all.packets.at(serial);
    if (packets.empty() || packets[0].compare(0, 7, "\x80theora") != 0) continue;
    // min keeps the start inside the list when a stream holds fewer than three packets, which then
    // yields no frames.
    return std::vector<std::string>(packets.begin() + std::min<size_t>(3, packets.size()), packets.end());
  }
  // A file without a Theora stream yields an empty list.
  return {};
}

// ffprobe's video packets: (pts, key frame).
std::vector<std::pair<double, bool>> video_packets(const std::string& path) {
  // Only errors are logged and only video streams are read; each packet prints as one CSV line
  // "pts_time,flags" without a section name.
  const auto r = testsupport::runProcess(FFPROBE_PATH, {"-v", "error", "-select_streams", "v", "-show_entries",
                                                        "packet=pts_time,flags", "-of", "csv=p=0", path});
  std::vector<std::pair<double, bool>> packets;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // Lines without a comma are skipped; a packet is a key frame when its flags begin with "K".
    const size_t comma = line.find(',');
    if (comma != std::string::npos)
      packets.emplace_back(std::stod(line.substr(0, comma)), line.compare(comma + 1, 1, "K") == 0);
  }
  return packets;
}

// Segments of a Theora file cut one by one (out of their order in the file) and joined: the join
// holds every frame of every segment in that order, one frame after another, each segment from its
// key frame, and decodes to its end; its sound lasts as long as its pictures.
TEST(SlicerTrimJoin, TheoraSegmentsJoinInMarkingOrder) {
  if (!fs::exists(REELSLICER_PATH)) GTEST_SKIP() << "ReelSlicer is not built (no " << REELSLICER_PATH << ")";
  TempDir dir;
  ASSERT_TRUE(make_theora(dir, "movie.ogm"));
  // Three segments out of file order: 4 to 5 s, then 1 to 2.5 s, then 5.1 to 5.9 s, the last one
  // inside the same second as the first.
  const char* const segments[] = {"00:00:04.00 00:00:05.00", "00:00:01.00 00:00:02.50", "00:00:05.10 00:00:05.90"};
  std::vector<std::string> args = {"-o", "joined.ogm"};
  std::vector<std::string> frames;
  std::vector<size_t> joints;
  for (int k = 0; k < 3; ++k) {
    const auto cut = testsupport::runProcess(REELSLICER_PATH, {"-f", segments[k], "movie.ogm"}, {dir.path(), ""});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    const std::string name = "seg" + std::to_string(k + 1) + ".ogm";
    fs::rename(dir.file("movie - Part 1.ogm"), dir.file(name));
    args.push_back(name);
    // Records where each segment starts in the joined frame list: 0 for the first, then the frame
    // count of the segments before it.
    joints.push_back(frames.size());
    // The expected frames are each segment file's own frames, since the slicer picks the key frame
    // each segment starts from.
    const auto own = theora_frames(dir.file(name));
    ASSERT_FALSE(own.empty()) << name;
    frames.insert(frames.end(), own.begin(), own.end());
  }
  const auto r = weldtest::run_welder(args, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // "->-1" in the mapping report would mean a segment stream continuing none of the first file's
  // streams.
  EXPECT_EQ(r.out.find("->-1"), std::string::npos) << r.out;
  const std::string joined = dir.file("joined.ogm");
  EXPECT_EQ(testsupport::decoderComplaints(joined), "");
  // Every frame of every segment must be present, in marking order, with no frame added or
  // dropped.
  EXPECT_TRUE(theora_frames(joined) == frames);
  const auto packets = video_packets(joined);
  ASSERT_EQ(packets.size(), frames.size());
  // Frame i must start at i × 0.04 s within 1 ms, so time runs on without a gap or overlap at the
  // joints.
  for (size_t i = 0; i < packets.size(); ++i) EXPECT_NEAR(packets[i].first, i * 0.04, 1e-3) << "frame " << i;
  // The frame at each joint index must carry the key flag, as each segment starts from a key
  // frame.
  for (size_t j : joints) EXPECT_TRUE(packets[j].second) << "frame " << j << " starts a segment";
  const auto out = weldtest::probe(joined);
  ASSERT_TRUE(out.ok);
  // Stream 1 is the Vorbis audio; it must end with the last picture, within three times 1024
  // samples at 44100 Hz, about 70 ms.
  EXPECT_NEAR(out.end_of(1), packets.size() * 0.04, 3 * 1024.0 / 44100.0);
}

// A Theora file split into parts and joined again gives back every frame, timed as before.
TEST(SlicerTrimJoin, TheoraPartsJoinBackIntoTheSource) {
  if (!fs::exists(REELSLICER_PATH)) GTEST_SKIP() << "ReelSlicer is not built (no " << REELSLICER_PATH << ")";
  TempDir dir;
  ASSERT_TRUE(make_theora(dir, "movie.ogm"));
  // The three part names passed to the welder below must be the ones the slicer writes.
  const auto cut = testsupport::runProcess(REELSLICER_PATH, {"-n", "3", "movie.ogm"}, {dir.path(), ""});
  ASSERT_EQ(cut.exitCode, 0) << cut.err;
  const auto r = weldtest::run_welder(
      {"-o", "joined.ogm", "movie - Part 1.ogm", "movie - Part 2.ogm", "movie - Part 3.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string joined = dir.file("joined.ogm");
  EXPECT_EQ(testsupport::decoderComplaints(joined), "");
  // Every Theora frame comes back byte for byte, and every packet keeps its time and key flag as
  // ffprobe reports them.
  EXPECT_TRUE(theora_frames(joined) == theora_frames(dir.file("movie.ogm")));
  EXPECT_TRUE(video_packets(joined) == video_packets(dir.file("movie.ogm")));
}

}  // namespace
