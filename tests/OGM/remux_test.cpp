// Read-and-rewrite through a Reader: ffprobe sees the same streams, packets and durations, in time order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ogm_test_util.h"
#include "run_process.h"

using ogmtest::make_fixture;
using testsupport::TempDir;

namespace {
// Puts the optional "--merger" flag ahead of the input and output paths and runs the built
// OGM_REMUX_PATH tool, returning its exit code with its captured standard output and error.
testsupport::ProcessResult remux(const std::string& in, const std::string& out, bool merger = false) {
  std::vector<std::string> args;
  if (merger) args.push_back("--merger");
  args.push_back(in);
  args.push_back(out);
  return testsupport::runProcess(OGM_REMUX_PATH, args);
}

// Checks, with libogg alone, that pages come in non-decreasing time across streams: a page is
// stamped with the end of its stream's previous page (text pages with their own end), and pages
// whose granule is 0 stand at time 0.
void expect_time_ordered(const std::string& path) {
  const auto packets = ogmtest::read_packets(path);
  std::map<int, ogmtest::time_base> bases;
  // The first packet of each stream gives that stream's time base, so every serial in serial_order
  // must have at least one packet, or at(0) throws.
  for (int serial : packets.serial_order) bases[serial] = ogmtest::time_base_of(packets.packets.at(serial).at(0));
  std::map<int, double> last_end;
  double last = 0;
  size_t index = 0;
  for (const auto& page : ogmtest::read_pages(path)) {
    const auto& tb = bases[page.serial];
    // Example for an audio stream whose pages end at 1.0 s and then 2.0 s: the second page is
    // stamped 1.0, the end of the page before it, while a text page ending at 2.0 would be stamped
    // 2.0.
    double stamp = 0;
    if (page.granule > 0) {
      const double end = tb.end_seconds(page.granule);
      stamp = tb.text ? end : last_end[page.serial];
      last_end[page.serial] = end;
    } else if (page.granule == 0) {
      last_end[page.serial] = 0;
    } else {
      stamp = last_end[page.serial];
    }
    // The 1e-9 allowance absorbs floating-point rounding between granules of different time bases.
    EXPECT_GE(stamp + 1e-9, last) << "page " << index << " of serial " << page.serial;
    // Keeping the running maximum lets a single out-of-order page fail once, without also lowering
    // the bar for the pages after it.
    last = std::max(last, stamp);
    ++index;
  }
}

struct remux_case {
  const char* name;
  std::vector<std::string> specs;
  // Indexes must be in ascending order, because they are erased from the back further down.
  std::vector<int> dropped;  // input stream indexes the reader leaves out
};
}  // namespace

TEST(Remux, RewrittenFileKeepsStreamsPacketsAndDurations) {
  const remux_case cases[] = {
      {"video vorbis audio text", {"video:frames=250", "vorbis:seconds=10", "audio:seconds=10", "text:seconds=10"}, {}},
      {"23.976 fps, two video streams",
       {"video:fps=23.976,frames=240,key=12", "text:subs=0.5+2/One;30+2/Two,seconds=40",
        "video:fps=23.976,frames=900,fourcc=DIVX,lenbytes=0", "vorbis:seconds=8,rate=22050,channels=1"},
       {}},
      {"old DirectShow stream dropped", {"video:frames=100", "dshow:seconds=4"}, {1}},
  };
  // Each case gets its own temporary folder, so one case's files cannot leak into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.file("in.ogm"), out = dir.file("out.ogm");
    make_fixture(in, c.specs, "Show");
    const auto run = remux(in, out);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The size check comes first so that compare never starts before the beginning of a shorter
    // output, which would throw. The suffix is 19 characters long.
    EXPECT_TRUE(run.out.size() >= 19 && run.out.compare(run.out.size() - 19, 19, "\nProcess finished!\n") == 0) << run.out;

    bool in_ok = false, out_ok = false;
    std::string errors;
    auto want = ogmtest::ffprobe_streams(in, &in_ok);
    const auto got = ogmtest::ffprobe_streams(out, &out_ok, &errors);
    ASSERT_TRUE(in_ok);
    ASSERT_TRUE(out_ok) << errors;
    // Erasing from the back keeps the lower indexes in place. With dropped {1} from two streams,
    // only stream 0 is left.
    for (auto it = c.dropped.rbegin(); it != c.dropped.rend(); ++it) want.erase(want.begin() + *it);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].codec_type, want[i].codec_type) << i;
      EXPECT_EQ(got[i].codec_name, want[i].codec_name) << i;
      EXPECT_EQ(got[i].packets, want[i].packets) << i;
      // Requiring packets on both sides stops two empty streams from matching.
      EXPECT_GT(got[i].packets, 0) << i;
    }
    // Every packet at the same time with the same duration. (ffprobe's per-stream "duration" field
    // is left aside: it comes only from pages in the last 64 KiB of a file, and a time-ordered file
    // puts a long audio page, stamped with its start, further back than that.)
    auto want_packets = ogmtest::ffprobe_packets(in);
    const auto got_packets = ogmtest::ffprobe_packets(out);
    EXPECT_EQ(got_packets.duration, want_packets.duration);
    // want.size() plus the dropped count gives back the input's stream count. kept_index advances
    // only for streams the reader keeps. In the third case, i=0 maps to 0 and i=1 is skipped.
    for (size_t i = 0, kept_index = 0; i < want.size() + c.dropped.size(); ++i) {
      if (std::find(c.dropped.begin(), c.dropped.end(), static_cast<int>(i)) != c.dropped.end()) continue;
      EXPECT_TRUE(got_packets.packets.at(static_cast<int>(kept_index)) == want_packets.packets.at(static_cast<int>(i)))
          << "stream " << i;
      ++kept_index;
    }

    // Same packets, byte for byte, under serials 0, 1, 2 ... in stream order.
    const auto in_packets = ogmtest::read_packets(in);
    const auto out_packets = ogmtest::read_packets(out);
    std::vector<int> kept;
    // Positions in serial_order are input stream indexes, so kept lists the input serials of the
    // surviving streams in order.
    for (size_t i = 0; i < in_packets.serial_order.size(); ++i)
      if (std::find(c.dropped.begin(), c.dropped.end(), static_cast<int>(i)) == c.dropped.end())
        kept.push_back(in_packets.serial_order[i]);
    ASSERT_EQ(out_packets.serial_order.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(out_packets.serial_order[i], static_cast<int>(i));
      EXPECT_TRUE(out_packets.packets.at(static_cast<int>(i)) == in_packets.packets.at(kept[i])) << "stream " << i;
      // The last granule of each stream must match, so the total length is kept.
      EXPECT_EQ(out_packets.granules.at(static_cast<int>(i)).back(), in_packets.granules.at(kept[i]).back()) << i;
    }
    expect_time_ordered(out);
  }
}

// The fourth fixture argument damages the input. The reader must report skipped bytes on standard
// error yet still exit 0 and write a file ffprobe accepts.
TEST(Remux, CorruptInputStillGivesAValidFile) {
  TempDir dir;
  const std::string in = dir.file("in.ogm"), out = dir.file("out.ogm");
  make_fixture(in, {"video:frames=250", "vorbis:seconds=10"}, "", {{150000, 4000}});
  const auto run = remux(in, out);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("bytes skipped in file"), std::string::npos);
  bool ok = false;
  std::string errors;
  const auto streams = ogmtest::ffprobe_streams(out, &ok, &errors);
  ASSERT_TRUE(ok) << errors;
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].codec_type, "video");
  EXPECT_EQ(streams[1].codec_name, "vorbis");
  // No CRC mismatch from ffprobe means every page written after the damage has a valid checksum.
  EXPECT_EQ(errors.find("CRC mismatch"), std::string::npos);
  expect_time_ordered(out);
}

TEST(Remux, MergerVariantWritesTheSameFile) {
  TempDir dir;
  const std::string in = dir.file("in.ogm");
  make_fixture(in, {"video:frames=100", "vorbis:seconds=4", "text:seconds=4"});
  const auto a = remux(in, dir.file("a.ogm"));
  const auto b = remux(in, dir.file("b.ogm"), true);
  EXPECT_EQ(a.exitCode, 0);
  EXPECT_EQ(b.exitCode, 0);
  // The merger run must not warn that its input was closed before the end was reached.
  EXPECT_EQ(b.err.find("closed before EOF reached"), std::string::npos);
  // cmp exits with 0 only when the two outputs are identical byte for byte.
  EXPECT_EQ(testsupport::runProcess("/usr/bin/cmp", {dir.file("a.ogm"), dir.file("b.ogm")}).exitCode, 0);
}

// The header spec makes stream setup fail. The run must end with status 1 and the abort line, with
// no finished message.
TEST(Remux, FatalHeaderEndsTheRunWithStatusOne) {
  TempDir dir;
  const std::string in = dir.file("in.ogm");
  make_fixture(in, {"video:header=timeunit0"});
  const auto run = remux(in, dir.file("out.ogm"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Error in RemuxReader::init_streams (RemuxReader) @ "), std::string::npos);
  const std::string tail = " : Process aborted due to previous error\n";
  // Checking the size first keeps substr from throwing on a short error stream.
  ASSERT_GE(run.err.size(), tail.size());
  EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail);
  EXPECT_EQ(run.out.find("Process finished!"), std::string::npos);
}
