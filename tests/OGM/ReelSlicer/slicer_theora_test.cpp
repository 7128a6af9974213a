// ReelSlicer on Theora video with Vorbis sound in Ogg (as ffmpeg writes it): parts start at the key
// frame at or before each asked start, end at the first frame at or after the asked end, start
// at 0 and decode to their end.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "media_probe.h"
#include "slicer_test_util.h"

namespace {

using testsupport::TempDir;
namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 25;

// Six seconds of moving pictures (25 fps, a key frame at least every 12 frames) and a tone.
bool make_theora(const TempDir& dir, const std::string& name) {
  return testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-f", "lavfi", "-i",
                              "sine=frequency=440:duration=6", "-c:v", "libtheora", "-g", "12", "-q:v", "5",
                              "-c:a", "libvorbis", "-f", "ogg", name},
                             dir.path());
}

// The video packets ffprobe reads: (pts, key frame), in file order.
std::vector<std::pair<double, bool>> video_packets(const std::string& path) {
  const auto r = testsupport::runProcess(FFPROBE_PATH, {"-v", "error", "-select_streams", "v", "-show_entries",
                                                        "packet=pts_time,flags", "-of", "csv=p=0", path});
  std::vector<std::pair<double, bool>> packets;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    packets.emplace_back(std::stod(line.substr(0, comma)), line.compare(comma + 1, 1, "K") == 0);
  }
  return packets;
}

double stream_duration(const std::string& path, const char* kind) {
  const auto r = testsupport::runProcess(FFPROBE_PATH, {"-v", "error", "-select_streams", kind, "-show_entries",
                                                        "stream=duration", "-of", "csv=p=0", path});
  return r.out.empty() ? -1.0 : std::stod(r.out);
}

TEST(SlicerTheora, KeptStretchesStartAtTheKeyFrameBeforeAndEndAtTheMark) {
  TempDir dir;
  ASSERT_TRUE(make_theora(dir, "movie.ogm"));
  const auto source = video_packets(dir.file("movie.ogm"));
  ASSERT_GT(source.size(), 140u);
  struct Case {
    const char* list;
    double start, end;
  } cases[] = {
      {"0:00:04.00000 0:00:05.00000", 4.0, 5.0},
      {"0:00:01.00000 0:00:02.50000", 1.0, 2.5},
      {"0:00:00.00000 0:00:02.00000", 0.0, 2.0},  // from the very first frame
      {"0:00:05.10000 0:00:05.90000", 5.1, 5.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    fs::remove(dir.file("movie - Part 1.ogm"));
    const auto r = slicertest::run_slicer({"-f", c.list, "movie.ogm"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string part = dir.file("movie - Part 1.ogm");
    EXPECT_EQ(testsupport::decoderComplaints(part), "");
    double key = 0;
    for (const auto& [pts, is_key] : source)
      if (is_key && pts <= c.start + 1e-6) key = pts;
    const auto packets = video_packets(part);
    ASSERT_FALSE(packets.empty());
    EXPECT_NEAR(packets.front().first, 0.0, 1e-6);
    EXPECT_TRUE(packets.front().second) << "a part must start at a key frame";
    EXPECT_NEAR(stream_duration(part, "v"), c.end - key, kFrame + 1e-3);
    EXPECT_NEAR(stream_duration(part, "a"), c.end - key, 2 * kFrame);
    // The frames between are the source's, one after another.
    for (size_t i = 1; i < packets.size(); ++i) EXPECT_NEAR(packets[i].first - packets[i - 1].first, kFrame, 1e-3);
  }
}

TEST(SlicerTheora, APartCountSplitsAtKeyFrames) {
  TempDir dir;
  ASSERT_TRUE(make_theora(dir, "movie.ogm"));
  const auto r = slicertest::run_slicer({"-n", "3", "movie.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  size_t frames = 0;
  double seconds = 0;
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const std::string part = dir.file("movie - Part " + std::to_string(n) + ".ogm");
    ASSERT_TRUE(fs::exists(part));
    EXPECT_EQ(testsupport::decoderComplaints(part), "");
    const auto packets = video_packets(part);
    ASSERT_FALSE(packets.empty());
    EXPECT_TRUE(packets.front().second);
    frames += packets.size();
    seconds += stream_duration(part, "v");
  }
  EXPECT_FALSE(fs::exists(dir.file("movie - Part 4.ogm")));
  EXPECT_EQ(frames, video_packets(dir.file("movie.ogm")).size());
  EXPECT_NEAR(seconds, stream_duration(dir.file("movie.ogm"), "v"), 1e-3);
}

}  // namespace
