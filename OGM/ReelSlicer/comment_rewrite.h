// Comment rewriting of a part: the title and the chapter comments of one part's comment header.
#pragma once

#include <ogg/ogg.h>

#include <optional>
#include <string>
#include <vector>

#include "ogg_copy.h"

namespace slicer {

// What one part's comments depend on.
struct comment_context {
  bool drop_earlier = true;     // -c bit value 1
  bool drop_later = true;       // -c bit value 2
  bool keep_last = true;        // -c bit value 4
  int overall_part = 1;         // every part, written or skipped
  bool first_part = true;       // cut_time is the cut that ends the part (part 1)
  std::optional<double> cut_time;       // ms: the cut ending part 1, or the one starting a later part
  std::optional<double> next_cut_time;  // ms: the cut following cut_time (later parts)
  std::optional<std::string> title;     // the part's formatted title; none keeps TITLE= as it is
};

// The comments ("NAME=value") of one part, in input order. Chapter comments are
// "CHAPTERnn=HH:MM:SS.mmm" followed somewhere by "CHAPTERnnNAME=text".
std::vector<std::string> rewrite_comments(const std::vector<std::string>& comments, const comment_context& ctx);

// The chapter time "HH:MM:SS.mmm" in ms; nullopt when the four numbers do not read.
std::optional<long> parse_chapter_time(const std::string& text);

// The comment packet (Vorbis comment layout, also used by OGM comment packets) rewritten for a part,
// with granule 0; nullopt when the packet does not parse (the caller keeps the original).
std::optional<packet_copy> adjust_comment(const ogg_packet& packet, const comment_context& ctx);

}  // namespace slicer
