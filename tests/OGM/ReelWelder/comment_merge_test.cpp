// Comment merging: title suffixes, chapter numbering offsets, shifted and non-repeated chapters.
#include <gtest/gtest.h>

#include "comment_merge.h"

namespace {

// Builds a comment_list from the given comments; the vendor defaults to "v" and matters only where
// comments_differ compares two lists' vendors.
comment_list list_of(std::vector<std::string> comments, std::string vendor = "v") {
  return comment_list{std::move(vendor), std::move(comments)};
}

// One merge_title case: the reference's title comment, the later part's title, and what the
// reference's title must become.
struct title_case {
  const char* ref;
  const char* later;
  const char* merged;
};

TEST(CommentMerge, TitleLosesPartSuffixOrKeepsCommonBeginning) {
  const title_case cases[] = {
      {"TITLE=Show - Part 1", "TITLE=Show - Part 2", "TITLE=Show"},
      {"TITLE=Show - Part 12", "TITLE=Show - Part 13", "TITLE=Show"},
      {"TITLE=A - Part 1 - Part 2", "TITLE=A - Part 1 - Part 3", "TITLE=A - Part 1"},  // the last suffix only
      {"TITLE=My Movie CD1", "TITLE=My Movie CD2", "TITLE=My Movie CD"},             // long common beginning
      {"TITLE=Show - Part 1b", "TITLE=Show - Part 2b", "TITLE=Show - Part "},         // not digits: common beginning
      {"TITLE=Alpha", "TITLE=Beta", "TITLE=Alpha"},                                  // nothing in common
      {"TITLE=Holiday at the sea", "TITLE=Holiday", "TITLE=Holiday at the sea"},     // too short a beginning
      {"TITLE=Holiday at sea", "TITLE=Holiday", "TITLE=Holiday"},                    // long enough
      {"TITLE=A", "TITLE=B", "TITLE=A"},                                             // never emptied
      {"TITLE=Show", "TITLE=Show", "TITLE=Show"},                                    // equal titles
      {"title=Show - Part 1", "TITLE=Show - Part 2", "title=Show"},                  // keys in any case
  };
  // Each title sits second, after an ARTIST comment, so the check below shows that merge_title
  // rewrites only the TITLE entry and leaves the other comments where they are.
  for (const auto& c : cases) {
    comment_list ref = list_of({"ARTIST=x", c.ref});
    merge_title(ref, list_of({c.later}));
    EXPECT_EQ(ref.comments[1], c.merged) << c.ref << " + " << c.later;
    EXPECT_EQ(ref.comments[0], "ARTIST=x");
  }
  // With no TITLE comment in the reference, merge_title returns false and the list is left exactly
  // as it was.
  comment_list untitled = list_of({"ARTIST=x"});
  EXPECT_FALSE(merge_title(untitled, list_of({"TITLE=Show - Part 2"})));
  EXPECT_EQ(untitled.comments, std::vector<std::string>{"ARTIST=x"});
}

TEST(CommentMerge, ChapterOffsetFromTheFirstSharedName) {
  const comment_list ref = list_of({"CHAPTER01=00:00:00.000", "CHAPTER01NAME=Start", "CHAPTER02=00:00:04.000",
                                    "CHAPTER02NAME=Middle", "CHAPTER03=00:00:07.000", "CHAPTER03NAME=Late"});
  // The later part repeats "Middle" as its chapter 1: ref chapter 2 - 1.
  EXPECT_EQ(chapter_offset(ref, list_of({"CHAPTER01NAME=Middle", "CHAPTER02NAME=End"})), 1);
  // "Late" is its chapter 2: 3 - 2.
  EXPECT_EQ(chapter_offset(ref, list_of({"CHAPTER01NAME=Other", "CHAPTER02NAME=Late"})), 1);
  // Nothing shared: the count of the reference's chapters.
  EXPECT_EQ(chapter_offset(ref, list_of({"CHAPTER01NAME=New"})), 3);
  // An empty reference has no chapters, so a later part with nothing shared starts at offset 0.
  EXPECT_EQ(chapter_offset(list_of({}), list_of({"CHAPTER01NAME=New"})), 0);
  // Names are compared exactly.
  EXPECT_EQ(chapter_offset(ref, list_of({"CHAPTER01NAME=middle"})), 3);
}

TEST(CommentMerge, NewChaptersRunOnWithoutRepeats) {
  comment_list ref = list_of({"TITLE=Show - Part 1", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Start",
                              "CHAPTER02=00:00:04.000", "CHAPTER02NAME=Middle"});
  const comment_list part2 = list_of({"TITLE=Show - Part 2", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Middle",
                                      "CHAPTER02=00:00:03.500", "CHAPTER02NAME=End"});
  // 4520.0 is the reference's length in milliseconds; part 2's "Middle" repeats reference chapter
  // 2 (offset 1) and is dropped, and its "End" at 3.500 s becomes CHAPTER03 at 4.520 + 3.500 =
  // 8.020 s.
  merge_comments(ref, part2, 4520.0);
  const comment_list part3 = list_of({"TITLE=Show - Part 3", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=End",
                                      "CHAPTER02=00:59:58.250", "CHAPTER02NAME=Credits"});
  // 9040.4 ms is both parts' length; "End" now repeats chapter 3 (offset 2), so "Credits" at
  // 59:58.250 becomes CHAPTER04 at 3598.250 + 9.0404 = 3607.2904 s, written 01:00:07.290.
  merge_comments(ref, part3, 9040.4);
  const std::vector<std::string> expected = {
      "TITLE=Show",          "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Start",   "CHAPTER02=00:00:04.000",
      "CHAPTER02NAME=Middle", "CHAPTER03=00:00:08.020", "CHAPTER03NAME=End",     "CHAPTER04=01:00:07.290",
      "CHAPTER04NAME=Credits"};
  EXPECT_EQ(ref.comments, expected);
}

TEST(CommentMerge, ChaptersWithoutATimeOrEqualListsAddNothing) {
  comment_list ref = list_of({"CHAPTER01=00:00:00.000", "CHAPTER01NAME=Start"});
  const comment_list same = ref;
  // The copy's "Start" matches reference chapter 1, giving offset 0, so no chapter is new and the
  // list stays equal.
  merge_comments(ref, same, 5000.0);
  EXPECT_EQ(ref, same);
  // A chapter whose time is missing or unreadable is skipped; the next one still comes.
  EXPECT_EQ(append_chapters(ref,
                            list_of({"CHAPTER01NAME=NoTime", "CHAPTER02=soon", "CHAPTER02NAME=Bad",
                                     "CHAPTER03=00:00:01.000", "CHAPTER03NAME=Good"}),
                            1, 5000.0),
            1);
  // "Good" keeps its own number plus the offset, 3 + 1 = 4, not a renumbering past the skipped
  // ones, and its 1.000 s moves by 5000 ms to 6.000 s; the return value 1 counts chapters
  // appended.
  EXPECT_EQ(ref.comments.back(), "CHAPTER04NAME=Good");
  EXPECT_EQ(ref.comments[ref.comments.size() - 2], "CHAPTER04=00:00:06.000");
}

// Lists differ when the vendor, the number of comments or any comment's text differs.
TEST(CommentMerge, ListsDifferInVendorCountOrText) {
  EXPECT_FALSE(comments_differ(list_of({"A=1"}), list_of({"A=1"})));
  EXPECT_TRUE(comments_differ(list_of({"A=1"}, "x"), list_of({"A=1"}, "y")));
  EXPECT_TRUE(comments_differ(list_of({"A=1"}), list_of({"A=1", "B=2"})));
  EXPECT_TRUE(comments_differ(list_of({"A=1"}), list_of({"A=2"})));
}

TEST(CommentMerge, ChapterTimesReadAndWritten) {
  const struct {
    const char* text;
    bool ok;
    int64_t ms;
  } cases[] = {{"00:00:00.000", true, 0},        {"01:02:03.456", true, 3723456}, {"00:00:04.5", true, 4005},
               {"12:00", false, 0},              {"", false, 0},                  {"xx:00:00.000", false, 0}};
  for (const auto& c : cases) {
    // ms starts at -1, so a successful parse must write it, even for the 0 cases.
    int64_t ms = -1;
    EXPECT_EQ(parse_chapter_time(c.text, &ms), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.text;
    }
  }
  EXPECT_EQ(format_chapter_time(3723456), "01:02:03.456");
  EXPECT_EQ(format_chapter_time(0), "00:00:00.000");
  // A negative time is written as zero rather than with a sign.
  EXPECT_EQ(format_chapter_time(-5), "00:00:00.000");
}

TEST(CommentMerge, PacketRoundTripThroughLibvorbis) {
  const comment_list list = list_of({"TITLE=Show", "CHAPTER01=00:00:00.000", "CHAPTER01NAME=Start"});
  packet_copy packet;
  // to_packet gives the comment header granule position 0, as header packets carry.
  ASSERT_TRUE(list.to_packet(&packet));
  EXPECT_EQ(packet->granulepos, 0);
  comment_list back;
  ASSERT_TRUE(comment_list::parse_packet(*packet.get(), &back));
  EXPECT_EQ(back.comments, list.comments);
  EXPECT_FALSE(back.vendor.empty());  // libvorbis writes its own vendor text
  // A packet that starts like a Vorbis comment header but ends before its fields; parse_packet
  // must reject it.
  unsigned char junk[] = {3, 'v', 'o', 'r', 'b', 'i', 's', 0xff};
  ogg_packet bad{};
  bad.packet = junk;
  bad.bytes = sizeof junk;
  EXPECT_FALSE(comment_list::parse_packet(bad, &back));
}

}  // namespace
