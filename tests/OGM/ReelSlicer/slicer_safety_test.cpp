// ReelSlicer where it must not harm: a full disk, part names that are the input, names taken from
// folders, and damaged length bytes that announce wild durations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "slicer_test_util.h"
#include "wav_writer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SlicerSafety, FullDiskEndsTheRunAndRemovesTheUnfinishedPart) {
  // Parts are smaller than the output buffer: the whole part reaches the disk when it is closed.
  const struct {
    std::vector<std::string> args;
    long long limit;
    std::vector<std::string> kept;  // complete parts written before the disk filled up
    std::string failed;             // the part being written
    bool earlier;                   // a file of the failed part's name is there from before
  } cases[] = {
      {{"-s", "200K", "movie.ogm"}, 100 * 1024, {}, "movie - Part 1.ogm", false},
      // Part 1 (60 KB) fits, part 2 (the rest, 500 KB) does not.
      {{"-s", "100K", "-n", "2", "movie.ogm"}, 200 * 1024, {"movie - Part 1.ogm"}, "movie - Part 2.ogm", false},
      // The earlier file is replaced only by a finished part: it stays as it was.
      {{"-s", "100K", "-n", "2", "movie.ogm"}, 200 * 1024, {"movie - Part 1.ogm"}, "movie - Part 2.ogm", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failed + (c.earlier ? " over an earlier file" : ""));
    TempDir dir;
    slicertest::make_movie(dir.file("movie.ogm"), {"vorbis:seconds=10"});
    if (c.earlier) testsupport::writeFile(dir.file(c.failed), "an earlier part");
    testsupport::RunOptions options;
    options.cwd = dir.path();
    options.fileSizeLimit = c.limit;
    const auto r = testsupport::runProcess(REELSLICER_PATH, c.args, options);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("Error in write_mpage \\(ReelSlicer\\) @ \\d+ : Could not write the "
                                                    "end of the output file " + c.failed + "\n")))
        << r.err;
    EXPECT_EQ(r.out.find("Process finished!"), std::string::npos);
    // The parts that stay are named on one line; a run that leaves none prints no such line.
    std::string kept_line;
    for (const auto& part : c.kept) kept_line += (kept_line.empty() ? "\"" : ", \"") + part + "\"";
    const std::string line_start = " : The run failed; the parts finished before it stay: ";
    if (c.kept.empty()) {
      EXPECT_EQ(r.err.find(line_start), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find(line_start + kept_line + "\n"), std::string::npos) << r.err;
    }
    std::vector<std::string> expected = c.kept;
    expected.push_back("movie.ogm");
    if (c.earlier) expected.push_back(c.failed);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(dir.path()), expected);
    for (const auto& part : c.kept) EXPECT_TRUE(ogmtest::streams_closed(dir.file(part))) << part;
    if (c.earlier) {
      EXPECT_EQ(testsupport::readFile(dir.file(c.failed)), "an earlier part");
    }
  }
}

TEST(SlicerSafety, APartNameThatIsTheInputIsRefused) {
  // A part name can only reach the input through a link. The input a symbolic link to the file that
  // part 1 would replace: creating the part would delete the input before it is read.
  const struct {
    const char* input;
    const char* real;  // the file holding the movie
    bool symlink;      // input -> real; else a hard link
  } cases[] = {
      {"clip.ogm", "clip - Part 1.ogm", true},
      {"movie.ogm", "movie.ogm", false},  // "movie - Part 2.ogm" is a second name of the input
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    TempDir dir;
    slicertest::make_movie(dir.file(c.real), {"vorbis:seconds=10"});
    std::string part_name;
    if (c.symlink) {
      fs::create_symlink(c.real, dir.file(c.input));
      part_name = c.real;
    } else {
      part_name = "movie - Part 2.ogm";
      fs::create_hard_link(dir.file(c.real), dir.file(part_name));
    }
    const std::string before = testsupport::readFile(dir.file(c.real));
    const auto names_before = files_in(dir.path());
    const auto r = slicertest::run_slicer({"-s", "200K", c.input}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("Error in next_outfile \\(ReelSlicer\\) @ \\d+ : Part file " +
                                                    part_name + " is the input file " + c.input + " itself\n")))
        << r.err;
    EXPECT_EQ(testsupport::readFile(dir.file(c.real)), before);
    EXPECT_EQ(files_in(dir.path()), names_before);
  }
}

TEST(SlicerSafety, PartsAreNamedAfterTheFileNameNotItsFolder) {
  const struct {
    const char* input;
    const char* part1;
  } cases[] = {
      {"v1.2/movie", "v1.2/movie - Part 1.ogm"},
      {".hidden", ".hidden - Part 1.ogm"},
      {"v1.2/.hidden.ogm", "v1.2/.hidden - Part 1.ogm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    TempDir dir;
    fs::create_directory(dir.file("v1.2"));
    slicertest::make_movie(dir.file(c.input), {});
    const auto r = slicertest::run_slicer({"-s", "200K", c.input}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("Writing Part   1 into file ") + c.part1 + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(ogmtest::streams_closed(dir.file(c.part1)));
    // Every other file is a part of this input, in the input's folder.
    const std::string part1 = c.part1;
    const std::string prefix = part1.substr(0, part1.size() - std::string(" - Part 1.ogm").size()) + " - Part ";
    for (const auto& name : files_in(dir.path())) {
      if (name == c.input || name == "v1.2") continue;
      EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
    }
  }
}

TEST(SlicerSafety, AWildPacketDurationLeavesValidParts) {
  // An OGM audio packet (no granule of its own) whose first byte announces 7 length bytes holding
  // 4.6e16 samples: believed, it would throw its stream 180,000 years ahead of the page after it.
  TempDir dir;
  const std::string input = dir.file("movie.ogm");
  const auto summary = ogmtest::make_fixture(input, {"video:frames=250", "audio:seconds=10,packet=256"});
  const int audio = summary.streams[1].serial;
  const std::string wild = std::string("\xc2", 1) + std::string("\x00\x00\x00\x00\x00\x00\xa3", 7);
  ASSERT_TRUE(ogmtest::patch_packet_start(input, audio, 5, wild));
  const auto r = slicertest::run_slicer({"-s", "200K", "movie.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex("Warnning in SlicerReader::prepare_packet \\(SlicerReader\\) @ \\d+ : "
                                                  "Packet \\d+ of stream " + std::to_string(audio) +
                                                  " in file movie.ogm announces "
                                                  "\\d+ granules, more than 3600 seconds: counted as 1\n")))
      << r.err;
  int parts = 0;
  for (int n = 1; fs::exists(dir.file("movie - Part " + std::to_string(n) + ".ogm")); ++n, ++parts) {
    const std::string part = dir.file("movie - Part " + std::to_string(n) + ".ogm");
    SCOPED_TRACE(part);
    EXPECT_EQ(ogmtest::invalid_pages(part), "");
    EXPECT_TRUE(ogmtest::streams_closed(part));
    const auto counts = slicertest::data_packet_counts(part);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_GT(counts[1], 0u) << "no audio";
  }
  EXPECT_GE(parts, 3);
}

TEST(SlicerSafety, AStreamHeadersBufferSizeSizesNothing) {
  // The buffer size of an OGM stream header is the source's advice to its decoder, a 32-bit field
  // that a damaged or hostile file may set to anything: it never sizes memory of the cutter, and
  // the parts carry the header as it is.
  TempDir dir;
  ogmtest::make_fixture(dir.file("movie.ogm"), {"video:frames=250,buffersize=2147483647",
                                                "audio:seconds=10,buffersize=2147483647", "vorbis:seconds=10"});
  const auto r = slicertest::run_slicer({"-s", "200K", "movie.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  int parts = 0;
  for (int n = 1; fs::exists(dir.file("movie - Part " + std::to_string(n) + ".ogm")); ++n, ++parts) {
    const std::string part = dir.file("movie - Part " + std::to_string(n) + ".ogm");
    SCOPED_TRACE(part);
    EXPECT_EQ(ogmtest::invalid_pages(part), "");
    EXPECT_TRUE(ogmtest::streams_closed(part));
    const auto packets = ogmtest::read_packets(part);
    ASSERT_EQ(packets.serial_order.size(), 3u);
    for (int k = 0; k < 2; ++k) {
      const std::string& header = packets.packets.at(packets.serial_order[k]).at(0);
      ASSERT_GE(header.size(), 41u);
      EXPECT_EQ(header.substr(37, 4), std::string("\xff\xff\xff\x7f", 4)) << "stream " << k;
    }
  }
  EXPECT_GE(parts, 3);
}

TEST(SlicerSafety, AStrayEndOfStreamFlagEndsNothing) {
  // A damaged file flags a page as its stream's last although the stream goes on. Parts take the
  // whole stream all the same, and flag only each stream's last page in the part.
  const struct {
    std::vector<std::string> streams;
    size_t flagged;  // the stream whose page carries the flag
  } cases[] = {
      {{"video:frames=250", "vorbis:seconds=10,eospage=1"}, 1},  // the page of its comment and setup headers
      {{"video:frames=250", "vorbis:seconds=10,eospage=4"}, 1},
      {{"video:frames=250,eospage=20", "vorbis:seconds=10"}, 0},
      {{"video:frames=250", "audio:seconds=10,eospage=3"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.streams[0] + " " + c.streams[1]);
    TempDir dir;
    const std::string input = dir.file("movie.ogm");
    const auto summary = ogmtest::make_fixture(input, c.streams);
    const auto r = slicertest::run_slicer({"-s", "200K", "movie.ogm"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("Warnning in SlicerReader::read \\(SlicerReader\\) @ \\d+ : Page \\d+ "
                                                    "of stream " + std::to_string(summary.streams[c.flagged].serial) +
                                                    " in file movie.ogm says the stream ends, but its pages go on")))
        << r.err;
    const auto input_counts = slicertest::data_packet_counts(input);
    std::vector<size_t> totals(input_counts.size(), 0);
    int parts = 0;
    for (int n = 1; fs::exists(dir.file("movie - Part " + std::to_string(n) + ".ogm")); ++n, ++parts) {
      const std::string part = dir.file("movie - Part " + std::to_string(n) + ".ogm");
      SCOPED_TRACE(part);
      EXPECT_EQ(ogmtest::invalid_pages(part), "");
      EXPECT_TRUE(ogmtest::streams_closed(part));
      const auto counts = slicertest::data_packet_counts(part);
      ASSERT_EQ(counts.size(), totals.size());
      for (size_t i = 0; i < counts.size(); ++i) totals[i] += counts[i];
    }
    EXPECT_GE(parts, 2);
    EXPECT_EQ(totals, input_counts);
  }
}

}  // namespace
