// Merging of a later input's comment header into the reference stream's: title and chapters.
#include "comment_merge.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "ogm_format.h"

namespace {

// Prefix match that ignores case, so "title=" matches the key "TITLE="; a comment shorter than the
// key never matches.
bool has_key(const std::string& comment, const std::string& key) {
  return comment.size() >= key.size() && strncasecmp(comment.c_str(), key.c_str(), key.size()) == 0;
}

// Index of the first comment that starts with key (case-insensitive), or -1.
int find_key(const comment_list& list, const std::string& key) {
  // Only the first match counts: a later comment with the same key is never seen by the callers.
  for (size_t i = 0; i < list.comments.size(); ++i)
    if (has_key(list.comments[i], key)) return static_cast<int>(i);
  return -1;
}

std::string numbered_key(int n, const char* suffix) {
  char key[32];
  // Numbers take at least two digits: 3 with "NAME=" gives "CHAPTER03NAME=", and 100 gives
  // "CHAPTER100NAME=".
  std::snprintf(key, sizeof key, "CHAPTER%02d%s", n, suffix);
  return key;
}

// A chapter name comment "CHAPTERnnNAME=...": its number, and the name after "NAME=".
bool name_comment(const std::string& comment, int* number, std::string* name) {
  if (!has_key(comment, "CHAPTER")) return false;
  // Digits start right after the seven letters of "CHAPTER".
  size_t i = 7;
  int n = 0;
  // Stopping at 100000000 keeps n from overflowing; the digits left over then fail the "NAME="
  // test and the comment is rejected.
  while (i < comment.size() && std::isdigit(static_cast<unsigned char>(comment[i])) && n < 100000000)
    n = n * 10 + (comment[i++] - '0');
  // "CHAPTER07NAME=Intro" gives 7 and "Intro"; the time comment "CHAPTER07=00:01:00.000" fails
  // here because "NAME=" does not follow the digits.
  if (i == 7 || comment.size() < i + 5 || strncasecmp(comment.c_str() + i, "NAME=", 5) != 0) return false;
  *number = n;
  *name = comment.substr(i + 5);
  return true;
}

bool has_chapter_name(const comment_list& list, const std::string& name) {
  // Names are compared exactly, with case, whatever the chapter number.
  int n;
  std::string other;
  for (const std::string& c : list.comments)
    if (name_comment(c, &n, &other) && other == name) return true;
  return false;
}

}  // namespace

bool comments_differ(const comment_list& a, const comment_list& b) { return !(a == b); }

bool merge_title(comment_list& ref, const comment_list& later) {
  static const std::string key = "TITLE=";
  const int r = find_key(ref, key);
  const int l = find_key(later, key);
  if (r < 0 || l < 0) return false;
  std::string& ref_comment = ref.comments[static_cast<size_t>(r)];
  const std::string& later_comment = later.comments[static_cast<size_t>(l)];
  // Both sides are compared from just after "TITLE=", so equal titles leave the reference
  // unchanged.
  if (ref_comment.compare(key.size(), std::string::npos, later_comment, key.size()) == 0) return false;

  const size_t part = ref_comment.rfind(" - Part ");
  if (part != std::string::npos && part >= key.size()) {
    const size_t digits = part + 8;
    // At least one digit must follow " - Part ": "TITLE=Movie - Part 2" becomes "TITLE=Movie".
    bool only_digits = digits < ref_comment.size();
    for (size_t i = digits; i < ref_comment.size() && only_digits; ++i)
      only_digits = std::isdigit(static_cast<unsigned char>(ref_comment[i])) != 0;
    if (only_digits) {
      ref_comment.erase(part);
      return true;
    }
  }
  size_t c = key.size();
  while (c < ref_comment.size() && c < later_comment.size() && ref_comment[c] == later_comment[c]) ++c;
  const long long len = static_cast<long long>(ref_comment.size());
  // c counts the shared prefix, "TITLE=" included. For "TITLE=Movie Alpha" (17 characters) against
  // "TITLE=Movie Beta", c is 12, and 2*12-12 = 12 >= 17-7 = 10, so the title is cut to
  // "TITLE=Movie ".
  if (c > key.size() && c < ref_comment.size() && 2 * static_cast<long long>(c) - 12 >= len - 7) {
    ref_comment.erase(c);
    return true;
  }
  return false;
}

int chapter_offset(const comment_list& ref, const comment_list& later) {
  // Reference chapters are walked from 1 and stop at the first missing number. With chapters 1 to
  // 3 in the reference and its chapter 3 named as the later list's chapter 1, the offset is 2;
  // with no shared name it is 3.
  int n = 1;
  for (;; ++n) {
    const int r = find_key(ref, numbered_key(n, "NAME="));
    if (r < 0) break;
    int ref_number;
    std::string ref_name;
    if (!name_comment(ref.comments[static_cast<size_t>(r)], &ref_number, &ref_name)) break;
    int m;
    std::string name;
    for (const std::string& c : later.comments)
      if (name_comment(c, &m, &name) && name == ref_name) return n - m;
  }
  return n - 1;
}

int append_chapters(comment_list& ref, const comment_list& later, int offset, double start_ms) {
  int added = 0;
  for (int m = 1;; ++m) {
    const int l = find_key(later, numbered_key(m, "NAME="));
    if (l < 0) break;
    int number;
    std::string name;
    if (!name_comment(later.comments[static_cast<size_t>(l)], &number, &name)) break;
    // A skipped chapter still uses up its number m, so the later chapters keep their places
    // relative to the offset.
    if (has_chapter_name(ref, name)) continue;
    const std::string time_key = numbered_key(m, "=");
    const int t = find_key(later, time_key);
    int64_t ms;
    if (t < 0 || !parse_chapter_time(later.comments[static_cast<size_t>(t)].substr(time_key.size()), &ms)) continue;
    const int64_t shifted = saturate_int64(static_cast<double>(ms) + start_ms);
    ref.comments.push_back(numbered_key(m + offset, "=") + format_chapter_time(shifted));
    ref.comments.push_back(numbered_key(m + offset, "NAME=") + name);
    ++added;
  }
  return added;
}

void merge_comments(comment_list& ref, const comment_list& later, double start_ms) {
  if (!comments_differ(ref, later)) return;
  merge_title(ref, later);
  // The offset is taken before anything is appended, so it sees only the reference's own chapters.
  const int offset = chapter_offset(ref, later);
  append_chapters(ref, later, offset, start_ms);
}

std::string format_chapter_time(int64_t ms) {
  // Hours do not wrap: 3725042 ms gives "01:02:05.042".
  if (ms < 0) ms = 0;
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(ms / 3600000),
                static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
  return text;
}

bool parse_chapter_time(const std::string& text, int64_t* ms) {
  const std::optional<int64_t> t = chapter_time_ms(text);
  // On failure *ms is left as it was.
  if (t) *ms = *t;
  return t.has_value();
}
