// ReelWelder's command line: usage, banner, the refusals and their exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "ogm_test_util.h"
#include "wav_writer.h"
#include "welder_test_util.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The usage text is matched as a substring of standard error.
const char kUsage[] =
    "Usage: ReelWelder <option> -o <output> <input1> ... <inputN>\n"
    "  <inputN>   input file\n"
    "  <output>   output file\n\n";

// Before each test, a.ogm and b.ogm are written as 25-frame video-only files with no title or
// chapters.
class WelderCli : public ::testing::Test {
 protected:
  void SetUp() override {
    weldtest::write_part(dir.file("a.ogm"), {"video:frames=25"}, "", {});
    weldtest::write_part(dir.file("b.ogm"), {"video:frames=25"}, "", {});
  }
  TempDir dir;
};

// Each error is a regular expression, so parentheses are escaped and \d+ stands for the number
// printed after "@".
TEST_F(WelderCli, RefusedCommandLines) {
  const struct {
    std::vector<std::string> args;
    const char* error;  // the event line on standard error
    bool usage;
  } cases[] = {
      {{}, "Error in main \\(ReelWelder\\) @ \\d+ : No input files specified\n", true},
      {{"-o", "out.ogm"}, "Error in main \\(ReelWelder\\) @ \\d+ : No input files specified\n", true},
      {{"-o", "out.ogm", "a.ogm"},
       "Error in main \\(ReelWelder\\) @ \\d+ : It would be better with at least two input files :\\)\n", true},
      {{"a.ogm", "b.ogm", "-o"}, "Error in parse_args \\(ReelWelder\\) @ \\d+ : -o lacks a filename\n", true},
      {{"a.ogm", "b.ogm"}, "Error in main \\(ReelWelder\\) @ \\d+ : No output file specified \\(-o\\)\n", true},
      // Option words match exactly: "-O" is an input name, and it does not exist.
      {{"-o", "out.ogm", "a.ogm", "-O"},
       "Error in InputFile::InputFile \\(InputFile\\) @ \\d+ : Could not open the file \\[-O\\]\n"
       "Error in InputFile::InputFile \\(InputFile\\) @ \\d+ : Process aborted due to previous error\n",
       false},
      {{"-o", "no/such/folder/out.ogm", "a.ogm", "b.ogm"},
       "Error in OutputStream::OutputStream \\(OutputStream\\) @ \\d+ : Could not open file no/such/folder/out.ogm "
       "for writing\n",
       false},
  };
  for (const auto& c : cases) {
    // Removing out.ogm first lets the check below see only what this case wrote.
    fs::remove(dir.file("out.ogm"));
    const auto r = weldtest::run_welder(c.args, dir.path());
    std::string joined;
    // The arguments joined into one line name the case in failure messages.
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(r.exitCode, 1) << joined;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(c.error))) << joined << "\n" << r.err;
    // The usage text must appear only in the cases that expect it, not in the file or output
    // errors.
    EXPECT_EQ(r.err.find(kUsage) != std::string::npos, c.usage) << joined;
    // rfind with position 0 finds only a match at the start, so standard error must begin with the
    // banner.
    EXPECT_EQ(r.err.rfind("ReelWelder v0.9a5 - an Ogg Media file merger\n", 0), 0u) << joined;
    // The output is created only once the inputs have been read: a refused run leaves none.
    EXPECT_FALSE(fs::exists(dir.file("out.ogm"))) << joined;
    EXPECT_EQ(r.out.find("Process finished!"), std::string::npos) << joined;
  }
}

TEST_F(WelderCli, HelpEndsLikeASuccessfulRunWhateverFollows) {
  // "-h" follows "-o out.ogm" and comes before two valid inputs, yet the run stops and reports
  // success.
  const auto r = weldtest::run_welder({"-o", "out.ogm", "-h", "a.ogm", "b.ogm"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  // Standard error is exactly the banner, a description line, a blank line and the usage text.
  EXPECT_EQ(r.err, std::string("ReelWelder v0.9a5 - an Ogg Media file merger\n"
                               "Joins the streams of Ogg files one after another, without re-encoding\n\n") +
                       kUsage);
  EXPECT_EQ(r.out, "\nProcess finished!\n");
  // The output named before "-h" is not created: nothing was joined.
  EXPECT_FALSE(fs::exists(dir.file("out.ogm")));
}

TEST_F(WelderCli, AnExistingOutputIsReplaced) {
  // A 1 MiB file of 'x' stands where the output will go.
  testsupport::writeFile(dir.file("out.ogm"), std::string(1 << 20, 'x'));
  const auto r = weldtest::run_welder({"a.ogm", "-o", "out.ogm", "b.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The new file begins with the Ogg page capture pattern "OggS".
  EXPECT_EQ(testsupport::readFile(dir.file("out.ogm")).substr(0, 4), "OggS");
  // The bound shows the old file was cut, not written over in place: for a.ogm of 10 KB it is
  // about 24 KB, far below 1 MiB.
  EXPECT_LT(fs::file_size(dir.file("out.ogm")), fs::file_size(dir.file("a.ogm")) * 2 + 4096);
  // Inputs are parsed in argument order even with "-o" between them.
  EXPECT_NE(r.out.find("Parsing input file [a.ogm] ...\nParsing input file [b.ogm] ...\n"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("EOS reached\n\nProcess finished!\n")) << r.out;
}

TEST_F(WelderCli, ANonOggReferenceIsRefused) {
  // 5000 bytes of 'j', given as the first input, the reference.
  testsupport::writeFile(dir.file("junk.ogm"), std::string(5000, 'j'));
  const auto r = weldtest::run_welder({"-o", "out.ogm", "junk.ogm", "a.ogm"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Error in OGMReader::OGMReader (OGMReader) @ "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(": File junk.ogm is not a valid Ogg/Ogm file\n"), std::string::npos) << r.err;
}

TEST_F(WelderCli, AnUnreadableCommentHeaderEndsTheRun) {
  // Written as a second part with the title "Show - Part 2", with the fixture option
  // "badcomment=1" on its video stream.
  weldtest::write_part(dir.file("bad.ogm"), {"video:frames=25,badcomment=1"}, "Show - Part 2", {});
  const auto r = weldtest::run_welder({"-o", "out.ogm", "a.ogm", "bad.ogm"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  // The input left half read says so as it is closed, before the run's end is printed.
  EXPECT_TRUE(std::regex_search(r.err, std::regex("Error in process_packet \\(ReelWelder\\) @ \\d+ : "
                                                  "There seem to be an invalid comment packet\n"
                                                  "Warnning in InputFile::~InputFile \\(InputFile\\) @ \\d+ : "
                                                  "InputFile handling file \\[bad.ogm\\] closed before EOF reached\n"
                                                  "Error in process_packet \\(ReelWelder\\) @ \\d+ : "
                                                  "Process aborted due to previous error\n")))
      << r.err;
  // The bad input is reached, but the run stops before the mapping report is printed and never
  // finishes.
  EXPECT_NE(r.out.find("Parsing input file [bad.ogm] ...\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Will apply the following streams mapping"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Process finished!"), std::string::npos);
}

}  // namespace
