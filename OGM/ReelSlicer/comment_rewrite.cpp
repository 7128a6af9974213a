// Comment rewriting of a part: the title and the chapter comments of one part's comment header.
#include "comment_rewrite.h"

#include "comment_list.h"

#include <strings.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace slicer {

namespace {

// Compares only the prefix's length, ignoring case, so "title=" also matches "TITLE=".
bool starts_with_nocase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

// A chapter time comment: "CHAPTER", a number, "=" (the name comments have "NAME" before "=").
bool chapter_time_number(const std::string& c, int* number) {
  // "CHAPTER" is seven characters, so the number is scanned from offset 7. Requiring the character
  // right after it to be '=' refuses keys such as "CHAPTERX=". For example,
  // "CHAPTER03=00:01:00.000" gives 3.
  if (!starts_with_nocase(c, "CHAPTER")) return false;
  const size_t eq = c.find('=');
  if (eq == std::string::npos) return false;
  const std::string key = c.substr(0, eq);
  if (key.size() >= 4 && strncasecmp(key.c_str() + key.size() - 4, "NAME", 4) == 0) return false;
  int n = 0;
  char after = 0;
  if (std::sscanf(c.c_str() + 7, "%d%c", &n, &after) != 2 || after != '=') return false;
  *number = n;
  return true;
}

std::string value_of(const std::string& c) {
  const size_t eq = c.find('=');
  return eq == std::string::npos ? std::string() : c.substr(eq + 1);
}

}  // namespace

// Narrows the int64 time to long; an unreadable time stays nullopt.
std::optional<long> parse_chapter_time(const std::string& text) {
  const std::optional<int64_t> t = chapter_time_ms(text);
  return t ? std::optional<long>(static_cast<long>(*t)) : std::nullopt;
}

std::vector<std::string> rewrite_comments(const std::vector<std::string>& comments, const comment_context& ctx) {
  const bool cut_above_zero = ctx.cut_time && *ctx.cut_time > 0.0;
  int first = 1;
  // first is the lowest chapter number kept. The loop finds the lowest-numbered chapter timed at
  // or after the cut. With a cut at 60000 and chapters 1@0, 2@30000, 3@90000, chapter 3 qualifies.
  // Because 90000 differs from 60000, keep_last then moves first back to 2.
  if (ctx.drop_earlier && ctx.overall_part > 1 && cut_above_zero) {
    first = 99;
    int highest = 1;
    bool qualified = false;
    for (const std::string& c : comments) {
      int n = 0;
      if (!chapter_time_number(c, &n)) continue;
      highest = std::max(highest, n);
      const auto t = parse_chapter_time(value_of(c));
      if (!t || static_cast<double>(*t) < *ctx.cut_time || n > first) continue;
      qualified = true;
      first = n;
      // The chapter running at the cut starts before it: keep it as the part's first chapter.
      if (ctx.keep_last && static_cast<double>(*t) != *ctx.cut_time) first = std::max(1, n - 1);
    }
    // When no chapter starts at or after the cut, only the highest-numbered one, the last chapter,
    // is kept.
    if (!qualified && ctx.keep_last) first = highest;
  }

  std::vector<std::string> out;
  for (const std::string& c : comments) {
    if (starts_with_nocase(c, "TITLE=")) {
      out.push_back(ctx.title ? "TITLE=" + *ctx.title : c);
      continue;
    }
    // With no cut, or a cut at 0, every comment except TITLE passes unchanged.
    if (!cut_above_zero) {
      out.push_back(c);
      continue;
    }
    if (!starts_with_nocase(c, "CHAPTER")) {
      out.push_back(c);
      continue;
    }
    int n = 0;
    // Name comments and malformed CHAPTER keys are dropped here; a name is written again right
    // after its time below.
    if (!chapter_time_number(c, &n) || n < first) continue;  // names follow their times; others go
    const std::string key = c.substr(0, c.find('='));
    const std::string* name = nullptr;
    // The name is the first comment that starts with this key and goes on with something other
    // than '=', so key "CHAPTER02" finds "CHAPTER02NAME=...".
    for (const std::string& other : comments) {
      if (other.size() > key.size() && strncasecmp(other.c_str(), key.c_str(), key.size()) == 0 &&
          other[key.size()] != '=' && other.find('=') != std::string::npos) {
        name = &other;
        break;
      }
    }
    const auto t = parse_chapter_time(value_of(c));
    // An unreadable time is kept as it stands with its name, without renumbering or shifting.
    if (!t) {
      out.push_back(c);
      if (name) out.push_back(*name);
      continue;
    }
    // Part 1 drops chapters after the cut that ends it; later parts drop those after the next cut.
    // A limit of -1 drops nothing.
    const double limit = ctx.first_part ? *ctx.cut_time : (ctx.next_cut_time ? *ctx.next_cut_time : -1.0);
    if (ctx.drop_later && limit >= 0.0 && static_cast<double>(*t) > limit) continue;
    long when = *t;
    // A later part shifts times back by its cut, never below 0: 90000 with a cut at 60000 becomes
    // 30000, written "00:00:30.000".
    if (!ctx.first_part) when = std::max(0L, static_cast<long>(static_cast<double>(*t) - *ctx.cut_time));
    // Numbers restart at 1 from first: with first 2, chapter 3 becomes CHAPTER02.
    const int number = n - first + 1;
    char text[96];
    std::snprintf(text, sizeof text, "CHAPTER%02d=%02ld:%02ld:%02ld.%03ld", number, when / 3600000, when / 60000 % 60,
                  when / 1000 % 60, when % 1000);
    out.push_back(text);
    if (name) {
      std::snprintf(text, sizeof text, "CHAPTER%02dNAME=", number);
      out.push_back(text + value_of(*name));
    }
  }
  return out;
}

std::optional<packet_copy> adjust_comment(const ogg_packet& packet, const comment_context& ctx) {
  comment_list list;
  if (!comment_list::parse_packet(packet, &list)) return std::nullopt;
  list.comments = rewrite_comments(list.comments, ctx);
  packet_copy out;
  if (!list.to_packet(&out)) return std::nullopt;
  // The rebuilt packet keeps the original's packet number and is marked neither beginning nor end
  // of stream.
  out->packetno = packet.packetno;
  out->b_o_s = 0;
  out->e_o_s = 0;
  return out;
}

}  // namespace slicer
