// The merger's input list: one entry per input file with the streams found in its first pass.
#include "name_mesh.h"

#include <cstring>

#include "ogm_format.h"

serials_mesh::serials_mesh(uint32_t input_serial) : serial(input_serial) { vorbis_info_init(&vi); }

serials_mesh::~serials_mesh() { vorbis_info_clear(&vi); }

bool serials_mesh::is_ogm_video() const {
  const ogg_packet* p = first_packet.get();
  return p->packet && p->bytes > 56 && (p->packet[0] & 7) == 1 && std::memcmp(p->packet + 1, "video", 5) == 0;
}

bool serials_mesh::is_theora() const {
  const ogg_packet* p = first_packet.get();
  return p->packet && p->bytes > 7 && p->packet[0] == 0x80 && std::memcmp(p->packet + 1, "theora", 6) == 0;
}

double serials_mesh::end_ms() const {
  if (last_granule < 0) return 0.0;
  // In double precision throughout: a granule read from a page can be as large as 64 bits hold.
  if (vorbis) return vi.rate > 0 ? static_cast<double>(last_granule) * 1000.0 / static_cast<double>(vi.rate) : 0.0;
  stream_header h;
  if (!first_packet.get()->packet || !stream_header::from_packet(*first_packet.get(), &h)) return 0.0;
  const double rate = h.time_unit != 0 ? h.rate() : 0.0;
  if (rate <= 0.0) return 0.0;
  const stream_kind kind = h.kind();
  const int64_t g0 = (kind == kind_video || kind == kind_text) ? 0 : 1;
  return (static_cast<double>(last_granule) + 1.0 - static_cast<double>(g0)) * 1000.0 / rate;
}

serials_mesh* name_mesh::find(uint32_t input_serial) const {
  for (const auto& s : streams)
    if (s->serial == input_serial) return s.get();
  return nullptr;
}

serials_mesh* name_mesh::mapped_to(uint32_t ref_serial) const {
  for (const auto& s : streams)
    if (s->mapped == ref_serial) return s.get();
  return nullptr;
}
