// Parts and joins that FFmpeg reads to their end: stream shapes that muxers other than our fixture's
// usual form write (sparse subtitles, a text stream that ends early, audio that ends before the
// video, pages of many small pictures, long Vorbis pages), with real MPEG-4 pictures so that every
// frame is decoded, cut every way Trimvale and users cut them and joined again.
#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "media_probe.h"
#include "run_process.h"
#include "welder_test_util.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// FFmpeg's reading of a whole file: what it found per stream, and all it complained about.
struct full_read {
  int exit_code = -1;
  std::string errors;
  long video_frames = 0;   // decoded
  long video_packets = 0;
  long audio_packets = 0;
  long text_packets = 0;
  size_t text_streams = 0;
  std::vector<std::pair<double, double>> subtitles;  // (start, end) in seconds, every text stream
};

full_read read_to_end(const std::string& path) {
  const auto r = testsupport::runProcess(
      FFPROBE_PATH, {"-v", "error", "-count_frames", "-count_packets", "-show_entries",
                     "stream=codec_type,nb_read_frames,nb_read_packets", "-of", "csv=p=0", path});
  full_read f;
  f.exit_code = r.exitCode;
  f.errors = r.err;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string type, frames, packets;
    std::getline(fields, type, ',');
    std::getline(fields, frames, ',');
    std::getline(fields, packets, ',');
    auto number = [](const std::string& v) { return v.empty() || !std::isdigit(static_cast<unsigned char>(v[0])) ? 0L : std::stol(v); };
    const long n_packets = number(packets);
    if (type == "video") {
      f.video_frames += number(frames);
      f.video_packets += n_packets;
    } else if (type == "audio") {
      f.audio_packets += n_packets;
    } else if (type == "subtitle") {
      f.text_packets += n_packets;
      ++f.text_streams;
    }
  }
  const auto p = testsupport::runProcess(FFPROBE_PATH, {"-v", "error", "-select_streams", "s", "-show_entries",
                                                       "packet=pts_time,duration_time,size", "-of", "csv=p=0", path});
  std::istringstream times(p.out);
  while (std::getline(times, line)) {
    std::istringstream fields(line);
    std::string pts, duration, size;
    std::getline(fields, pts, ',');
    std::getline(fields, duration, ',');
    std::getline(fields, size, ',');
    // Subtitles with text; an empty packet only closes a stream.
    if (pts.empty() || !std::isdigit(static_cast<unsigned char>(pts[0])) || size == "0") continue;
    const double start = std::stod(pts);
    const double d = !duration.empty() && std::isdigit(static_cast<unsigned char>(duration[0])) ? std::stod(duration) : 0;
    f.subtitles.push_back({start, start + d});
  }
  return f;
}

struct source_shape {
  const char* name;
  const char* picture;                // ffmpeg's testsrc size
  std::vector<std::string> streams;   // after the video stream
};

// A 30 s source: 750 frames at 25 fps, a key frame every 2 s.
const source_shape kShapes[] = {
    {"sparse and early-ending text, short Vorbis with long pages", "320x240",
     {"vorbis:seconds=29.7,pagefill=60000", "text:subs=2+2/one;15+2/two;16.5+1/three;27+2/four,fill=0",
      "text:subs=1+1/a;3+1/b;5+1/c,fill=0"}},
    {"pages of many small pictures, PCM audio ending early", "64x48",
     {"audio:rate=8000,seconds=29.5,packet=512", "text:subs=9+3/x,fill=0"}},
};

struct cut_mode {
  const char* name;
  std::vector<std::string> args;  // before the input name
  bool whole;                     // the parts cover the whole source
};

const cut_mode kModes[] = {
    {"size split", {"-s", "SIZE4"}, true},
    {"part-count split", {"-s", "SIZE4", "-n", "2"}, true},
    {"several kept stretches", {"-f", "00:00:03.00 00:00:09.00 00:00:14.00 00:00:21.50 00:00:24.00 00:00:28.00"}, false},
    {"trim as Trimvale calls it", {"-f", "00:00:05.30 00:00:17.70"}, false},
};

class OgmInterop : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    if (!fs::exists(REELSLICER_PATH)) GTEST_SKIP() << "ReelSlicer is not built (no " << REELSLICER_PATH << ")";
  }
};

TEST_P(OgmInterop, EveryPartAndTheirJoinReadToTheEnd) {
  const source_shape& shape = kShapes[std::get<0>(GetParam())];
  const cut_mode& mode = kModes[std::get<1>(GetParam())];
  SCOPED_TRACE(std::string(shape.name) + " / " + mode.name);
  TempDir dir;
  ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", std::string("testsrc=size=") + shape.picture + ":rate=25",
                                   "-t", "30", "-c:v", "mpeg4", "-bf", "0", "-g", "50", "-q:v", "8", "-f", "m4v",
                                   dir.file("pictures.m4v")}));
  std::vector<std::string> streams = {"video:m4v=" + dir.file("pictures.m4v")};
  streams.insert(streams.end(), shape.streams.begin(), shape.streams.end());
  weldtest::write_part(dir.file("movie.ogm"), streams, "Show", {{"00:00:00.000", "Start"}, {"00:00:12.000", "Mid"}});
  const full_read source = read_to_end(dir.file("movie.ogm"));
  ASSERT_EQ(source.errors, "");
  ASSERT_EQ(source.video_frames, 750);

  std::vector<std::string> args = mode.args;
  for (std::string& a : args)
    if (a == "SIZE4") a = std::to_string(fs::file_size(dir.file("movie.ogm")) / 4 + 1);
  args.push_back("movie.ogm");
  const auto cut = testsupport::runProcess(REELSLICER_PATH, args, {dir.path(), ""});
  ASSERT_EQ(cut.exitCode, 0) << cut.out << cut.err;

  std::vector<std::string> welder_args = {"-o", "joined.ogm"};
  long frames = 0, audio = 0, text = 0;
  int parts = 0;
  for (int k = 1; fs::exists(dir.file("movie - Part " + std::to_string(k) + ".ogm")); ++k, ++parts) {
    const std::string name = "movie - Part " + std::to_string(k) + ".ogm";
    const full_read part = read_to_end(dir.file(name));
    EXPECT_EQ(part.exit_code, 0) << name;
    EXPECT_EQ(part.errors, "") << name;
    // Every picture the part holds is decoded: nothing after a bad packet is lost.
    EXPECT_EQ(part.video_frames, part.video_packets) << name;
    EXPECT_GT(part.video_frames, 0) << name;
    if (mode.whole) {
      // Subtitles keep their times: each one of the part lies inside one of the source's, counted
      // from where the part starts in the source (a subtitle across a cut is split in two).
      const double offset = frames / 25.0;
      for (const auto& [start, end] : part.subtitles) {
        const bool inside = std::any_of(source.subtitles.begin(), source.subtitles.end(), [&](const auto& s) {
          return offset + start >= s.first - 0.002 && offset + end <= s.second + 0.002;
        });
        EXPECT_TRUE(inside) << name << ": a subtitle at " << start << " s of the part";
      }
    }
    frames += part.video_frames;
    audio += part.audio_packets;
    text += part.text_packets;
    welder_args.push_back(name);
  }
  ASSERT_GE(parts, mode.whole ? 2 : 1) << cut.out;
  if (parts == 1) {
    // One kept stretch: joined with itself, as a segment marked twice is.
    welder_args.push_back(welder_args.back());
    frames *= 2;
    audio *= 2;
    text *= 2;
  }
  if (mode.whole) {
    EXPECT_EQ(frames, 750);
    // A cut may end the audio on the packet that crosses it, which the next part then starts with.
    EXPECT_LE(std::abs(audio - source.audio_packets), parts - 1) << audio << " of " << source.audio_packets;
  }

  const auto join = weldtest::run_welder(welder_args, dir.path());
  ASSERT_EQ(join.exitCode, 0) << join.out << join.err;
  const full_read joined = read_to_end(dir.file("joined.ogm"));
  EXPECT_EQ(joined.exit_code, 0);
  EXPECT_EQ(joined.errors, "");
  EXPECT_EQ(joined.video_frames, frames);
  EXPECT_EQ(joined.video_packets, frames);
  EXPECT_EQ(joined.audio_packets, audio);
  EXPECT_LE(joined.text_packets, text);  // a subtitle split at a cut may be one packet per part
  if (mode.whole) {
    EXPECT_EQ(joined.text_streams, source.text_streams);
  }
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  static const char* const shapes[] = {"SparseText", "SmallPictures"};
  static const char* const modes[] = {"SizeSplit", "PartCount", "KeptStretches", "Trim"};
  return std::string(shapes[std::get<0>(info.param)]) + modes[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(ShapesAndCuts, OgmInterop, ::testing::Combine(::testing::Range(0, 2), ::testing::Range(0, 4)),
                         case_name);

}  // namespace
