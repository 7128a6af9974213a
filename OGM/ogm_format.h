// OGM packet conventions, stream kinds and the 56-byte OGM stream header block.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <string>

// A page's stream serial. The field is an unsigned 32-bit number, which libogg hands out (and
// takes) as an int: serials from 2^31 on come out negative there. The tools keep serials unsigned,
// so that every value is a serial and none is mistaken for "no stream".
inline uint32_t page_serial(const ogg_page* page) { return static_cast<uint32_t>(ogg_page_serialno(page)); }
// A serial as libogg's stream functions take it (the same 32 bits).
inline int libogg_serial(uint32_t serial) { return static_cast<int>(serial); }

// Stream kind codes used throughout the Ogg tools.
enum stream_kind : int {
  kind_unknown = 0,
  kind_video = 0x1001,
  kind_vorbis = 0x2001,
  kind_audio = 0x2002,
  kind_text = 0x3001,
  kind_theora = 0x1002,  // Theora video: three headers of its own, granules of key frame and offset
};

// Theora, from its identification header (the first packet: 0x80 "theora"). A data packet is a
// frame (an empty one repeats the frame before); a key frame's first byte has bit 0x40 clear. A
// frame's granule is (key frame number << shift) | frames since that key frame, the key frame
// numbered from `bias` (1 from bitstream version 3.2.1 on, so a granule counts frames up to the
// end of its own; 0 before).
struct theora_params {
  int shift = 0;
  int bias = 0;
  int64_t fps_numerator = 0;
  int64_t fps_denominator = 0;
  int32_t width = 0;
  int32_t height = 0;
};
// False when the packet is not a Theora identification header or its frame rate is not positive.
bool theora_from_packet(const ogg_packet& p, theora_params* out);
inline bool theora_is_header(const ogg_packet& p) { return p.bytes > 0 && (p.packet[0] & 0x80); }
inline bool theora_is_keyframe(const ogg_packet& p) { return p.bytes > 0 && !(p.packet[0] & 0xC0); }
// Frame index (from 0) and the index of its key frame, of a granule.
inline int64_t theora_key_index(int64_t granule, const theora_params& t) { return (granule >> t.shift) - t.bias; }
inline int64_t theora_frame_index(int64_t granule, const theora_params& t) {
  return theora_key_index(granule, t) + (granule & ((int64_t{1} << t.shift) - 1));
}
inline int64_t theora_granule(int64_t frame, int64_t key, const theora_params& t) {
  return ((key + t.bias) << t.shift) | (frame - key);
}

// First byte of an OGM packet.
constexpr unsigned char ogm_header_flag = 0x01;  // bit 0: a header packet
constexpr unsigned char ogm_keyframe_flag = 0x08;  // bit 3 of a data packet: starts at a key frame
inline bool ogm_is_header(const ogg_packet& p) { return p.bytes > 0 && (p.packet[0] & 1); }
inline bool ogm_is_stream_header(const ogg_packet& p) { return p.bytes > 0 && (p.packet[0] & 7) == 1; }
inline bool ogm_is_comment(const ogg_packet& p) { return p.bytes > 0 && (p.packet[0] & 7) == 3; }
inline bool ogm_is_keyframe(const ogg_packet& p) { return p.bytes > 0 && (p.packet[0] & 8); }
// A packet that carries nothing: no bytes at all, or (OGM streams, not Vorbis) a data packet of just
// its first byte. Some muxers end a stream with one; it is never copied into a stream we write.
inline bool packet_carries_nothing(const ogg_packet& p, bool vorbis) {
  return p.bytes <= 0 || (!vorbis && p.bytes == 1 && !(p.packet[0] & ogm_header_flag));
}
// Number of length bytes announced by a data packet's first byte (0 to 7).
inline int ogm_length_bytes(unsigned char first) { return ((first & 2) << 1) | (first >> 6); }
// First-byte bits that announce n (0 to 7) length bytes.
inline unsigned char ogm_length_bits(int n) {
  return static_cast<unsigned char>(((n & 3) << 6) | ((n & 4) >> 1));
}
// Frames or samples a data packet covers: its length-byte value, least significant byte first; a
// missing, truncated or zero value counts as 1.
int64_t ogm_packet_duration(const ogg_packet& p);

// Longest stretch of its stream one data packet is believed to cover. Length bytes that announce
// more come from a damaged packet: taken at their word they would throw the stream's time line far
// ahead, and the granule of the next page would throw it back.
constexpr double ogm_max_packet_seconds = 3600.0;
// The duration of a data packet of a stream of rate granules per second, where an
// unbelievable duration counts as 1, as a missing one does; *doubted tells that it was one. A rate
// not known yet (not above 0) believes every duration.
int64_t ogm_packet_duration(const ogg_packet& p, double rate, bool* doubted);

// Largest granule the tools count with. Packet granules are clamped to it and sums saturate at it,
// so that a granule plus a packet's duration (at most 7 length bytes) never leaves 64 bits.
constexpr int64_t ogm_max_granule = INT64_C(1) << 62;
// granule + d (d >= 0), at most ogm_max_granule.
int64_t granule_add(int64_t granule, int64_t d);
// A granule carried by a packet or page brought into the counting range: above ogm_max_granule is
// clamped to it; negative values other than -1 ("none") count as none.
int64_t granule_in_range(int64_t granule);
// A double as a 64-bit integer, truncated toward zero: NaN is 0, values beyond the range are
// clamped to its ends (a plain conversion of those is undefined).
int64_t saturate_int64(double v);

// The 56 bytes after the first byte of an OGM stream header packet (little-endian on disk).
struct stream_header {
  static constexpr int size_in_packet = 57;  // first byte plus the block

  char stream_type[8] = {};  // "video", "audio", "text" (NUL-padded)
  char subtype[4] = {};      // four-character code
  int32_t size = 0;          // size of the header structure
  int64_t time_unit = 0;     // in 100 ns; 0 is invalid
  int64_t samples_per_unit = 0;
  int32_t default_len = 0;
  int32_t buffersize = 0;
  int16_t bits_per_sample = 0;
  int16_t padding = 0;
  unsigned char specific[8] = {};  // video: width, height (32-bit); audio: channels, block align, bytes/s
  unsigned char trailing[4] = {};

  // Reads the block from a packet (first byte & 7 == 1, at least 57 bytes); false otherwise.
  static bool from_packet(const ogg_packet& p, stream_header* out);
  // Writes the first byte (0x01) and the block: 57 bytes.
  void to_bytes(unsigned char out[size_in_packet]) const;

  // Kind decided by the stream type ("video"/"audio" on 5 characters, "text" on 4, case-insensitive).
  stream_kind kind() const;
  // Granules per second: samples per unit x 10,000,000 / time unit.
  double rate() const;

  int32_t video_width() const;
  int32_t video_height() const;
  int16_t audio_channels() const;
  int16_t audio_block_align() const;
  int32_t audio_avg_bytes_per_sec() const;
  void set_video(int32_t width, int32_t height);
  void set_audio(int16_t channels, int16_t block_align, int32_t avg_bytes_per_sec);
  void set_type(const std::string& type, const std::string& four_cc);
};

// Granule to time in microseconds: (granule + 1 - g0) x time unit / (samples per unit x 10).
double granule_to_us(int64_t granule, int64_t g0, int64_t time_unit, int64_t samples_per_unit);
