// Tables for the comment rewriting of a part: titles and chapters under the -c flags.
#include <gtest/gtest.h>
#include <vorbis/codec.h>

#include <string>
#include <vector>

#include "comment_rewrite.h"

namespace {

using strings = std::vector<std::string>;

const strings kComments = {
    "TITLE=Show",          "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Intro", "CHAPTER02=00:00:04.000",
    "CHAPTER02NAME=Middle", "CHAPTER03=00:00:08.000", "CHAPTER03NAME=End",   "ARTIST=Someone",
};

// Builds a context the way the -c option and the part number would: bit 1 sets drop_earlier, bit 2
// drop_later and bit 4 keep_last, so 7 sets all three. Only part 1 counts as the first part. The
// cut times are in milliseconds, as the rows show: a cut of 5000.0 falls between the 00:00:04 and
// 00:00:08 chapters.
slicer::comment_context context(int flags, int part, std::optional<double> cut, std::optional<double> next = {}) {
  slicer::comment_context c;
  c.drop_earlier = flags & 1;
  c.drop_later = flags & 2;
  c.keep_last = flags & 4;
  c.overall_part = part;
  c.first_part = part == 1;
  c.cut_time = cut;
  c.next_cut_time = next;
  return c;
}

TEST(CommentRewrite, ChaptersPerPartAndFlags) {
  struct row {
    const char* what;
    slicer::comment_context ctx;
    strings expected;
  };
  // Worked row 2: with the cut at 5000 ms, Intro (0 s) is over and Middle (4 s) runs at the cut.
  // keep_last keeps Middle as chapter 01 at 0, and End moves from 8 s to 3 s (8000 - 5000).
  // Renumbering starts at 01 again. With -c 0, earlier chapters are clamped to 0 instead of being
  // dropped. A missing cut or a cut at 0 returns the comments unchanged.
  const std::vector<row> rows = {
      {"part 1 drops chapters after its end", context(7, 1, 5000.0),
       {"TITLE=Show", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Intro", "CHAPTER02=00:00:04.000",
        "CHAPTER02NAME=Middle", "ARTIST=Someone"}},
      {"part 2 keeps the chapter running at the cut as its first", context(7, 2, 5000.0),
       {"TITLE=Show", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Middle", "CHAPTER02=00:00:03.000",
        "CHAPTER02NAME=End", "ARTIST=Someone"}},
      {"part 2 drops chapters after the next cut", context(7, 2, 5000.0, 7000.0),
       {"TITLE=Show", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Middle", "ARTIST=Someone"}},
      {"-c 0 keeps every chapter, earlier ones at 0", context(0, 2, 5000.0, 7000.0),
       {"TITLE=Show", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Intro", "CHAPTER02=00:00:00.000",
        "CHAPTER02NAME=Middle", "CHAPTER03=00:00:03.000", "CHAPTER03NAME=End", "ARTIST=Someone"}},
      {"-c 1 drops the running chapter too", context(1, 2, 5000.0),
       {"TITLE=Show", "CHAPTER01=00:00:03.000", "CHAPTER01NAME=End", "ARTIST=Someone"}},
      {"a chapter starting at the cut is the first", context(7, 2, 4000.0),
       {"TITLE=Show", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Middle", "CHAPTER02=00:00:04.000",
        "CHAPTER02NAME=End", "ARTIST=Someone"}},
      {"after every chapter the last one is kept", context(7, 3, 9000.0),
       {"TITLE=Show", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=End", "ARTIST=Someone"}},
      {"after every chapter without keep-last none is left", context(3, 3, 9000.0),
       {"TITLE=Show", "ARTIST=Someone"}},
      {"no cut leaves the chapters alone", context(7, 1, std::nullopt), kComments},
      {"a cut at 0 leaves the chapters alone", context(7, 2, 0.0), kComments},
  };
  // Every row rewrites the same kComments, and the row's text labels any failure.
  for (const row& r : rows) EXPECT_EQ(slicer::rewrite_comments(kComments, r.ctx), r.expected) << r.what;
}

TEST(CommentRewrite, TitlesAndOddChapters) {
  // With part 2 cut at 5000 ms, Late at 6.5 s becomes 1.5 s. The lower-case "title=" entry is
  // replaced by the context's title under the key TITLE. A chapter whose time does not parse
  // ("soon") is kept as it is, together with its name. CHAPTERXX and a name with no chapter time
  // are dropped.
  slicer::comment_context ctx = context(7, 2, 5000.0);
  ctx.title = "Show - Part 2";
  const strings in = {"title=Old", "CHAPTER01=00:00:06.500", "CHAPTER01NAME=Late", "CHAPTER02=soon",
                      "CHAPTER02NAME=Vague", "CHAPTERXX=junk", "CHAPTER07NAME=orphan"};
  // The first chapter starts after the cut: it stays chapter 01 (numbering never starts at 02).
  const strings expected = {"TITLE=Show - Part 2", "CHAPTER01=00:00:01.500", "CHAPTER01NAME=Late",
                            "CHAPTER02=soon", "CHAPTER02NAME=Vague"};
  EXPECT_EQ(slicer::rewrite_comments(in, ctx), expected);
}

TEST(CommentRewrite, PacketRoundTrip) {
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  // Builds a real Vorbis comment header with libvorbis. This shows that adjust_comment reads and
  // writes the packet format the decoder expects, not just plain strings.
  for (const std::string& c : kComments) vorbis_comment_add(&vc, c.c_str());
  ogg_packet in{};
  ASSERT_EQ(vorbis_commentheader_out(&vc, &in), 0);
  // A nonzero granule position is set so that the reset to 0 in the output can be observed.
  in.granulepos = 77;
  in.packetno = 1;
  slicer::comment_context ctx = context(7, 2, 5000.0);
  ctx.title = "New";
  const auto out = slicer::adjust_comment(in, ctx);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ((*out)->granulepos, 0);
  // 3 is the Vorbis comment header's packet type byte, so the output is still a comment header.
  EXPECT_EQ((*out)->packet[0], 3);

  vorbis_info vi;
  vorbis_comment back;
  vorbis_info_init(&vi);
  vorbis_comment_init(&back);
  // libvorbis refuses a comment header when the info has no rate yet (no identification header was
  // read), so a rate and a channel count are filled in by hand.
  vi.rate = 48000;
  vi.channels = 2;
  // A struct copy that shares the packet's bytes, made because vorbis_synthesis_headerin takes a
  // non-const packet.
  ogg_packet copy = *out->get();
  ASSERT_EQ(vorbis_synthesis_headerin(&vi, &back, &copy), 0);
  strings got;
  for (int i = 0; i < back.comments; ++i) got.emplace_back(back.user_comments[i]);
  EXPECT_EQ(got, (strings{"TITLE=New", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Middle", "CHAPTER02=00:00:03.000",
                          "CHAPTER02NAME=End", "ARTIST=Someone"}));

  // Starts with the comment type byte but is far too short to be a header: adjust_comment gives no
  // packet rather than a broken one.
  ogg_packet garbage = in;
  unsigned char bytes[] = {3, 'x', 'y'};
  garbage.packet = bytes;
  garbage.bytes = 3;
  EXPECT_FALSE(slicer::adjust_comment(garbage, ctx).has_value());

  vorbis_comment_clear(&back);
  vi.rate = 0;
  vorbis_info_clear(&vi);
  // Frees the bytes vorbis_commentheader_out allocated for `in`; `garbage` pointed at a stack
  // array and needs no clearing.
  ogg_packet_clear(&in);
  vorbis_comment_clear(&vc);
}

}  // namespace
