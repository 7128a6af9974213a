// A stream's comment header as plain strings: read from and written to Vorbis comment packets.
#include "comment_list.h"

#include <cstdio>

comment_list comment_list::from_vorbis(const vorbis_comment& vc) {
  comment_list list;
  if (vc.vendor) list.vendor = vc.vendor;
  for (int i = 0; i < vc.comments; ++i)
    list.comments.emplace_back(vc.user_comments[i], static_cast<size_t>(vc.comment_lengths[i]));
  return list;
}

bool comment_list::parse_packet(const ogg_packet& packet, comment_list* out) {
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_info_init(&vi);
  vorbis_comment_init(&vc);
  vi.channels = 2;
  vi.rate = 48000;
  ogg_packet p = packet;  // libvorbis takes a non-const packet and does not change it
  // When libvorbis refuses the packet, out is left as it was.
  const bool ok = vorbis_synthesis_headerin(&vi, &vc, &p) == 0;
  if (ok) *out = from_vorbis(vc);
  // Both structures are cleared whatever the outcome; the parsed list was already copied into
  // owned strings.
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return ok;
}

bool comment_list::to_packet(packet_copy* out) const {
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  for (const std::string& c : comments) vorbis_comment_add(&vc, c.c_str());
  ogg_packet op;
  const bool ok = vorbis_commentheader_out(&vc, &op) == 0;
  if (ok) {
    op.granulepos = 0;
    // The packet is copied first, because ogg_packet_clear then frees the buffer that libvorbis
    // allocated for op.
    copy_ogg_packet(&op, out);
    ogg_packet_clear(&op);
  }
  vorbis_comment_clear(&vc);
  return ok;
}

std::optional<int64_t> chapter_time_ms(const std::string& text) {
  int h = 0, m = 0, s = 0, ms = 0;
  // Example: "01:02:03.004" gives ((1*60+2)*60+3)*1000+4 = 3723004 ms; any text after the
  // milliseconds is ignored.
  if (std::sscanf(text.c_str(), "%02d:%02d:%02d.%03d", &h, &m, &s, &ms) != 4) return std::nullopt;
  return ((static_cast<int64_t>(h) * 60 + m) * 60 + s) * 1000 + ms;
}
