// ReelSlicer writing parts: Trimvale's trim, size splits, lists of stretches, subtitles across cuts,
// titles and chapters, each part checked with ffprobe and against the input's frames.
#include <gtest/gtest.h>

#include <filesystem>

#include "slicer_test_util.h"

namespace {

using testsupport::TempDir;
namespace fs = std::filesystem;

std::string part(const TempDir& dir, int n) { return dir.file("movie - Part " + std::to_string(n) + ".ogm"); }

// Every part parses, has `streams` streams, and its video starts at 0 with consecutive frames.
void expect_plays_from_zero(const std::string& path, size_t streams, size_t frames) {
  const auto p = slicertest::probe_part(path);
  ASSERT_TRUE(p.ok) << path;
  EXPECT_EQ(p.streams.size(), streams) << path;
  ASSERT_EQ(p.video_pts.size(), frames) << path;
  for (size_t i = 0; i < p.video_pts.size(); ++i) EXPECT_EQ(p.video_pts[i], std::to_string(i) + ",1") << path;
  if (!p.first_audio.empty()) {
    const long pts = std::stol(p.first_audio);
    // Within one audio block of 0 (Vorbis reports its priming samples before 0).
    EXPECT_GT(pts, -2048) << path;
    EXPECT_LT(pts, 2048) << path << ": audio starts late";
  }
}

// The frames of the part are the input's frames [first, first + count).
void expect_frames(const std::vector<std::string>& input, const std::string& path, long first, size_t count) {
  const auto frames = slicertest::video_frames(path);
  ASSERT_EQ(frames.size(), count) << path;
  EXPECT_EQ(slicertest::frame_index(input, frames.front()), first) << path;
  EXPECT_TRUE(std::equal(frames.begin(), frames.end(), input.begin() + first)) << path;
}

TEST(SlicerWrite, TrimAsTrimvaleCallsIt) {
  TempDir dir;
  const std::string in = dir.file("movie.ogm");
  slicertest::make_movie(in, {"vorbis:seconds=10", "text:seconds=10"});
  const auto r = slicertest::run_slicer({"-f", "00:00:02.50 00:00:06.25", in}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Processing output file(s) ...\n"
                       "Status in     ReelSlicer : Skipping Part   1 ...\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Status in     ReelSlicer : Writing Part   2 into file " + part(dir, 1) + "\n"), std::string::npos);
  EXPECT_NE(r.out.find("Status in     ReelSlicer : Skipping Part   3 ...\n"), std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - 19), "\nProcess finished!\n");
  ASSERT_TRUE(fs::exists(part(dir, 1)));
  EXPECT_FALSE(fs::exists(part(dir, 2)));

  // From the key frame at or before 2.5 s (frame 50) to the frame before the first one at or after 6.25 s.
  expect_frames(slicertest::video_frames(in), part(dir, 1), 50, 107);
  expect_plays_from_zero(part(dir, 1), 3, 107);
  const auto p = slicertest::probe_part(part(dir, 1));
  // Audio covers the part's 4.28 s to within a packet; subtitles lie inside it.
  const auto counts = slicertest::data_packet_counts(part(dir, 1));
  ASSERT_EQ(counts.size(), 3u);
  const double audio_seconds = static_cast<double>(counts[1]) * 1024.0 / 44100.0;
  EXPECT_NEAR(audio_seconds, 4.28, 0.1);
  ASSERT_FALSE(p.subtitles.empty());
  for (const std::string& s : p.subtitles) EXPECT_LE(std::stol(s) + std::stol(s.substr(s.find(',') + 1)), 4280) << s;
}

// Samples of an OGM data packet from its length bytes (a missing or zero value counts as 1).
int64_t packet_samples(const std::string& packet) {
  const auto first = static_cast<unsigned char>(packet[0]);
  const int n = ((first & 2) << 1) | (first >> 6);
  int64_t v = 0;
  for (int i = n; i >= 1; --i) v = (v << 8) | static_cast<unsigned char>(packet[static_cast<size_t>(i)]);
  return v > 0 ? v : 1;
}

TEST(SlicerWrite, TrimCutsTheAudioAtTheKeptFrames) {
  TempDir dir;
  const std::string in = dir.file("movie.ogm");
  slicertest::make_movie(in, {"audio:rate=8000,seconds=10,packet=1024", "vorbis:seconds=10"});
  const auto r = slicertest::run_slicer({"-f", "00:00:02.5 00:00:06.25", "movie.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(fs::exists(part(dir, 1)));
  EXPECT_FALSE(fs::exists(part(dir, 2)));
  // Video: key frame 50 (2.00 s, the last one at or before 2.5 s) up to frame 156; frame 157 is the
  // first at or after 6.25 s and begins the thrown rest.
  expect_frames(slicertest::video_frames(in), part(dir, 1), 50, 107);
  expect_plays_from_zero(part(dir, 1), 3, 107);

  // Audio: the packets that start at or after 2.00 s, up to the one that runs across 6.28 s.
  const auto source = ogmtest::read_packets(in);
  const auto cut = ogmtest::read_packets(part(dir, 1));
  ASSERT_EQ(source.serial_order.size(), 3u);
  ASSERT_EQ(cut.serial_order.size(), 3u);
  std::vector<std::string> expected;
  int64_t start = 0, kept_end = 0;
  for (const std::string& p : source.packets.at(source.serial_order[1])) {
    if (p.empty() || (p[0] & 1)) continue;
    if (start >= 16000 && start < 50240) {  // 2.00 s and 6.28 s at 8 kHz
      expected.push_back(p);
      kept_end = start + packet_samples(p);
    }
    start += packet_samples(p);
  }
  std::vector<std::string> got;
  for (const std::string& p : cut.packets.at(cut.serial_order[1]))
    if (!p.empty() && !(p[0] & 1)) got.push_back(p);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the part's audio packets are not the input's packets from 2.00 s to 6.28 s";
  // Its time line starts with the part at 2.00 s: the last granule is where those samples end.
  int64_t last = -1;
  for (int64_t g : cut.granules.at(cut.serial_order[1]))
    if (g >= 0) last = g;
  EXPECT_EQ(last, kept_end - 16000);
  // The video's last page stamps frame 106 of the part: 107 frames, 4.28 s from 0.
  int64_t last_frame = -1;
  for (int64_t g : cut.granules.at(cut.serial_order[0]))
    if (g >= 0) last_frame = g;
  EXPECT_EQ(last_frame, 106);
}

TEST(SlicerWrite, TrimsNearTheEndOfTheClip) {
  TempDir dir;
  const std::string in = dir.file("movie.ogm");
  slicertest::make_movie(in, {"vorbis:seconds=10"});
  const auto input = slicertest::video_frames(in);
  // The last key frame is frame 225 (9.00 s); the clip ends at 10.00 s after frame 249.
  const struct {
    const char* list;
    long first;  // -1: refused, nothing written
    size_t frames;
  } rows[] = {
      {"00:00:09.20 00:00:09.80", 225, 20},  // starts after the last key frame: back to it
      {"00:00:09.20 00:00:12.00", 225, 25},  // ends beyond the clip: the rest of the clip
      {"00:00:08.00 00:00:10.00", 200, 50},
      {"00:00:11.20 00:00:12.00", -1, 0},    // starts beyond the clip: nothing to keep
  };
  for (const auto& row : rows) {
    fs::remove(part(dir, 1));
    const auto r = slicertest::run_slicer({"-f", row.list, "movie.ogm"}, dir.path());
    if (row.first < 0) {
      EXPECT_EQ(r.exitCode, 1) << row.list;
      EXPECT_NE(r.err.find("The cut you want (00:00:11.20000) is not possible\n"), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(part(dir, 1))) << row.list;
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << row.list << "\n" << r.err;
    EXPECT_NE(r.out.find("Writing Part   2 into file movie - Part 1.ogm\n"), std::string::npos) << r.out;
    expect_frames(input, part(dir, 1), row.first, row.frames);
    expect_plays_from_zero(part(dir, 1), 2, row.frames);
    EXPECT_FALSE(fs::exists(part(dir, 2))) << row.list;
  }
}

TEST(SlicerWrite, ShortStretchesWithinOneAudioPage) {
  TempDir dir;
  const std::string in = dir.file("movie.ogm");
  // A key frame every 5 frames; the Vorbis stream's last page holds its last second (8.9 s to 10 s),
  // so the video runs past several cuts while the audio has not reached the first of them.
  ogmtest::make_fixture(in, {"video:frames=250,key=5", "vorbis:seconds=10"});
  const auto r = slicertest::run_slicer({"-f", "00:00:09.00 00:00:09.20 00:00:09.40 00:00:09.60", "movie.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Writing Part   2 into file movie - Part 1.ogm\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Writing Part   4 into file movie - Part 2.ogm\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(part(dir, 3)));
  const auto input = slicertest::video_frames(in);
  const long firsts[] = {225, 235};
  for (int n = 1; n <= 2; ++n) {
    expect_frames(input, part(dir, n), firsts[n - 1], 5);
    expect_plays_from_zero(part(dir, n), 2, 5);
    // 0.2 s of audio, ended by the packet that runs across the end cut (at most 1024 samples more).
    const auto pages = ogmtest::read_pages(part(dir, n));
    int64_t audio_end = -1;
    int eos[2] = {0, 0};
    for (const auto& pg : pages) {
      if (pg.serial == 1 && pg.granule >= 0) audio_end = pg.granule;
      if (pg.serial >= 0 && pg.serial < 2) eos[pg.serial] += pg.eos;
    }
    EXPECT_GE(audio_end, 8820) << "part " << n;
    EXPECT_LE(audio_end, 8820 + 1024) << "part " << n;
    EXPECT_EQ(eos[0], 1) << "part " << n;
    EXPECT_EQ(eos[1], 1) << "part " << n;
  }
}

TEST(SlicerWrite, ShortStretchesWhoseFramesSharePages) {
  // Small frames: one video page holds dozens of them, so the key frame a stretch starts at and the
  // frame it ends before lie on one page (with the smallest frames, on the clip's first page too).
  // The part starts at the key frame at or before the stretch's start and runs to its end.
  const struct {
    const char* video;
    const char* list;
    long first;
    size_t frames;
  } rows[] = {
      {"video:frames=250,key=25,size=80,keysize=160", "00:00:02.50 00:00:03.50", 50, 38},
      {"video:frames=250,key=25,size=30,keysize=60", "00:00:02.50 00:00:03.50", 50, 38},
      {"video:frames=250,key=25,size=30,keysize=60", "00:00:05.50 00:00:05.90", 125, 23},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.video) + " " + row.list);
    TempDir dir;
    const std::string in = dir.file("movie.ogm");
    ogmtest::make_fixture(in, {row.video, "vorbis:seconds=10"});
    const auto r = slicertest::run_slicer({"-f", row.list, "movie.ogm"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("force a split"), std::string::npos) << r.out;
    ASSERT_TRUE(fs::exists(part(dir, 1))) << r.out;
    expect_frames(slicertest::video_frames(in), part(dir, 1), row.first, row.frames);
    expect_plays_from_zero(part(dir, 1), 2, row.frames);
    EXPECT_EQ(ogmtest::invalid_pages(part(dir, 1)), "");
    EXPECT_FALSE(fs::exists(part(dir, 2)));
  }
}

TEST(SlicerWrite, AListThatCannotBeWrittenWholeFails) {
  // Every kept stretch of the first lists ends where it starts or before: there is no part to
  // write. The last one asks for a stretch past the clip's end after one inside it. None of them
  // may end like a run that wrote the parts asked for.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } rows[] = {
      {{"-f", "100 50", "movie.ogm"}, " : Nothing of movie.ogm would be kept: there is no part to write\n"},
      {{"-f", "00:00:05.00 00:00:05.00", "movie.ogm"}, " : Nothing of movie.ogm would be kept: there is no part to write\n"},
      {{"-v", "-f", "100 50", "movie.ogm"}, " : Nothing of movie.ogm would be kept: there is no part to write\n"},
      {{"-f", "00:00:02.00 00:00:03.00 00:00:11.00 00:00:12.00", "movie.ogm"},
       "Error in next_frame (ReelSlicer) @ "},
  };
  TempDir dir;
  slicertest::make_movie(dir.file("movie.ogm"), {"vorbis:seconds=10"});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[row.args.size() - 2]);
    const auto r = slicertest::run_slicer(row.args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find(row.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Process finished!"), std::string::npos);
    EXPECT_FALSE(fs::exists(part(dir, 1)));
  }
  const auto beyond = slicertest::run_slicer(rows[3].args, dir.path());
  EXPECT_NE(beyond.err.find("The cut you want (00:00:11.00000) is not possible\n"), std::string::npos) << beyond.err;
}

TEST(SlicerWrite, AStretchStartingOnTheKeyFrameThePreviousEndsOnIsWritten) {
  // The first kept stretch ends at the key frame at 9.00 s (frame 225), and the key frame at or
  // before the second one's start is that same frame: the thrown stretch between them is empty, and
  // the second part starts where the first ends.
  const struct {
    const char* list;
    size_t second_frames;
  } rows[] = {
      {"00:00:02.00 00:00:09.00 00:00:09.50 00:00:12.00", 25},
      {"00:00:02.00 00:00:09.00 00:00:09.50 00:00:09.80", 20},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.list);
    TempDir dir;
    const std::string in = dir.file("movie.ogm");
    slicertest::make_movie(in, {"vorbis:seconds=10"});
    const auto r = slicertest::run_slicer({"-f", row.list, "movie.ogm"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(fs::exists(part(dir, 2))) << r.out;
    const auto input = slicertest::video_frames(in);
    expect_frames(input, part(dir, 1), 50, 175);
    expect_frames(input, part(dir, 2), 225, row.second_frames);
    expect_plays_from_zero(part(dir, 2), 2, row.second_frames);
    EXPECT_FALSE(fs::exists(part(dir, 3)));
  }
}

TEST(SlicerWrite, SizeSplitKeepsEveryPacketOnce) {
  TempDir dir;
  const std::string in = dir.file("movie.ogm");
  slicertest::make_movie(in, {"vorbis:seconds=10", "audio:seconds=10"});
  const auto r = slicertest::run_slicer({"-s", "200K", in}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto input_frames = slicertest::video_frames(in);
  const auto input_counts = slicertest::data_packet_counts(in);
  std::vector<size_t> totals(input_counts.size(), 0);
  long next_frame = 0;
  int n = 1;
  for (; fs::exists(part(dir, n)); ++n) {
    EXPECT_NE(r.out.find("Status in     ReelSlicer : Writing Part " + std::string(n < 10 ? "  " : " ") +
                         std::to_string(n) + " into file " + part(dir, n) + "\n"),
              std::string::npos);
    const auto frames = slicertest::video_frames(part(dir, n));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(next_frame % 25, 0) << "part " << n << " does not start on a key frame";
    expect_frames(input_frames, part(dir, n), next_frame, frames.size());
    expect_plays_from_zero(part(dir, n), 3, frames.size());
    next_frame += static_cast<long>(frames.size());
    const auto counts = slicertest::data_packet_counts(part(dir, n));
    ASSERT_EQ(counts.size(), totals.size());
    for (size_t i = 0; i < counts.size(); ++i) totals[i] += counts[i];

    // All BOS pages first; from part 2 on the Vorbis comment shares its page with the setup header.
    const auto pages = ogmtest::read_pages(part(dir, n));
    ASSERT_GE(pages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(pages[i].bos) << "part " << n << " page " << i;
    for (size_t i = 3; i < pages.size(); ++i) EXPECT_FALSE(pages[i].bos);
    for (int serial = 0; serial < 3; ++serial) {
      int eos = 0;
      for (const auto& pg : pages) eos += pg.serial == serial && pg.eos;
      EXPECT_EQ(eos, 1) << "part " << n << " stream " << serial;
    }
    if (n > 1) {
      std::vector<int> vorbis_pages;
      for (const auto& pg : pages)
        if (pg.serial == 1) vorbis_pages.push_back(pg.packets_ending);
      ASSERT_GE(vorbis_pages.size(), 2u);
      EXPECT_EQ(vorbis_pages[1], 2) << "part " << n;
    }
  }
  EXPECT_GE(n - 1, 3);
  EXPECT_EQ(next_frame, 250);
  EXPECT_EQ(totals, input_counts);
}

TEST(SlicerWrite, SerialsFrom2To31OnAreCutLikeAnyOther) {
  // Ogg serials are unsigned 32-bit fields: muxers that pick them at random give about half their
  // streams one from 2^31 on.
  TempDir dir;
  const std::string in = dir.file("movie.ogm");
  slicertest::make_movie(in, {"vorbis:seconds=10", "audio:seconds=10"});
  const uint32_t serials[] = {0x88888888u, 0xFFFFFFFFu, 0x80000000u};
  for (int s = 0; s < 3; ++s) ASSERT_GT(ogmtest::set_serial(in, 3000 + 101 * s, serials[s]), 0);
  const auto r = slicertest::run_slicer({"-s", "200K", "movie.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("new Packetizer created (handling Video stream 2290649224 in file movie.ogm)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("new Packetizer created (handling Vorbis stream 4294967295 in file movie.ogm)\n"),
            std::string::npos)
      << r.out;
  const auto input_frames = slicertest::video_frames(in);
  const auto input_counts = slicertest::data_packet_counts(in);
  ASSERT_EQ(input_frames.size(), 250u);
  std::vector<size_t> totals(input_counts.size(), 0);
  long next_frame = 0;
  int n = 1;
  for (; fs::exists(part(dir, n)); ++n) {
    const auto frames = slicertest::video_frames(part(dir, n));
    ASSERT_FALSE(frames.empty()) << "part " << n;
    expect_frames(input_frames, part(dir, n), next_frame, frames.size());
    next_frame += static_cast<long>(frames.size());
    const auto counts = slicertest::data_packet_counts(part(dir, n));
    ASSERT_EQ(counts.size(), totals.size()) << "part " << n;
    for (size_t i = 0; i < counts.size(); ++i) totals[i] += counts[i];
  }
  EXPECT_GE(n - 1, 3);
  EXPECT_EQ(next_frame, 250);
  EXPECT_EQ(totals, input_counts);
}

TEST(SlicerWrite, PartLimit) {
  TempDir dir;
  const std::string in = dir.file("movie.ogm");
  slicertest::make_movie(in, {"audio:seconds=10"});
  const auto r = slicertest::run_slicer({"-s", "100K", "-n", "3", in}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(fs::exists(part(dir, 3)));
  EXPECT_FALSE(fs::exists(part(dir, 4)));
  const size_t a = slicertest::video_frames(part(dir, 1)).size(), b = slicertest::video_frames(part(dir, 2)).size();
  const size_t c = slicertest::video_frames(part(dir, 3)).size();
  EXPECT_EQ(a + b + c, 250u);
  EXPECT_GT(c, a);  // the last part holds the rest
  expect_plays_from_zero(part(dir, 3), 2, c);
}

TEST(SlicerWrite, SeveralKeptStretches) {
  TempDir dir;
  const std::string in = dir.file("movie.ogm");
  slicertest::make_movie(in, {"vorbis:seconds=10"});
  const auto input = slicertest::video_frames(in);
  // Frames from 10 (key frame 0) to 60, and from 100 (a key frame) to 160.
  const auto r = slicertest::run_slicer({"-f", "10 60 100 160", in}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Writing Part   1 into file " + part(dir, 1)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Writing Part   3 into file " + part(dir, 2)), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(part(dir, 3)));
  expect_frames(input, part(dir, 1), 0, 60);
  expect_frames(input, part(dir, 2), 100, 60);
  expect_plays_from_zero(part(dir, 1), 2, 60);
  expect_plays_from_zero(part(dir, 2), 2, 60);

  // Stretches 30-60 and 70-90 with no key frame between 60 and 70 meet at key frame 75.
  fs::remove(part(dir, 1));
  fs::remove(part(dir, 2));
  const auto merged = slicertest::run_slicer({"-f", "30 60 70 90", in}, dir.path());
  ASSERT_EQ(merged.exitCode, 0) << merged.err;
  expect_frames(input, part(dir, 1), 25, 50);
  expect_frames(input, part(dir, 2), 75, 15);
  EXPECT_FALSE(fs::exists(part(dir, 3)));
}

TEST(SlicerWrite, SubtitlesAcrossCuts) {
  TempDir dir;
  const std::string in = dir.file("movie.ogm");
  // One line runs across the start cut (2 s), one lies inside, one runs across the end cut (6 s);
  // empty packets fill the gaps.
  slicertest::make_movie(in, {"text:subs=1+2/Across start;3.5+1/Inside;5.5+2/Across end", "vorbis:seconds=10"});
  const auto r = slicertest::run_slicer({"-f", "00:00:02.00 00:00:06.00", in}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto p = slicertest::probe_part(part(dir, 1));
  ASSERT_TRUE(p.ok);
  // "pts,duration" in ms: the rest of the first line, a gap, the inside line, a gap, the start of the last.
  const std::vector<std::string> expected = {"1,1000", "1000,500", "1500,1000", "2500,1000", "3500,500"};
  EXPECT_EQ(p.subtitles, expected);
  expect_plays_from_zero(part(dir, 1), 3, 100);

  // A line over two size cuts is shown in three parts.
  TempDir dir2;
  const std::string in2 = dir2.file("movie.ogm");
  slicertest::make_movie(in2, {"text:subs=2+6/Long,fill=0"}, "");
  const auto s = slicertest::run_slicer({"-s", "60K", in2}, dir2.path());
  ASSERT_EQ(s.exitCode, 0) << s.err;
  long shown = 0;
  for (int n = 1; fs::exists(part(dir2, n)); ++n) {
    const auto q = slicertest::probe_part(part(dir2, n));
    ASSERT_TRUE(q.ok) << n;
    for (const auto& sub : q.subtitles) shown += std::stol(sub.substr(sub.find(',') + 1));
  }
  EXPECT_EQ(shown, 6000);
}

TEST(SlicerWrite, TitlesAndChaptersInEveryPart) {
  TempDir dir;
  const std::string in = dir.file("movie.ogm");
  slicertest::make_movie(in, {"vorbis:seconds=10"});
  const auto r = slicertest::run_slicer({"-s", "250K", "-t", "Show{{ - Part %n}}", in}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(fs::exists(part(dir, 3)));
  const auto first = slicertest::video_comments(part(dir, 1));
  const auto second = slicertest::video_comments(part(dir, 2));
  // Part 1 ends at the 4 s key frame: the chapter at 4 s starts exactly there and goes with part 2.
  EXPECT_EQ(first, (std::vector<std::string>{"TITLE=Show - Part 1", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Intro",
                                             "CHAPTER02=00:00:04.000", "CHAPTER02NAME=Middle"}))
      << r.out;
  // Part 2 (4 s to 8 s) starts with the chapter running at its cut; the one at its end stays.
  EXPECT_EQ(second, (std::vector<std::string>{"TITLE=Show - Part 2", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Middle",
                                              "CHAPTER02=00:00:04.000", "CHAPTER02NAME=End"}));
  EXPECT_EQ(slicertest::video_comments(part(dir, 3)),
            (std::vector<std::string>{"TITLE=Show - Part 3", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=End"}));
  EXPECT_FALSE(fs::exists(part(dir, 4)));
  // The Vorbis stream's comment header carries the part's title too.
  for (int n = 1; n <= 3; ++n) {
    const auto packets = ogmtest::read_packets(part(dir, n));
    ASSERT_EQ(packets.serial_order.size(), 2u);
    EXPECT_NE(packets.packets.at(packets.serial_order[1]).at(1).find("TITLE=Show - Part " + std::to_string(n)),
              std::string::npos)
        << "part " << n;
  }

  // One written part with part titles beyond it: the main title without its section.
  fs::remove_all(dir.path() + "/x");
  for (int n = 1; fs::exists(part(dir, n)); ++n) fs::remove(part(dir, n));
  const auto one = slicertest::run_slicer({"-f", "50 100", "-t", "Show{{ - Part %n}}", "-c", "0", in}, dir.path());
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const auto only = slicertest::video_comments(part(dir, 1));
  EXPECT_EQ(only, (std::vector<std::string>{"TITLE=Show", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Intro",
                                            "CHAPTER02=00:00:02.000", "CHAPTER02NAME=Middle", "CHAPTER03=00:00:06.000",
                                            "CHAPTER03NAME=End"}));
  const auto titled = slicertest::run_slicer({"-f", "50 100", "--titles", "1", "First", in}, dir.path());
  ASSERT_EQ(titled.exitCode, 0) << titled.err;
  EXPECT_EQ(slicertest::video_comments(part(dir, 1)).front(), "TITLE=First");
}

}  // namespace

namespace {

TEST(SlicerWrite, UnreadableCommentHeaderIsCarriedUnchanged) {
  TempDir dir;
  const std::string in = dir.file("movie.ogm");
  ogmtest::make_fixture(in, {"video:frames=250,key=25,badcomment=1", "vorbis:seconds=10"}, "Show");
  const auto r = slicertest::run_slicer({"-s", "200K", "-t", "New{{ %n}}", "movie.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  int parts = 0;
  while (fs::exists(part(dir, parts + 1))) ++parts;
  ASSERT_GE(parts, 2);
  // Every part warns once for the video's comment header: part 1 while the headers are read,
  // the later parts while their headers are sent again.
  EXPECT_EQ(ogmtest::count_of(r.err, "There seem to be a non valid Comment Packet\n"), static_cast<size_t>(parts)) << r.err;
  EXPECT_EQ(ogmtest::count_of(r.err, "Warnning in SlicerReader::prepare_packet (SlicerReader) @ "), 1u) << r.err;
  EXPECT_EQ(ogmtest::count_of(r.err, " : Could not adjust comments for stream "), 1u) << r.err;
  EXPECT_EQ(ogmtest::count_of(r.err, "Warnning in send_header_packets (ReelSlicer) @ "), static_cast<size_t>(parts - 1));
  EXPECT_EQ(ogmtest::count_of(r.err, " : Could not adjust some comments\n"), static_cast<size_t>(parts - 1)) << r.err;
  EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;

  const auto source = ogmtest::read_packets(in);
  const std::string& bad = source.packets.at(source.serial_order[0]).at(1);
  const auto input_frames = slicertest::video_frames(in);
  long next_frame = 0;
  for (int n = 1; n <= parts; ++n) {
    const auto p = ogmtest::read_packets(part(dir, n));
    ASSERT_EQ(p.serial_order.size(), 2u);
    EXPECT_EQ(p.packets.at(p.serial_order[0]).at(1), bad) << "part " << n;
    const auto frames = slicertest::video_frames(part(dir, n));
    expect_frames(input_frames, part(dir, n), next_frame, frames.size());
    next_frame += static_cast<long>(frames.size());
    // The Vorbis stream's own comments are still rewritten.
    const auto& vorbis = p.packets.at(p.serial_order[1]);
    ASSERT_GE(vorbis.size(), 2u);
    EXPECT_NE(vorbis[1].find("TITLE=New " + std::to_string(n)), std::string::npos) << "part " << n;
  }
  EXPECT_EQ(next_frame, 250);
}

}  // namespace
