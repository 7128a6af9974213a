// Printed forms of the Ogg tools' reports and of the run-ending event, and exit statuses.
#include <gtest/gtest.h>

#include "ogm_test_util.h"
#include "prog_event.h"
#include "report.h"

using ogmtest::console_capture;

TEST(Report, PrefixesNameOperationModuleAndLine) {
  console_capture cap;
  // Arguments after the format are filled in printf-style. Errors and warnings both go to standard
  // error, in call order.
  report_error("Reader::get_first_mpage", "Reader", 422, "No pending muxer_page available for file %s\n", "a.ogm");
  report_warning("InputFile::~InputFile", "InputFile", 7, "closed\n");
  EXPECT_EQ(cap.err(),
            "Error in Reader::get_first_mpage (Reader) @ 422 : No pending muxer_page available for file a.ogm\n"
            "Warnning in InputFile::~InputFile (InputFile) @ 7 : closed\n");
  EXPECT_EQ(cap.out(), "");
}

TEST(Report, StatusPadsModuleTo14ColumnsOnStandardOutput) {
  console_capture cap;
  // The module is right-aligned in 14 columns: the 10-letter "Packetizer" gets 4 spaces of
  // padding.
  report_status("Packetizer", "EOS reached\n");
  report_status("SerialGenerator", "x\n");  // longer names are not cut
  EXPECT_EQ(cap.out(), "Status in     Packetizer : EOS reached\nStatus in SerialGenerator : x\n");
  EXPECT_EQ(cap.err(), "");
}

TEST(Report, ProgressOverwritesItselfOnStandardError) {
  console_capture cap;
  // Each value is printed 6 wide with two decimals and ends in a carriage return, so the next
  // report overwrites it on the same line.
  report_progress(5.0);
  report_progress(100.0);
  EXPECT_EQ(cap.err(), "Progress :   5.00%\rProgress : 100.00%\r");
}

TEST(Report, ModuleNameDropsFolderAndExtension) {
  // Folders are dropped whether they are separated by '/' or '\', and a name with neither a folder
  // nor an extension comes back unchanged.
  EXPECT_EQ(module_name_of("/work/main/OGM/Reader.cpp"), "Reader");
  EXPECT_EQ(module_name_of("OGM\\ReelSlicer\\SlicerReader.cpp"), "SlicerReader");
  EXPECT_EQ(module_name_of("Packetizer"), "Packetizer");
}

// Each case holds an event, whether print ends it with a newline, the text expected on each
// stream, and the exit status.
struct event_case {
  const char* name;
  prog_event event;
  bool newline;
  const char* out;
  const char* err;
  int status;
};

TEST(ProgEvent, PrintedFormAndExitStatusByLevel) {
  // Level 0 prints the bare message and level 1 prints "Warning : " on standard output. Level 2
  // goes to standard error and gives status 1, as does an unknown level. A line of -1 drops the
  // "@" part, but a line of 0 is kept. A missing module drops "(M)" and a missing operation drops
  // its name. An empty message leaves a trailing space with no colon.
  const event_case cases[] = {
      {"finished", prog_event::finished(), true, "\nProcess finished!\n", "", 0},
      {"info", prog_event("M", "f", 3, "plain", 0), false, "plain", "", 0},
      {"warning", prog_event("Reader", "Reader::ready", 9, "Try to realloc 0 bytes for the buffer", 1), true,
       "Warning : Try to realloc 0 bytes for the buffer\n", "", 0},
      {"error full", prog_event("Reader", "Reader::get_first_mpage", 422, "Process aborted due to previous error", 2),
       true, "", "Error in Reader::get_first_mpage (Reader) @ 422 : Process aborted due to previous error\n", 1},
      {"error no line", prog_event("ReelSlicer", "main", -1, "No input file specified", 2), true, "",
       "Error in main (ReelSlicer) : No input file specified\n", 1},
      {"error line 0", prog_event(std::nullopt, "main", 0, "m", 2), false, "", "Error in main @ 0 : m", 1},
      {"error module only", prog_event("OGMReader", std::nullopt, 5, "m", 2), false, "", "Error in (OGMReader) @ 5 : m", 1},
      {"error bare", prog_event(std::nullopt, std::nullopt, -1, "Splitting size too small", 2), true, "",
       "Error : Splitting size too small\n", 1},
      {"error no message", prog_event("M", "f", -1, "", 2), false, "", "Error in f (M) ", 1},
      {"unknown level", prog_event("M", "f", 1, "odd", 7), true, "odd\n", "", 1},
  };
  for (const auto& c : cases) {
    // A fresh capture per case keeps one case's output out of the next case's comparison.
    console_capture cap;
    c.event.print(c.newline);
    EXPECT_EQ(cap.out(), c.out) << c.name;
    EXPECT_EQ(cap.err(), c.err) << c.name;
    EXPECT_EQ(c.event.exit_status(), c.status) << c.name;
  }
}

TEST(ProgEvent, AbortAfterReportCarriesModuleOperationAndLine) {
  try {
    raise_abort("Packetizer::add_page", "Packetizer", 120);
    // Reached only if raise_abort returns instead of throwing a prog_event.
    FAIL() << "no event thrown";
  } catch (const prog_event& e) {
    EXPECT_EQ(e.level, prog_event::error);
    // text(false) is the printed form without its trailing newline, carrying the fixed abort
    // message.
    EXPECT_EQ(e.text(false), "Error in Packetizer::add_page (Packetizer) @ 120 : Process aborted due to previous error");
  }
}
