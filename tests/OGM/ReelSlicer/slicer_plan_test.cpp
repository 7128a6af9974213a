// ReelSlicer -v: the verification and cut-planning report lines, and that nothing is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "slicer_test_util.h"

namespace {

using testsupport::TempDir;

// One "Part ... : end @ Packet ..." line of the plan.
struct part_end {
  // packet and frame are where the part ends; frames is the part's length in frames; kind is KEPT
  // or THROWN.
  long part, packet, frame, frames;
  std::string time, kind;
};

// The plan's own "% 6ld"-style layout, for expectations built from numbers.
std::string frames_kept(long frames) {
  char text[64];
  // The space flag gives a positive number a leading blank within width 6: 93 prints as "(    93
  // frames)", as in the plan.
  std::snprintf(text, sizeof text, "(% 6ld frames)  [KEPT]\n", frames);
  return text;
}

std::string last_part(long part) {
  char text[64];
  // Width 3 with the space flag: part 3 prints as "Part   3 : ".
  std::snprintf(text, sizeof text, "Part % 3ld : last Part, size = ", part);
  return text;
}

std::vector<part_end> part_ends(const std::string& out) {
  // Groups: 1 part, 2 packet, 3 frame, 4 time, 5 frames, 6 kind. The megabyte figures are matched
  // but not kept, and the duration may carry a minus sign in place of the space.
  static const std::regex line(
      R"(Part +(\d+) : end @ Packet +(\d+) \( *[0-9.]+MB, Frame +(\d+), ([0-9:.]+)\), size = +[0-9.]+MB, duration =[ -][0-9:.]+ \( *(\d+) frames\)  \[(KEPT|THROWN)\]\n)");
  std::vector<part_end> ends;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
    const std::smatch& m = *it;
    // m[5] is stored before m[4] to follow the struct's field order (frames, then time).
    ends.push_back({std::stol(m[1]), std::stol(m[2]), std::stol(m[3]), std::stol(m[5]), m[4], m[6]});
  }
  return ends;
}

class SlicerPlan : public ::testing::Test {
 protected:
  void SetUp() override { slicertest::make_movie(dir.file("movie.ogm"), {"vorbis:seconds=10"}); }
  // -v is put first and the movie last. Every plan run is checked to write no part and never reach
  // the output stage.
  testsupport::ProcessResult plan(std::vector<std::string> args) {
    args.insert(args.begin(), "-v");
    args.push_back("movie.ogm");
    auto r = slicertest::run_slicer(args, dir.path());
    EXPECT_FALSE(std::filesystem::exists(dir.file("movie - Part 1.ogm")));
    EXPECT_EQ(r.out.find("Processing output file(s)"), std::string::npos);
    return r;
  }
  TempDir dir;
};

TEST_F(SlicerPlan, TrimAsTrimvaleCallsIt) {
  // At 25 frames a second, as the printed times show, 2.5 s falls in frame 62 (62.5 rounded down)
  // and 6.25 s in frame 156.
  const auto r = plan({"-f", "00:00:02.50 00:00:06.25"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string expected =
      "Processing input file ...\n"
      "Verifying subsets ...\n"
      "Subset : Frame      0 (00:00:00.00000) -> Frame     62 (00:00:02.50000)  [THROWN]\n"
      "Subset : Frame     62 (00:00:02.50000) -> Frame    156 (00:00:06.25000)  [KEPT]\n"
      "Subset : Frame    156 (00:00:06.25000) -> End of Clip  [THROWN]\n"
      "Searching for cut points ...\n"
      "Skipping the subset : Frame      0 (00:00:00.00000) -> Frame     62 (00:00:02.50000)\n";
  EXPECT_EQ(r.out.substr(0, expected.size()), expected) << r.out;
  const auto ends = part_ends(r.out);
  ASSERT_EQ(ends.size(), 2u) << r.out;
  // The kept stretch starts at the last key frame before 2.5 s (frame 50) ...
  EXPECT_EQ(ends[0].frame, 50);
  EXPECT_EQ(ends[0].packet, 52);  // two header packets come first
  EXPECT_EQ(ends[0].time, "00:00:02.00000");
  EXPECT_EQ(ends[0].frames, 50);
  EXPECT_EQ(ends[0].kind, "THROWN");
  // ... and ends before the first frame at or after 6.25 s (frame 157 at 6.28 s).
  EXPECT_EQ(ends[1].frame, 157);
  EXPECT_EQ(ends[1].time, "00:00:06.28000");
  // 157 - 50 = 107 frames kept, from key frame 50 up to frame 157.
  EXPECT_EQ(ends[1].frames, 107);
  EXPECT_EQ(ends[1].kind, "KEPT");
  EXPECT_NE(r.out.find("Starting new subset : Frame     50 (00:00:02.00000) -> Frame    156 (00:00:06.25000)\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("Skipping the subset : Frame    157 (00:00:06.28000) -> End of clip\n"
                       "Part   1 : last Part, size = "),
            std::string::npos);
  // The thrown tail runs from frame 157 to frame 250: 93 frames, and 93 / 25 = 3.72 s.
  EXPECT_NE(r.out.find("duration = 00:00:03.72000 (    93 frames)  [THROWN]\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nProcess finished!\n"), std::string::npos);
}

TEST_F(SlicerPlan, SizeSplitsFallOnKeyFrames) {
  // Only a size is given, with no frame list, so there are no subsets to verify: one stretch runs
  // from frame 0 to the end.
  const auto r = plan({"-s", "150K"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("Verifying subsets"), std::string::npos);
  EXPECT_NE(r.out.find("Starting new subset : Frame      0 (00:00:00.00000) -> End of clip\n"), std::string::npos);
  const auto ends = part_ends(r.out);
  ASSERT_GE(ends.size(), 2u) << r.out;
  long previous = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    EXPECT_EQ(ends[i].part, static_cast<long>(i + 1));
    // The fixture's key frames fall every 25 frames, so every cut must land on a multiple of 25.
    EXPECT_EQ(ends[i].frame % 25, 0) << "not a key frame: " << ends[i].frame;
    EXPECT_EQ(ends[i].frames, ends[i].frame - previous);
    EXPECT_EQ(ends[i].kind, "KEPT");
    previous = ends[i].frame;
  }
  // The part after the last end line is numbered ends.size() + 1 and holds the frames from the
  // last cut to frame 250.
  EXPECT_NE(r.out.find(last_part(static_cast<long>(ends.size()) + 1)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(frames_kept(250 - previous)), std::string::npos) << r.out;
}

TEST_F(SlicerPlan, PartLimitLeavesTheRestToTheLastPart) {
  // The 100K size alone would give more parts; -n 3 stops after two cuts, and part 3 takes the
  // rest.
  const auto r = plan({"-s", "100K", "-n", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Will not create more than 3 parts per subset (-n option)\n"), std::string::npos);
  EXPECT_NE(r.out.find("Maximum number of parts reached ...\n"), std::string::npos);
  const auto ends = part_ends(r.out);
  ASSERT_EQ(ends.size(), 2u) << r.out;
  EXPECT_NE(r.out.find("Part   3 : last Part, size = "), std::string::npos);
  EXPECT_NE(r.out.find(frames_kept(250 - ends[1].frame)), std::string::npos) << r.out;
}

TEST_F(SlicerPlan, APartCountAloneSplitsIntoThatManyParts) {
  for (long n : {2, 3, 5}) {
    SCOPED_TRACE(n);
    const auto r = plan({"-n", std::to_string(n)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto ends = part_ends(r.out);
    ASSERT_EQ(ends.size(), static_cast<size_t>(n - 1)) << r.out;
    EXPECT_NE(r.out.find(last_part(n)), std::string::npos) << r.out;
    // Each part ends at the last key frame before an n-th of the file: the parts before the last
    // take at least an n-th of the frames less one key frame interval (25 frames) each.
    long previous = 0;
    for (const auto& e : ends) {
      // For n = 3, 250 / 3 = 83, so each part must hold between 58 and 108 frames.
      EXPECT_GE(e.frames, 250 / n - 25) << r.out;
      EXPECT_LE(e.frames, 250 / n + 25) << r.out;
      previous = e.frame;
    }
    // The last part holds the rest: about an n-th as well.
    EXPECT_GE(250 - previous, 250 / n - 25) << r.out;
  }
}

TEST_F(SlicerPlan, TooSmallSplitSizeAborts) {
  // 5K is below the smallest size the planner accepts, and the run fails before planning.
  const auto r = plan({"-s", "5K"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Error : Splitting size too small\n"), std::string::npos) << r.err;
}

TEST_F(SlicerPlan, ListStartingAtTheBeginning) {
  // Frame 0, and 0.5 s (still before key frame 25), both resolve to the clip's start. The 3.00 s
  // end is frame 75, a key frame, so the second part holds frames 0 to 75.
  const auto frames = plan({"-f", "0 100"});
  ASSERT_EQ(frames.exitCode, 0) << frames.err;
  EXPECT_NE(frames.out.find("The cut you want (Frame      0) means to start at the beginning of the clip\n"),
            std::string::npos)
      << frames.out;
  const auto times = plan({"-f", "00:00:00.50 00:00:03.00"});
  ASSERT_EQ(times.exitCode, 0) << times.err;
  EXPECT_NE(times.out.find("The cut you want (00:00:00.50000) means to start at the beginning of the clip\n"),
            std::string::npos)
      << times.out;
  const auto ends = part_ends(times.out);
  ASSERT_EQ(ends.size(), 2u);  // the thrown line of the first stretch is printed, its cut is not kept
  EXPECT_EQ(ends[1].frame, 75);
  EXPECT_EQ(ends[1].frames, 75);
}

TEST_F(SlicerPlan, EmptyKeptStretchIsSkipped) {
  // Pairs of cuts: thrown 0-50, kept 50-100, thrown 100-120 and kept 120-120. The empty kept
  // stretch is skipped, so the last thrown stretch runs from 100 to the end, and 100 is the last
  // cut.
  const auto r = plan({"-f", "50 100 120 120"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Subset : Frame    120 (00:00:04.80000) -> Frame    120 (00:00:04.80000)  [KEPT]\n"
                       "This subset is not valid, and will be skipped\n"
                       "Subset : Frame    100 (00:00:04.00000) -> End of Clip  [THROWN]\n"),
            std::string::npos)
      << r.out;
  const auto ends = part_ends(r.out);
  ASSERT_EQ(ends.size(), 2u) << r.out;
  EXPECT_EQ(ends[1].frame, 100);
}

TEST_F(SlicerPlan, ThrownStretchWithoutKeyFrameMergesTheKeptOnes) {
  // The thrown stretch 60-70 holds no key frame (they are at 50 and 75). Its bounds move to key
  // frame 75, which merges the kept stretches 30-60 and 75-90 around a forced split at 75.
  const auto r = plan({"-f", "30 60 70 90"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Subset : Frame     60 (00:00:02.40000) -> Frame     70 (00:00:02.80000)  [THROWN]\n"
                       "The keyframe on which should begin the next subset is located before the beginning of this subset\n"
                       "[KeyFrame position : Frame     50 (00:00:02.00000)]\n"
                       "Beginning and End of this subset will be changed to the keyframe next to the Beginning of this "
                       "subset (forcing a split on this keyframe)\n"
                       "[KeyFrame position : Frame     75 (00:00:03.00000)]\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("The cut you want (Frame     75) means a cut at the same (or previous) (key)frame than the last "
                       "cut, this will force a split on this (key)frame\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Starting new subset : Frame     75 (00:00:03.00000) -> Frame     90 (00:00:03.60000)\n"),
            std::string::npos);
}

TEST_F(SlicerPlan, ThrownStretchAfterTheLastKeyFrameRunsToTheEnd) {
  // The thrown stretch 230-235 comes after the last key frame, 225. Its end goes to the clip's end
  // (frame 250), which leaves the kept stretch 250-240 invalid, so the last cut is at 230.
  const auto r = plan({"-f", "10 230 235 240"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("[KeyFrame position : Frame    225 (00:00:09.00000)]\n"
                       "There is no keyframe next to the Beginning of this subset, its End will be set to the end of "
                       "the clip\n"
                       "Subset : Frame    250 (00:00:10.00000) -> Frame    240 (00:00:09.60000)  [KEPT]\n"
                       "This subset is not valid, and will be skipped\n"
                       "Subset : Frame    230 (00:00:09.20000) -> End of Clip  [THROWN]\n"),
            std::string::npos)
      << r.out;
  const auto ends = part_ends(r.out);
  ASSERT_EQ(ends.size(), 2u) << r.out;
  EXPECT_EQ(ends[1].frame, 230);
  EXPECT_EQ(ends[1].kind, "KEPT");
}

TEST_F(SlicerPlan, NoKeyFrameAborts) {
  // A fixture with no key frame at all. A stretch needs a key frame before its cut, so
  // verification fails at frame 30, and a list of just "10 20" fails on its first cut.
  ogmtest::make_fixture(dir.file("nokey.ogm"), {"video:frames=100,key=0"});
  const auto verify = slicertest::run_slicer({"-v", "-f", "10 20 30 40", "nokey.ogm"}, dir.path());
  EXPECT_EQ(verify.exitCode, 1);
  EXPECT_NE(verify.err.find("Error in verify_subsets (ReelSlicer) @ "), std::string::npos) << verify.err;
  EXPECT_NE(verify.err.find("No keyframe found before Frame     30 (00:00:01.20000)\n"), std::string::npos);

  const auto first = slicertest::run_slicer({"-v", "-f", "10 20", "nokey.ogm"}, dir.path());
  EXPECT_EQ(first.exitCode, 1);
  EXPECT_NE(first.err.find("The cut you want (frame 10) is not possible\n"), std::string::npos) << first.err;
}

}  // namespace
