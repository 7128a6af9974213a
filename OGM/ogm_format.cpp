// OGM packet conventions, stream kinds and the 56-byte OGM stream header block.
#include "ogm_format.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Reads n bytes little-endian by working from the last byte down; for n = 8 the top bit becomes
// the sign of the result.
int64_t get_le(const unsigned char* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}
// The low n bytes of v are written, least significant first; higher bytes are dropped.
void put_le(unsigned char* p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<unsigned char>(v & 0xff);
}
}  // namespace

int64_t ogm_packet_duration(const ogg_packet& p) {
  // Every fallback gives 1: an empty packet, a first byte that names no length bytes, length bytes
  // cut off by the end of the packet, or a stored 0.
  if (p.bytes <= 0) return 1;
  const int n = ogm_length_bytes(p.packet[0]);
  if (n == 0 || p.bytes < 1 + n) return 1;
  const int64_t v = get_le(p.packet + 1, n);
  return v == 0 ? 1 : v;
}

int64_t ogm_packet_duration(const ogg_packet& p, double rate, bool* doubted) {
  const int64_t d = ogm_packet_duration(p);
  // The check is off when the rate is not positive; a duration above ogm_max_packet_seconds worth
  // of the rate is treated as 1 and flagged.
  const bool wild = rate > 0.0 && d > 1 && static_cast<double>(d) > rate * ogm_max_packet_seconds;
  if (doubted) *doubted = wild;
  return wild ? 1 : d;
}

int64_t granule_add(int64_t granule, int64_t d) {
  if (d <= 0) return granule;
  // The test uses d >= max - granule so the sum is never formed when it would pass
  // ogm_max_granule; the result saturates at ogm_max_granule.
  if (granule >= ogm_max_granule || d >= ogm_max_granule - granule) return ogm_max_granule;
  return granule + d;
}

int64_t granule_in_range(int64_t granule) {
  // Values below -1 become -1, and values above ogm_max_granule become ogm_max_granule.
  if (granule < -1) return -1;
  return granule > ogm_max_granule ? ogm_max_granule : granule;
}

int64_t saturate_int64(double v) {
  if (std::isnan(v)) return 0;
  // 2^63 is exact as a double; every double below it converts.
  if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  // -2^63 is exact and is itself in range, so only values strictly below it saturate to the
  // minimum.
  if (v < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

bool stream_header::from_packet(const ogg_packet& p, stream_header* out) {
  // Only the low three bits of the first byte are checked, so a first byte with other bits set
  // still parses; all offsets below count from the byte after it.
  if (p.bytes < size_in_packet || (p.packet[0] & 7) != 1) return false;
  const unsigned char* b = p.packet + 1;
  std::memcpy(out->stream_type, b, 8);
  std::memcpy(out->subtype, b + 8, 4);
  out->size = static_cast<int32_t>(get_le(b + 12, 4));
  out->time_unit = get_le(b + 16, 8);
  out->samples_per_unit = get_le(b + 24, 8);
  out->default_len = static_cast<int32_t>(get_le(b + 32, 4));
  out->buffersize = static_cast<int32_t>(get_le(b + 36, 4));
  out->bits_per_sample = static_cast<int16_t>(get_le(b + 40, 2));
  out->padding = static_cast<int16_t>(get_le(b + 42, 2));
  std::memcpy(out->specific, b + 44, 8);
  std::memcpy(out->trailing, b + 52, 4);
  return true;
}

void stream_header::to_bytes(unsigned char out[size_in_packet]) const {
  // The first byte is always written as 0x01, whatever flag bits the parsed packet carried.
  out[0] = 0x01;
  unsigned char* b = out + 1;
  std::memcpy(b, stream_type, 8);
  std::memcpy(b + 8, subtype, 4);
  put_le(b + 12, static_cast<uint32_t>(size), 4);
  put_le(b + 16, static_cast<uint64_t>(time_unit), 8);
  put_le(b + 24, static_cast<uint64_t>(samples_per_unit), 8);
  put_le(b + 32, static_cast<uint32_t>(default_len), 4);
  put_le(b + 36, static_cast<uint32_t>(buffersize), 4);
  put_le(b + 40, static_cast<uint16_t>(bits_per_sample), 2);
  put_le(b + 42, static_cast<uint16_t>(padding), 2);
  std::memcpy(b + 44, specific, 8);
  std::memcpy(b + 52, trailing, 4);
}

stream_kind stream_header::kind() const {
  // The comparisons ignore case and check only the prefix, so "Video" and "videoXYZ" both give
  // kind_video.
  if (strncasecmp(stream_type, "video", 5) == 0) return kind_video;
  if (strncasecmp(stream_type, "audio", 5) == 0) return kind_audio;
  if (strncasecmp(stream_type, "text", 4) == 0) return kind_text;
  return kind_unknown;
}

double stream_header::rate() const {
  // time_unit counts tenths of a microsecond: time_unit 400000 with samples_per_unit 1 gives
  // 10000000/400000 = 25 per second; a time_unit of 0 gives 0.
  return time_unit == 0 ? 0.0 : static_cast<double>(samples_per_unit) * 10000000.0 / static_cast<double>(time_unit);
}

// These getters reread the specific bytes little-endian on each call; set_video and set_audio
// write the same layout.
int32_t stream_header::video_width() const { return static_cast<int32_t>(get_le(specific, 4)); }
int32_t stream_header::video_height() const { return static_cast<int32_t>(get_le(specific + 4, 4)); }
int16_t stream_header::audio_channels() const { return static_cast<int16_t>(get_le(specific, 2)); }
int16_t stream_header::audio_block_align() const { return static_cast<int16_t>(get_le(specific + 2, 2)); }
int32_t stream_header::audio_avg_bytes_per_sec() const { return static_cast<int32_t>(get_le(specific + 4, 4)); }

void stream_header::set_video(int32_t width, int32_t height) {
  put_le(specific, static_cast<uint32_t>(width), 4);
  put_le(specific + 4, static_cast<uint32_t>(height), 4);
}

void stream_header::set_audio(int16_t channels, int16_t block_align, int32_t avg_bytes_per_sec) {
  put_le(specific, static_cast<uint16_t>(channels), 2);
  put_le(specific + 2, static_cast<uint16_t>(block_align), 2);
  put_le(specific + 4, static_cast<uint32_t>(avg_bytes_per_sec), 4);
}

void stream_header::set_type(const std::string& type, const std::string& four_cc) {
  // Both fields are zero-filled first; longer text is cut to 8 or 4 bytes, and a field filled to
  // its full length has no terminator.
  std::memset(stream_type, 0, sizeof stream_type);
  std::memset(subtype, 0, sizeof subtype);
  std::memcpy(stream_type, type.data(), std::min<size_t>(type.size(), sizeof stream_type));
  std::memcpy(subtype, four_cc.data(), std::min<size_t>(four_cc.size(), sizeof subtype));
}

// Granule g ends at unit g + 1 - g0: granule 24 with g0 0, time_unit 400000 and samples_per_unit 1
// gives 25*400000/10 = 1000000 us.
double granule_to_us(int64_t granule, int64_t g0, int64_t time_unit, int64_t samples_per_unit) {
  if (samples_per_unit == 0) return 0.0;
  // In double precision: a granule near the 64-bit limit plus 1 would overflow.
  return (static_cast<double>(granule) + 1.0 - static_cast<double>(g0)) * static_cast<double>(time_unit) /
         (static_cast<double>(samples_per_unit) * 10.0);
}

bool theora_from_packet(const ogg_packet& p, theora_params* out) {
  const unsigned char* b = p.packet;
  // The header must hold at least 42 bytes, so every read below stays inside the packet.
  if (!b || p.bytes < 42 || b[0] != 0x80 || std::memcmp(b + 1, "theora", 6) != 0) return false;
  // Theora fields are big-endian, unlike the little-endian OGM header.
  auto be = [b](int at, int bytes) {
    int64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + i];
    return v;
  };
  theora_params t;
  const int version = static_cast<int>(be(7, 3));
  t.width = static_cast<int32_t>(be(14, 3));
  t.height = static_cast<int32_t>(be(17, 3));
  t.fps_numerator = be(22, 4);
  t.fps_denominator = be(26, 4);
  // shift is five bits: the low two bits of byte 40 above the top three bits of byte 41.
  t.shift = ((b[40] & 0x03) << 3) | (b[41] >> 5);
  // Versions from 0x030201 on get bias 1; earlier ones get 0.
  t.bias = version >= 0x030201 ? 1 : 0;
  // A zero frame-rate term is refused, and on any refusal out is left unchanged.
  if (t.fps_numerator <= 0 || t.fps_denominator <= 0 || t.shift > 31) return false;
  *out = t;
  return true;
}
