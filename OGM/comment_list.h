// A stream's comment header as plain strings: read from and written to Vorbis comment packets.
#pragma once

#include <vorbis/codec.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ogg_copy.h"

struct comment_list {
  std::string vendor;
  std::vector<std::string> comments;  // "KEY=value", in header order

  bool operator==(const comment_list&) const = default;

  static comment_list from_vorbis(const vorbis_comment& vc);
  // Parses a comment packet (Vorbis or OGM: "\x03vorbis" layout) with libvorbis, using an info of
  // 2 channels at 48,000 Hz as the parser needs one. False when libvorbis refuses the packet.
  static bool parse_packet(const ogg_packet& packet, comment_list* out);
  // Writes the list with vorbis_commentheader_out (the vendor text becomes libvorbis's own); the
  // packet has granule 0. False when libvorbis fails.
  bool to_packet(packet_copy* out) const;
};

// A chapter time "HH:MM:SS.mmm" (read as "%02d:%02d:%02d.%03d") in milliseconds; nothing when the
// text does not read completely.
std::optional<int64_t> chapter_time_ms(const std::string& text);
