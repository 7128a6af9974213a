// ReelSlicer as a process: banner, usage, option refusals and the runs that end before cutting.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "slicer_test_util.h"

namespace {

using testsupport::TempDir;

// Each test gets a fresh temporary folder holding movie.ogm, made by make_movie with a ten-second
// Vorbis stream; arguments are relative to that folder.
class SlicerCli : public ::testing::Test {
 protected:
  void SetUp() override { slicertest::make_movie(dir.file("movie.ogm"), {"vorbis:seconds=10"}); }
  TempDir dir;
};

TEST_F(SlicerCli, RefusedCommandLines) {
  struct row {
    std::vector<std::string> args;
    std::string error;  // on standard error
    bool usage;
  };
  // `error` is searched for anywhere on standard error, and `usage` says whether the usage text
  // must follow. The two "-s" rows check the parse_args prefix and the message of the same run. As
  // the rows show, an unknown option such as -x is refused as a second input, without usage.
  const std::vector<row> rows = {
      {{"movie.ogm", "-s"}, "Error in parse_args (ReelSlicer) @ ", true},
      {{"movie.ogm", "-s"}, "-s option lacks a split size\n", true},
      {{"movie.ogm", "-n"}, "-n option lacks a nmber of parts\n", true},
      {{"movie.ogm", "-f"}, "-f option lacks frame numbers/times\n", true},
      {{"movie.ogm", "-t"}, "-t lacks a title\n", true},
      {{"movie.ogm", "--titles"}, "--titles lacks a number of titles\n", true},
      {{"movie.ogm", "-c"}, "-c option lacks a number (0->7)\n", true},
      {{"-c", "8", "movie.ogm"}, "-c option lacks a valid number (0->7)\n", true},
      {{"-c", "x", "movie.ogm"}, "-c option lacks a valid number (0->7)\n", true},
      {{"-c", "-1", "movie.ogm"}, "-c option lacks a valid number (0->7)\n", true},
      {{"--titles", "3", "A", "movie.ogm"}, "--titles 3 lacks titles", true},
      {{"movie.ogm", "movie.ogm"}, "Can process only one input file\n", false},
      {{"movie.ogm", "-x"}, "Can process only one input file\n", false},
      {{"-s", "10K", "missing.ogm"}, "Could not open input file missing.ogm\n", true},
      {{"-s", "10K"}, "Error in main (ReelSlicer) : No input file specified\n", true},
      {{"movie.ogm"}, "Error in main (ReelSlicer) : No valid split size specified\n", true},
      {{"-s", "0", "movie.ogm"}, "No valid split size specified\n", true},
      {{"-n", "1", "movie.ogm"}, "No valid split size specified\n", true},
  };
  for (const row& r : rows) {
    const auto res = slicertest::run_slicer(r.args, dir.path());
    // Labels each failure with the row's last argument and its expected text.
    const std::string what = r.args.back() + " " + r.error;
    EXPECT_EQ(res.exitCode, 1) << what;
    EXPECT_NE(res.err.find(r.error), std::string::npos) << what << "\n" << res.err;
    EXPECT_EQ(res.err.find("Usage: ReelSlicer <option> <input>\n") != std::string::npos, r.usage) << what;
    // Refusals reported by main, and the split-size ones, carry no parse_args prefix. Every other
    // row, "Could not open input file" included, must carry it as well as its message.
    if (r.error.find("main") == std::string::npos && r.error.find("split size specified") == std::string::npos) {
      EXPECT_NE(res.err.find("Error in parse_args (ReelSlicer) @ "), std::string::npos) << what;
    }
    // No refused command line may reach the end of a run.
    EXPECT_EQ(res.out.find("Process finished!"), std::string::npos) << what;
  }
  // Not one of the refused lines may have written a part.
  EXPECT_FALSE(std::filesystem::exists(dir.file("movie - Part 1.ogm")));
}

TEST_F(SlicerCli, HelpPrintsBannerAndUsageAndSucceeds) {
  // Options before -h are parsed; whatever follows it is not.
  const auto res = slicertest::run_slicer({"-s", "10K", "-h", "-c", "9", "nothing"}, dir.path());
  EXPECT_EQ(res.exitCode, 0);
  // rfind with position 0 tests that standard error starts with the banner.
  EXPECT_EQ(res.err.rfind("ReelSlicer v1.0a4 - an Ogg Media file cutter\n", 0), 0u) << res.err;
  // The whole usage text, after the banner and its blank line.
  const std::string usage =
      "Usage: ReelSlicer <option> <input>\n"
      "  <input>   input file\n"
      "  <option>  : -h             show this help\n"
      "              -s <size>      use size as split size\n"
      "              -f \"frm\"       precise frames (frm) where to cut\n"
      "              -v             only tell where it would cut\n"
      "              -n <num>       do not create more than n parts\n"
      "              -t \"...\"       title to use\n"
      "              --titles n ... titles of the parts (n=nb of titles precised)\n"
      "              -c <id>        what to do with chapters?\n"
      "                              (id is binary flags)\n"
      "                  bit 1 -> throw away chapters belonging to previous part\n"
      "                  bit 2 -> throw away chapters belonging to next parts\n"
      "                  bit 3 -> keep the last chapter of the previous part\n\n"
      "Nb :\n"
      " - \"-c 0\" means keep all the chapters\n"
      " - \"-c 1\" means throw away chapters belonging to previous parts\n"
      " - \"-c 2\" means throw away chapters belonging to next parts\n"
      " - \"-c 3\" means \"-c 1\" & \"-c 2\"\n"
      " - \"-c 4\" means keep the last chapter of the previous part (equivalent to \"-c 0\")\n"
      " - \"-c 5\" means \"-c 1\" & \"-c 4\"\n"
      " - \"-c 6\" means \"-c 2\" & \"-c 4\"\n"
      " - \"-c 7\" means \"-c 1\" & \"-c 2\" & \"-c 4\"\n"
      " - default behavior is \"-c 7\"\n"
      " - \"frm\" contains list of frame number and/or time (??:??:??.???] separated by spaces\n"
      " - using the \"-n\" option may result in a last part bigger than your split size\n"
      " - you can use <size>K and size <size>M to precise Kilo/Mega Bytes\n\n";
  // The first blank line ends the banner; everything after it must be the usage text exactly.
  const size_t blank = res.err.find("\n\n");
  ASSERT_NE(blank, std::string::npos) << res.err;
  EXPECT_EQ(res.err.substr(blank + 2), usage);
  // Help prints only the finish line on standard output.
  EXPECT_EQ(res.out, "\nProcess finished!\n");

  // Here -c 9 comes before -h, so it is parsed and refused, and the run fails even though help was
  // asked for.
  const auto bad = slicertest::run_slicer({"-c", "9", "-h"}, dir.path());
  EXPECT_EQ(bad.exitCode, 1);
}

TEST_F(SlicerCli, RunsThatEndBeforeCutting) {
  // A single part is reported on standard error as needless; the run still succeeds and finishes
  // normally.
  const auto one = slicertest::run_slicer({"-n", "1", "-s", "10K", "movie.ogm"}, dir.path());
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_NE(one.err.find("I assure you there is no need to try cutting a file into 1 part ;) (-n option).\n"),
            std::string::npos);
  EXPECT_EQ(one.out, "\nProcess finished!\n");

  const auto big = slicertest::run_slicer({"-s", "700M", "movie.ogm"}, dir.path());
  EXPECT_EQ(big.exitCode, 0);
  const auto size = std::filesystem::file_size(dir.file("movie.ogm"));
  // 700M is 700 * 1024 * 1024 = 734003200 bytes, the figure in the message; the movie is smaller,
  // so no part is written.
  EXPECT_NE(big.out.find("Status in     ReelSlicer : Size of movie.ogm (" + std::to_string(size) +
                         ") is already below your split size (734003200).\n"),
            std::string::npos)
      << big.out;
  EXPECT_NE(big.out.find("\nProcess finished!\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("movie - Part 1.ogm")));
}

TEST_F(SlicerCli, PartFileThatCannotBeCreated) {
  // A non-empty folder takes part 1's name, so the part file cannot be created at that path and
  // the run must fail in next_outfile.
  std::filesystem::create_directory(dir.file("movie - Part 1.ogm"));
  std::filesystem::create_directory(dir.file("movie - Part 1.ogm/keep"));
  const auto r = slicertest::run_slicer({"-s", "200K", "movie.ogm"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Error in next_outfile (ReelSlicer) @ "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Could not create file movie - Part 1.ogm\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Process finished!"), std::string::npos);
}

TEST_F(SlicerCli, DamagedInputOnlyWarns) {
  // A stretch of bytes inside the file is damaged. The reader skips it with a warning giving the
  // count of bytes skipped, and the run still succeeds with at least two parts.
  ogmtest::make_fixture(dir.file("damaged.ogm"), {"video:frames=250", "audio:seconds=10"}, "", {{300000, 64}});
  const auto r = slicertest::run_slicer({"-s", "200K", "damaged.ogm"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Warnning in get_next_page (ReelSlicer) @ "), std::string::npos) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(get_next_page \(ReelSlicer\) @ \d+ : ogg_sync_pageseek failed, \d+ bytes skipped\n)")))
      << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("damaged - Part 2.ogm")));
}

TEST_F(SlicerCli, InputsWithoutOneVideoStream) {
  // Two video streams are refused outright with exit status 1.
  ogmtest::make_fixture(dir.file("two.ogm"), {"video:frames=50", "video:frames=50"});
  const auto two = slicertest::run_slicer({"-s", "10K", "two.ogm"}, dir.path());
  EXPECT_EQ(two.exitCode, 1);
  EXPECT_NE(two.err.find("Sorry but the program found at least 2 video streams!\nThere can be only one!"),
            std::string::npos)
      << two.err;

  // A Vorbis-only file has no video to cut on key frames. The refusal names what the streams hold
  // and points to cutting by time.
  ogmtest::make_fixture(dir.file("audio.ogm"), {"vorbis:seconds=3"});
  const auto none = slicertest::run_slicer({"-s", "10K", "audio.ogm"}, dir.path());
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("No video frame found in audio.ogm"), std::string::npos) << none.err;
  // The refusal says what the file holds and where such files are cut.
  EXPECT_NE(none.err.find("its streams (Vorbis audio) hold no video (Ogg Media or Theora)"), std::string::npos) << none.err;
  EXPECT_NE(none.err.find("cut by time with trimvale-mp3splt"), std::string::npos) << none.err;
}

TEST_F(SlicerCli, TwoVideoStreamsAreRefusedWhateverTheirSerials) {
  // Ogg serials are 32-bit: from 2^31 on they read as negative ints, and such a serial is still a
  // video stream found.
  ogmtest::make_fixture(dir.file("two.ogm"), {"video:frames=50,serial=5", "video:frames=50,serial=6"});
  // 0x80000005 is 2147483653, which reads as -2147483643 as a 32-bit int. The assertion checks
  // that the patch changed at least one page.
  ASSERT_GT(ogmtest::set_serial(dir.file("two.ogm"), 5, 0x80000005u), 0);
  const auto r = slicertest::run_slicer({"-s", "10K", "two.ogm"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Sorry but the program found at least 2 video streams!\nThere can be only one!"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("two - Part 1.ogm")));
}

TEST_F(SlicerCli, AStreamWhoseFirstPageIsLostIsLeftOut) {
  // The audio stream's first page (the second page of the file, after the video's 85-byte one) is
  // damaged: its later pages belong to no known stream.
  ogmtest::make_fixture(dir.file("lost.ogm"), {"video:frames=250", "audio:seconds=10"}, "", {{85 + 40, 4}});
  // The damaged first page leaves stream 3101 without headers; the run warns twice and goes on
  // rather than failing.
  const auto r = slicertest::run_slicer({"-s", "200K", "lost.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex(R"(Warnning in process_page \(ReelSlicer\) @ \d+ : Could not retrieve ogm_track of stream 3101 )"
                        R"(for processing page \d+\. This could mean this stream had no header page\.\n)")))
      << r.err;
  EXPECT_NE(r.err.find(" : Could not retrieve the Packetizer_mesh handling stream 3101 in file lost.ogm\n"),
            std::string::npos)
      << r.err;
  // Every part holds the video alone, and together they hold all of it.
  const auto input = slicertest::video_frames(dir.file("lost.ogm"));
  size_t frames = 0;
  int n = 1;
  for (; std::filesystem::exists(dir.file("lost - Part " + std::to_string(n) + ".ogm")); ++n) {
    const std::string path = dir.file("lost - Part " + std::to_string(n) + ".ogm");
    EXPECT_EQ(slicertest::data_packet_counts(path).size(), 1u) << path;
    const auto part = slicertest::video_frames(path);
    ASSERT_FALSE(part.empty());
    EXPECT_EQ(slicertest::frame_index(input, part.front()), static_cast<long>(frames)) << path;
    frames += part.size();
  }
  // n is one past the last part found, so n - 1 is the number of parts.
  EXPECT_GE(n - 1, 2);
  EXPECT_EQ(frames, input.size());
}

}  // namespace
