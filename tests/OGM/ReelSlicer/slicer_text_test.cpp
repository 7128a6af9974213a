// Tables for the cutter's text arithmetic: time tokens, time texts, sizes, titles, cut granules.
#include <gtest/gtest.h>

#include <limits>

#include "SlicerOptions.h"
#include "slicer_text.h"

namespace {

TEST(SlicerText, TimeTokensReadTheFractionAsDecimal) {
  struct row {
    const char* token;
    double ms;  // < 0: not a time
  };
  const row rows[] = {
      {"00:01:05.25", 65250.0},      // what Trimvale passes: a quarter second, not 2.5 ms
      {"0:01:30.50000", 90500.0},    // five digits keep their meaning
      {"0:01:30.5", 90500.0},
      {"1:02:03.004", 3723004.0},
      {"0:00:01.12345", 1123.45},
      {"0:00:01.123456", 1123.45},   // digits after the fifth are ignored
      {"0:00:00.00", 0.0},
      {"10:5:7.1x", 36307100.0},     // one-digit minutes and seconds; trailing text ignored
      {"00:01:05", -1},
      {"12:34", -1},
      {"0:123:00.0", -1},
      {"150", -1},
      {"abc", -1},
  };
  for (const row& r : rows) {
    const auto got = slicer::parse_time_token(r.token);
    if (r.ms < 0) {
      EXPECT_FALSE(got.has_value()) << r.token;
    } else {
      ASSERT_TRUE(got.has_value()) << r.token;
      EXPECT_NEAR(*got, r.ms, 1e-6) << r.token;
    }
  }
}

TEST(SlicerText, WildValuesAreClampedNotConverted) {
  // Times and counts that come from damaged inputs or huge arguments: each has a defined answer.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  const struct {
    double ms;
    const char* text;
  } times[] = {
      {1e300, "2147483647:00:00.00000"},
      {inf, "2147483647:00:00.00000"},
      {nan, "00:00:00.00000"},
      {-inf, "00:00:00.00000"},
      {3723004.5, "01:02:03.00450"},
  };
  for (const auto& t : times) EXPECT_EQ(slicer::format_time(t.ms), t.text) << t.ms;

  EXPECT_EQ(slicer::frame_of_time(1e300, 25.0), max);
  EXPECT_EQ(slicer::frame_of_time(-1e300, 25.0), min);
  EXPECT_EQ(slicer::frame_of_time(nan, 25.0), 0);
  EXPECT_EQ(slicer::granule_of_time(1e300, 1e10), int64_t{1} << 62);
  EXPECT_EQ(slicer::granule_of_time(inf, 25.0), int64_t{1} << 62);

  const struct {
    const char* text;
    int64_t bytes;
  } sizes[] = {
      {"99999999999999999999", max},
      {"9000000000000M", max},  // 9e12 MiB do not fit 64 bits
      {"-9000000000000M", min},
      {"8796093022207M", int64_t{8796093022207} * 1048576},
      {"-99999999999999999999K", min},
  };
  for (const auto& s : sizes) EXPECT_EQ(slicer::parse_size(s.text), s.bytes) << s.text;
  EXPECT_EQ(slicer::parse_frame_token("99999999999999999999"), max);
}

TEST(SlicerText, CutListMixesFramesAndTimes) {
  const auto cuts = SlicerOptions::parse_cut_list("  125 00:00:02.50  abc 12x -3 ");
  ASSERT_EQ(cuts.size(), 5u);
  EXPECT_EQ(cuts[0].frame, 125);
  EXPECT_EQ(cuts[0].time, -1.0);
  EXPECT_EQ(cuts[1].frame, -1);
  EXPECT_DOUBLE_EQ(cuts[1].time, 2500.0);
  EXPECT_EQ(cuts[2].frame, -1);  // no number
  EXPECT_EQ(cuts[3].frame, 12);
  EXPECT_EQ(cuts[4].frame, -3);
}

TEST(SlicerText, TimeTexts) {
  struct row {
    double ms;
    const char* text;
  };
  const row rows[] = {
      {0.0, "00:00:00.00000"},
      {65250.0, "00:01:05.25000"},
      {3723004.56, "01:02:03.00456"},
      {40.0, "00:00:00.04000"},
      {3 * 1000.0 / 23.976, "00:00:00.12512"},
      {90061001.999, "25:01:01.00199"},  // hours beyond a day, truncation not rounding
      {-5.0, "00:00:00.00000"},
  };
  for (const row& r : rows) EXPECT_EQ(slicer::format_time(r.ms), r.text) << r.ms;
}

TEST(SlicerText, SizeValues) {
  struct row {
    const char* text;
    int64_t bytes;
  };
  const row rows[] = {
      {"700M", 734003200}, {"700m", 700}, {"2K", 2048}, {"2k", 2}, {"123", 123},
      {"10KB", 10},        {"-5", -5},    {"x", 0},     {"8589934592", 8589934592},
  };
  for (const row& r : rows) EXPECT_EQ(slicer::parse_size(r.text), r.bytes) << r.text;
}

TEST(SlicerText, PartTitles) {
  struct row {
    const char* title;
    int parts;
    int part;
    const char* text;
  };
  const row rows[] = {
      {"Show{{ - Part %n}}", 3, 2, "Show - Part 2"},
      {"Show{{ - Part %n}}", 1, 1, "Show"},
      {"A{{%n/%n}}B{{!}}", 2, 1, "A1/1B!"},
      {"Open{{ %n", 1, 1, "Open %n"},   // an unclosed section is kept without its braces
      {"Plain %n", 2, 2, "Plain %n"},   // %n only counts inside a section
      {"{{}}", 3, 1, ""},
  };
  for (const row& r : rows) EXPECT_EQ(slicer::format_title(r.title, r.parts, r.part), r.text) << r.title;
}

TEST(SlicerText, CutGranulesLandOnTheFrame) {
  // Frame n's time at a rate that is no whole number gives back n, not n - 1.
  for (int64_t n : {1, 3, 7, 1001, 123457}) {
    EXPECT_EQ(slicer::granule_of_time(slicer::time_of_frame(n, 23.976), 23.976), n) << n;
    EXPECT_EQ(slicer::granule_of_time(slicer::time_of_frame(n, 25.0), 25.0), n) << n;
  }
  EXPECT_EQ(slicer::granule_of_time(39.99, 25.0), 0);
  EXPECT_EQ(slicer::granule_of_time(2000.0, 44100.0), 88200);
  EXPECT_EQ(slicer::frame_of_time(2500.0, 25.0), 62);
}

}  // namespace
