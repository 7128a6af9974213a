// ReelWelder where it must not harm: a full disk, an output that is one of the inputs, a first
// input with nothing to join, and damaged length bytes that announce wild durations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "ogm_test_util.h"
#include "wav_writer.h"
#include "welder_test_util.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::string escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class WelderSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    weldtest::write_part(dir.file("a.ogm"), {"video:frames=125", "vorbis:seconds=5"}, "Show - Part 1", {});
    weldtest::write_part(dir.file("b.ogm"), {"video:frames=125", "vorbis:seconds=5"}, "Show - Part 2", {});
  }
  TempDir dir;
};

TEST_F(WelderSafety, FullDiskEndsTheRunAndRemovesTheOutput) {
  // The output buffer holds 512 KiB: a small join reaches the disk only as the output is closed, a
  // larger one already while its pages are written.
  weldtest::write_part(dir.file("s1.ogm"), {"video:frames=25"}, "", {});
  weldtest::write_part(dir.file("s2.ogm"), {"video:frames=25"}, "", {});
  const struct {
    std::vector<std::string> inputs;
    std::string error;
  } cases[] = {
      {{"s1.ogm", "s2.ogm"}, "Could not write the end of the output file out.ogm\n"},
      {{"a.ogm", "b.ogm"}, "Could not write the \\d+ bytes of the ogg_page's (header|body) in the file\n"},
  };
  const auto names = files_in(dir.path());
  const std::string a = testsupport::readFile(dir.file("a.ogm"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs[0]);
    std::vector<std::string> args = {"-o", "out.ogm"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    testsupport::RunOptions options;
    options.cwd = dir.path();
    // The join is about twice as long as its first input.
    options.fileSizeLimit = static_cast<long long>(fs::file_size(dir.file(c.inputs[0])));
    const auto r = testsupport::runProcess(REELWELDER_PATH, args, options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("Error in write_mpage \\(ReelWelder\\) @ \\d+ : " + c.error))) << r.err;
    EXPECT_EQ(r.out.find("Process finished!"), std::string::npos);
    EXPECT_EQ(files_in(dir.path()), names);
    EXPECT_EQ(testsupport::readFile(dir.file("a.ogm")), a);
  }
}

TEST_F(WelderSafety, AnOutputThatIsAnInputIsRefusedTouchingNothing) {
  fs::create_symlink("a.ogm", dir.file("link.ogm"));
  fs::create_hard_link(dir.file("b.ogm"), dir.file("second.ogm"));
  const std::string a = testsupport::readFile(dir.file("a.ogm"));
  const std::string b = testsupport::readFile(dir.file("b.ogm"));
  const struct {
    std::vector<std::string> args;
    const char* output;
    const char* input;
  } cases[] = {
      {{"-o", "a.ogm", "a.ogm", "b.ogm"}, "a.ogm", "a.ogm"},
      {{"a.ogm", "b.ogm", "-o", "./b.ogm"}, "./b.ogm", "b.ogm"},
      {{"-o", "../" + fs::path(dir.path()).filename().string() + "/a.ogm", "a.ogm", "b.ogm"}, nullptr, "a.ogm"},
      {{"-o", "link.ogm", "a.ogm", "b.ogm"}, "link.ogm", "a.ogm"},
      {{"-o", "second.ogm", "a.ogm", "b.ogm"}, "second.ogm", "b.ogm"},
  };
  const auto names = files_in(dir.path());
  for (const auto& c : cases) {
    const std::string output = c.output ? c.output : c.args[1];
    SCOPED_TRACE(output);
    const auto r = weldtest::run_welder(c.args, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("Error in main \\(ReelWelder\\) @ \\d+ : Output file " +
                                                    escaped(output) + " is the same file as input file " +
                                                    escaped(c.input) + "\n")))
        << r.err;
    EXPECT_EQ(r.out.find("Parsing input file"), std::string::npos) << r.out;
    EXPECT_EQ(files_in(dir.path()), names);
    EXPECT_EQ(testsupport::readFile(dir.file("a.ogm")), a);
    EXPECT_EQ(testsupport::readFile(dir.file("b.ogm")), b);
  }
}

TEST_F(WelderSafety, AFirstInputWithNothingToJoinLeavesNoOutput) {
  const std::string a = testsupport::readFile(dir.file("a.ogm"));
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      // Cut inside its first page: it starts like an Ogg file, but holds no whole page.
      {"cut.ogm", a.substr(0, 40), "Error in main \\(ReelWelder\\) @ \\d+ : No stream found in the first input file "
                                   "cut.ogm: there is nothing to join\n"},
      {"empty.ogm", "", ": File empty.ogm is not a valid Ogg/Ogm file\n"},
      {"junk.ogm", std::string(5000, 'j'), ": File junk.ogm is not a valid Ogg/Ogm file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::writeFile(dir.file(c.name), c.bytes);
    const auto r = weldtest::run_welder({"-o", "out.ogm", c.name, "b.ogm"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex(c.error))) << r.err;
    EXPECT_EQ(r.out.find("Process finished!"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("out.ogm")));
    fs::remove(dir.file(c.name));
  }
}

TEST_F(WelderSafety, AWildPacketDurationDoesNotThrowTheTimeLineAhead) {
  // The later input's OGM audio packet announces 4.6e16 samples in 7 length bytes. Later inputs are
  // counted on from the previous one, so a believed duration would push every page after it
  // 180,000 years ahead.
  const auto summary = ogmtest::make_fixture(dir.file("c.ogm"), {"video:frames=250", "audio:seconds=10,packet=256"});
  ogmtest::make_fixture(dir.file("d.ogm"), {"video:frames=250", "audio:seconds=10,packet=256"});
  const int audio = summary.streams[1].serial;
  ASSERT_TRUE(ogmtest::patch_packet_start(dir.file("d.ogm"), audio, 5,
                                          std::string("\xc2\x00\x00\x00\x00\x00\x00\xa3", 8)));
  const auto r = weldtest::run_welder({"-o", "out.ogm", "c.ogm", "d.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex("Warnning in OGMReader::prepare_packet \\(OGMReader\\) @ \\d+ : Packet "
                                                  "\\d+ of stream " + std::to_string(audio) +
                                                  " in file d.ogm announces \\d+ granules, more than "
                                                  "3600 seconds: counted as 1\n")))
      << r.err;
  EXPECT_EQ(ogmtest::invalid_pages(dir.file("out.ogm")), "");
  // The output's streams are numbered anew: the audio is the second to begin.
  std::vector<int> serials;
  int64_t last = -1;
  for (const auto& p : ogmtest::read_pages(dir.file("out.ogm"))) {
    if (p.bos) serials.push_back(p.serial);
    if (serials.size() > 1 && p.serial == serials[1] && p.granule >= 0) last = p.granule;
  }
  // Two inputs of 10 s at 8000 Hz; the damaged packet counts as one sample.
  EXPECT_GT(last, 150000);
  EXPECT_LT(last, 170000);
}

// The bytes of the first `pages` pages of an Ogg file.
std::string first_pages(const std::string& file, int pages) {
  size_t pos = 0;
  for (int n = 0; n < pages && pos + 27 <= file.size(); ++n) {
    const size_t segments = static_cast<unsigned char>(file[pos + 26]);
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(file[pos + 27 + i]);
    pos += 27 + segments + body;
  }
  return file.substr(0, pos);
}

TEST_F(WelderSafety, AnInputThatGivesNoPacketFailsTheJoin) {
  // Inputs that hold their streams' first pages but nothing a reader can play: a Vorbis file cut
  // short inside the page of its setup header, and an Ogg Media part cut right after its header
  // pages. Whichever place such an input takes, the join fails, leaves no output and keeps the
  // file of the output's name from before as it was.
  ogmtest::make_fixture(dir.file("song.ogg"), {"vorbis:seconds=3"});
  const std::string song = testsupport::readFile(dir.file("song.ogg"));
  testsupport::writeFile(dir.file("cut.ogg"), song.substr(0, 1000));
  testsupport::writeFile(dir.file("headers.ogm"), first_pages(testsupport::readFile(dir.file("a.ogm")), 4));
  testsupport::writeFile(dir.file("out.ogm"), "an earlier join");
  const struct {
    std::vector<std::string> inputs;
    const char* error;
  } cases[] = {
      {{"cut.ogg", "cut.ogg"}, "Stream \\d+ of file cut.ogg lacks its Vorbis setup header"},
      {{"song.ogg", "cut.ogg"}, "Stream \\d+ of file cut.ogg lacks its Vorbis setup header"},
      {{"cut.ogg", "song.ogg"}, "Stream \\d+ of file cut.ogg lacks its Vorbis setup header"},
      {{"a.ogm", "headers.ogm"}, "File headers.ogm gave the join no audio or video packet"},
      {{"headers.ogm", "b.ogm"}, "File headers.ogm gave the join no audio or video packet"},
  };
  const auto names = files_in(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs[0] + " + " + c.inputs[1]);
    std::vector<std::string> args = {"-o", "out.ogm"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const auto r = weldtest::run_welder(args, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex(std::string("Error in main \\(ReelWelder\\) @ \\d+ : ") + c.error)))
        << r.err;
    EXPECT_EQ(r.out.find("Process finished!"), std::string::npos);
    EXPECT_EQ(files_in(dir.path()), names);
    EXPECT_EQ(testsupport::readFile(dir.file("out.ogm")), "an earlier join");
  }
}

TEST_F(WelderSafety, DamagedHeaderFieldsAndStrayEndFlagsJoinWhole) {
  // A stream header's buffer size at the 32-bit limit sizes nothing; a page flagged as its
  // stream's last although the stream goes on ends nothing. Each file joined with itself gives
  // every packet twice, and the output's streams end once, on their last pages.
  const std::vector<std::string> cases[] = {
      {"video:frames=125,buffersize=2147483647", "audio:seconds=5,buffersize=2147483647"},
      {"vorbis:seconds=3,eospage=2"},
      {"video:frames=125,eospage=10", "vorbis:seconds=5,eospage=1"},
  };
  for (const auto& streams : cases) {
    SCOPED_TRACE(streams[0]);
    ogmtest::make_fixture(dir.file("damaged.ogm"), streams);
    fs::remove(dir.file("out.ogm"));
    const auto r = weldtest::run_welder({"-o", "out.ogm", "damaged.ogm", "damaged.ogm"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ogmtest::invalid_pages(dir.file("out.ogm")), "");
    EXPECT_TRUE(ogmtest::streams_closed(dir.file("out.ogm")));
    const auto in = weldtest::data_packets(dir.file("damaged.ogm"));
    const auto out = weldtest::data_packets(dir.file("out.ogm"));
    ASSERT_EQ(out.size(), in.size());
    for (size_t k = 0; k < in.size(); ++k) {
      std::vector<std::string> twice = in[k];
      twice.insert(twice.end(), in[k].begin(), in[k].end());
      EXPECT_TRUE(out[k] == twice) << "stream " << k << ": " << out[k].size() << " packets of " << twice.size();
    }
  }
}

}  // namespace
