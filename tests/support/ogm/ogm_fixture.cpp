// Writes deterministic Ogg Media test files (OGM video/audio/text, Vorbis, old DirectShow streams).
#include "ogm_fixture.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>

namespace ogmfixture {
namespace {

// One packet produced by a source, ready for libogg. granule becomes the packet's granule
// position, eos marks the stream's last packet, and write_file uses time to interleave streams.
struct fx_packet {
  std::vector<unsigned char> data;
  int64_t granule = -1;
  bool eos = false;
  double time = 0;  // start time in seconds, for interleaving
};

// Writes the low n bytes of v, least significant first: put_le(p, 0x1234, 2) stores 0x34 and then
// 0x12.
void put_le(unsigned char* p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<unsigned char>(v & 0xff);
}

// Packs a length-byte count into the first byte of an OGM data packet. Bits 0 and 1 of n go to
// bits 6 and 7, and bit 2 goes to bit 1. So 1 gives 0x40, 2 gives 0x80, 4 gives 0x02 and 7 gives
// 0xC2.
unsigned char length_bits(int n) { return static_cast<unsigned char>(((n & 3) << 6) | ((n & 4) >> 1)); }

// Returns the fewest bytes that hold v, at least 1 and at most 7: 0 and 255 need 1, and 1500 needs
// 2.
int bytes_for(uint64_t v) {
  int n = 1;
  while (n < 7 && (v >> (8 * n)) != 0) ++n;
  return n;
}

// Deterministic filler bytes.
void fill_pattern(unsigned char* p, size_t n, uint32_t seed) {
  // A xorshift sequence from a seed-derived start that emits the top byte of each state. The same
  // seed always gives the same bytes, so written files come out identical from run to run.
  uint32_t x = seed * 2654435761u + 0x9e3779b9u;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    p[i] = static_cast<unsigned char>(x >> 24);
  }
}

// The 57-byte OGM stream header packet.
std::vector<unsigned char> ogm_header(const stream_spec& s, const char* type, const char* subtype, int64_t time_unit,
                                      int64_t samples_per_unit, int32_t buffersize, int16_t bits, const unsigned char specific[8]) {
  // Layout by offset: 0 the packet type, 1 to 8 the stream type, 9 to 12 the subtype, 17 the time
  // unit, 25 the samples per unit, 37 the buffer size, 41 the bits per sample, and 45 eight
  // type-specific bytes. Each header variant alters one field.
  std::vector<unsigned char> h(57, 0);
  h[0] = s.header == "badflag" ? 5 : 1;
  const std::string t = s.type_text.empty() ? type : s.type_text;
  // The type and subtype are cut to 8 and 4 bytes, and shorter ones leave zero padding. A text
  // stream's empty subtype therefore leaves bytes 9 to 12 zero.
  std::memcpy(&h[1], t.data(), std::min<size_t>(t.size(), 8));
  std::memcpy(&h[9], subtype, std::min<size_t>(std::strlen(subtype), 4));
  put_le(&h[13], 56, 4);
  put_le(&h[17], static_cast<uint64_t>(s.header == "timeunit0" ? 0 : time_unit), 8);
  put_le(&h[25], static_cast<uint64_t>(s.header == "spu0" ? 0 : samples_per_unit), 8);
  put_le(&h[33], 1, 4);
  // The spec's buffersize replaces the caller's default only when it is not negative.
  put_le(&h[37], static_cast<uint32_t>(s.buffersize >= 0 ? s.buffersize : buffersize), 4);
  put_le(&h[41], static_cast<uint16_t>(bits), 2);
  std::memcpy(&h[45], specific, 8);
  // "short" keeps bytes 0 to 39 only, so the bits per sample and the type-specific bytes are lost
  // and the buffer size loses its last byte.
  if (s.header == "short") h.resize(40);
  return h;
}

// The header is built by libvorbis, so the tags sit exactly where a reader parsing it expects
// them. The bytes are copied out before ogg_packet_clear releases libogg's buffer.
std::vector<unsigned char> comment_packet(vorbis_comment* vc, bool broken = false) {
  ogg_packet op;
  if (vorbis_commentheader_out(vc, &op) != 0) throw std::runtime_error("vorbis_commentheader_out failed");
  std::vector<unsigned char> out(op.packet, op.packet + op.bytes);
  ogg_packet_clear(&op);
  if (broken) {
    // Type byte, "vorbis", vendor length and vendor text, then a comment count that promises more
    // comments than the packet holds.
    const size_t vendor = out[7] | (out[8] << 8) | (out[9] << 16) | (static_cast<size_t>(out[10]) << 24);
    // The vendor length sits little-endian in bytes 7 to 10, and the resize keeps everything up to
    // the end of the vendor text.
    out.resize(11 + vendor);
    // The count claims 64 comments (0x40), and the first comment's length claims 32 bytes (0x20),
    // yet only one byte follows.
    out.insert(out.end(), {0x40, 0, 0, 0, 0x20, 0, 0, 0, 'X'});
  }
  return out;
}

// TITLE goes in whenever it is set, even without chapters. Chapters are numbered from 01:
// CHAPTER01 holds the time and CHAPTER01NAME the name.
void add_comments(vorbis_comment* vc, const description& d, bool with_chapters) {
  if (!d.title.empty()) vorbis_comment_add_tag(vc, "TITLE", d.title.c_str());
  if (!with_chapters) return;
  for (size_t i = 0; i < d.chapters.size(); ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "CHAPTER%02zu", i + 1);
    vorbis_comment_add_tag(vc, key, d.chapters[i].time.c_str());
    std::snprintf(key, sizeof key, "CHAPTER%02zuNAME", i + 1);
    vorbis_comment_add_tag(vc, key, d.chapters[i].name.c_str());
  }
}

// The constructor fills headers. write_file then calls next until it returns false, and each call
// yields the stream's next data packet in order.
class source {
 public:
  virtual ~source() = default;
  virtual bool next(fx_packet& out) = 0;
  std::vector<std::vector<unsigned char>> headers;  // the first one starts the stream
  bool flush_each = false;                          // one data packet per page
};

// The pictures of an MPEG-4 Part 2 elementary stream: each runs from the first start code after the
// previous picture (so stream headers and group headers travel with the picture they precede) to the
// next one. A picture is a key frame when its coding type is intra.
struct m4v_picture {
  std::vector<unsigned char> data;
  bool key = false;
};

// Reads the whole file into memory, then scans it for 00 00 01 start codes.
std::vector<m4v_picture> read_m4v(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  std::vector<m4v_picture> pictures;
  size_t begin = 0;      // where the picture being gathered starts
  bool in_picture = false;
  // The bound i + 4 < size keeps bytes[i + 4] readable for the coding-type check.
  for (size_t i = 0; i + 4 < bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1) continue;
    // Any start code closes the picture being gathered, so the headers that follow become the
    // front of the next picture. Bytes after the last closing start code, when no picture follows,
    // belong to no picture.
    if (in_picture) {
      pictures.back().data.assign(bytes.begin() + static_cast<long>(begin), bytes.begin() + static_cast<long>(i));
      begin = i;
      in_picture = false;
    }
    if (bytes[i + 3] == 0xb6) {
      // The picture is a key frame when the top two bits of the byte after its start code are
      // zero.
      pictures.push_back({{}, (bytes[i + 4] >> 6) == 0});
      in_picture = true;
    }
  }
  // A picture still open when the scan ends runs to the end of the file.
  if (in_picture) pictures.back().data.assign(bytes.begin() + static_cast<long>(begin), bytes.end());
  if (pictures.empty()) throw std::runtime_error("no MPEG-4 pictures in " + path);
  return pictures;
}

class video_source : public source {
 public:
  video_source(const stream_spec& s, const description& d, bool chapters) : s_(s) {
    if (!s.m4v_file.empty()) {
      pictures_ = read_m4v(s.m4v_file);
      s_.frames = static_cast<int>(pictures_.size());
    }
    // Frame duration in 100-nanosecond units: 25 fps gives 400000.
    const int64_t time_unit = static_cast<int64_t>(std::llround(10000000.0 / s.fps));
    unsigned char specific[8];
    put_le(specific, static_cast<uint32_t>(s.width), 4);
    put_le(specific + 4, static_cast<uint32_t>(s.height), 4);
    headers.push_back(ogm_header(s, "video", s.fourcc.c_str(), time_unit, 1, 1 << 20, 24, specific));
    if (s.comment) {
      vorbis_comment vc;
      vorbis_comment_init(&vc);
      add_comments(&vc, d, chapters);
      headers.push_back(comment_packet(&vc, s.bad_comment));
      vorbis_comment_clear(&vc);
    }
  }
  bool next(fx_packet& out) override {
    if (i_ >= s_.frames) return false;
    const int lb = s_.length_bytes;
    if (!pictures_.empty()) {
      const m4v_picture& pic = pictures_[static_cast<size_t>(i_)];
      out.data.assign(1 + static_cast<size_t>(lb), 0);
      // The first byte carries the key flag 0x08 and the length-byte count. The lb length bytes
      // hold 1, and the picture bytes follow unchanged.
      out.data[0] = static_cast<unsigned char>((pic.key ? 0x08 : 0) | length_bits(lb));
      if (lb > 0) put_le(&out.data[1], 1, lb);
      out.data.insert(out.data.end(), pic.data.begin(), pic.data.end());
      out.granule = i_;
      out.eos = i_ == s_.frames - 1;
      out.time = i_ / s_.fps;
      ++i_;
      return true;
    }
    const bool key = s_.key_interval > 0 && i_ % s_.key_interval == 0;
    // Key frames fall on multiples of key_interval, and a key_interval of 0 gives none. Other
    // sizes vary from -6 to +6 around frame_size: frame 1 gives 2000 + 1 = 2001, and frame 2 gives
    // 2000 + (14 % 13) - 6 = 1995.
    int size = key ? s_.key_size : s_.frame_size + (i_ * 7) % 13 - 6;
    // Leaves room for the header byte, the length bytes and at least one filler byte.
    size = std::max(size, 2 + lb);
    out.data.assign(static_cast<size_t>(size), 0);
    out.data[0] = static_cast<unsigned char>((key ? 0x08 : 0) | length_bits(lb));
    if (lb > 0) put_le(&out.data[1], 1, lb);
    // Seeded with the frame number plus one, so every frame differs yet is reproducible.
    fill_pattern(&out.data[1 + lb], out.data.size() - 1 - lb, static_cast<uint32_t>(i_ + 1));
    out.granule = i_;
    out.eos = i_ == s_.frames - 1;
    out.time = i_ / s_.fps;
    ++i_;
    return true;
  }

 private:
  stream_spec s_;
  std::vector<m4v_picture> pictures_;
  int i_ = 0;
};

// PCM 16-bit tone packets, OGM data-packet framing (also used by the old DirectShow stream).
class pcm_source : public source {
 public:
  pcm_source(const stream_spec& s, const description& d, bool chapters) : s_(s) {
    // The sample total is truncated. 10 s at 8000 Hz gives 80000 samples, which with 1024-sample
    // packets makes 78 full packets and a last one of 128.
    total_ = static_cast<int64_t>(s.seconds * s.rate);
    if (s.type == stream_type::dshow) {
      // The DirectShow header is a fixed 184 bytes with only a few fields set: channels at 126,
      // rate at 128 and bytes per second at 132. No comment header follows it.
      std::vector<unsigned char> h(184, 0);
      h[0] = 1;
      std::memcpy(&h[1], "Direct Show Samples embedded in Ogg", 35);
      put_le(&h[96], 0x05589f81u, 4);
      put_le(&h[124], 1, 2);
      put_le(&h[126], static_cast<uint16_t>(s.channels), 2);
      put_le(&h[128], static_cast<uint32_t>(s.rate), 4);
      put_le(&h[132], static_cast<uint32_t>(s.rate * s.channels * 2), 4);
      headers.push_back(h);
      return;
    }
    unsigned char specific[8];
    // The type-specific bytes hold channels, block size (channels times 2) and bytes per second.
    put_le(specific, static_cast<uint16_t>(s.channels), 2);
    put_le(specific + 2, static_cast<uint16_t>(s.channels * 2), 2);
    put_le(specific + 4, static_cast<uint32_t>(s.rate * s.channels * 2), 4);
    headers.push_back(ogm_header(s, "audio", "0001", 10000000, s.rate, s.rate * s.channels * 2, 16, specific));
    if (s.comment) {
      vorbis_comment vc;
      vorbis_comment_init(&vc);
      add_comments(&vc, d, chapters);
      headers.push_back(comment_packet(&vc, s.bad_comment));
      vorbis_comment_clear(&vc);
    }
  }
  bool next(fx_packet& out) override {
    if (done_ >= total_) return false;
    const int64_t n = std::min<int64_t>(s_.packet_samples, total_ - done_);
    const size_t pcm = static_cast<size_t>(n * s_.channels * 2);
    out.data.assign(3 + pcm, 0);
    // The header byte announces two length bytes, and those bytes hold this packet's sample count.
    out.data[0] = length_bits(2);
    put_le(&out.data[1], static_cast<uint64_t>(n), 2);
    unsigned char* p = &out.data[3];
    for (int64_t k = 0; k < n; ++k) {
      // Every channel gets the same 16-bit sample with amplitude 8000. Using done_ + k keeps the
      // phase continuous across packets.
      const double v = std::sin(2.0 * M_PI * s_.tone * static_cast<double>(done_ + k) / s_.rate) * 8000.0;
      for (int c = 0; c < s_.channels; ++c, p += 2) put_le(p, static_cast<uint16_t>(static_cast<int16_t>(v)), 2);
    }
    out.time = static_cast<double>(done_) / s_.rate;
    done_ += n;
    // The granule counts samples through the end of this packet, while time marks its start.
    out.granule = done_;
    out.eos = done_ >= total_;
    return true;
  }

 private:
  stream_spec s_;
  int64_t total_ = 0;
  int64_t done_ = 0;
};

class text_source : public source {
 public:
  text_source(const stream_spec& s, const description& d, bool chapters) : s_(s) {
    // Each subtitle line goes on a page of its own.
    flush_each = true;
    unsigned char specific[8] = {};
    // A time unit of 10000 makes each granule step one millisecond.
    headers.push_back(ogm_header(s, "text", "", 10000, 1, 16384, 0, specific));
    if (s.comment) {
      vorbis_comment vc;
      vorbis_comment_init(&vc);
      add_comments(&vc, d, chapters);
      headers.push_back(comment_packet(&vc, s.bad_comment));
      vorbis_comment_clear(&vc);
    }
    std::vector<subtitle> subs = s.subs;
    if (subs.empty()) {
      int n = 1;
      // With seconds=10, lines start at 1, 4 and 7 s; a line at 10 s is dropped because 10 + 1.5
      // exceeds 10.
      for (double t = 1.0; t + 1.5 <= s.seconds; t += 3.0, ++n) subs.push_back({t, 1.5, "Line " + std::to_string(n)});
    }
    int64_t cursor = 0;
    for (const subtitle& sub : subs) {
      // Times are rounded to milliseconds, and a duration is never below 1 ms.
      const int64_t start = std::llround(sub.start * 1000.0);
      const int64_t dur = std::max<int64_t>(1, std::llround(sub.duration * 1000.0));
      // An empty line fills each gap. Subtitles 1+1.5 and 4+1.5 become (0,1000,""), (1000,1500),
      // (2500,1500,"") and (4000,1500). Overlapping or touching subtitles get no filler.
      if (s.fill_gaps && start > cursor) lines_.push_back({cursor, start - cursor, ""});
      lines_.push_back({start, dur, sub.text});
      cursor = start + dur;
    }
  }
  bool next(fx_packet& out) override {
    if (lines_.empty()) return false;
    const line l = lines_.front();
    lines_.pop_front();
    // The duration uses as few length bytes as it needs: 1500 ms takes 2.
    const int lb = bytes_for(static_cast<uint64_t>(l.duration));
    out.data.assign(1 + lb, 0);
    out.data[0] = length_bits(lb);
    put_le(&out.data[1], static_cast<uint64_t>(l.duration), lb);
    out.data.insert(out.data.end(), l.text.begin(), l.text.end());
    out.granule = l.start;
    out.eos = lines_.empty();
    out.time = l.start / 1000.0;
    return true;
  }

 private:
  struct line {
    int64_t start, duration;
    std::string text;
  };
  stream_spec s_;
  std::deque<line> lines_;
};

class vorbis_source : public source {
 public:
  vorbis_source(const stream_spec& s, const description& d, bool chapters) : s_(s) {
    total_ = static_cast<int64_t>(s.seconds * s.rate);
    // A broken stream gets a 30-byte packet holding type 1 and "vorbis" with the rest zero. No
    // libvorbis state is set up, so open_ stays false.
    if (s.broken) {
      std::vector<unsigned char> h(30, 0);
      h[0] = 1;
      std::memcpy(&h[1], "vorbis", 6);
      headers.push_back(h);
      total_ = 0;
      return;
    }
    vorbis_info_init(&vi_);
    if (vorbis_encode_init_vbr(&vi_, s.channels, s.rate, s.quality) != 0)
      throw std::runtime_error("vorbis_encode_init_vbr refused the parameters");
    vorbis_comment_init(&vc_);
    add_comments(&vc_, d, chapters);
    vorbis_analysis_init(&vd_, &vi_);
    vorbis_block_init(&vd_, &vb_);
    ogg_packet h[3];
    // Produces three headers (identification, comment and setup), with tags from add_comments. The
    // `comment` flag is not consulted here.
    vorbis_analysis_headerout(&vd_, &vc_, &h[0], &h[1], &h[2]);
    for (auto& p : h) headers.emplace_back(p.packet, p.packet + p.bytes);
    open_ = true;
  }
  // Clears libvorbis state only when the constructor completed it; a broken stream never set it
  // up.
  ~vorbis_source() override {
    if (!open_) return;
    vorbis_block_clear(&vb_);
    vorbis_dsp_clear(&vd_);
    vorbis_comment_clear(&vc_);
    vorbis_info_clear(&vi_);
  }
  bool next(fx_packet& out) override {
    if (!open_) {
      // A broken stream yields exactly one 4-byte zero packet, marked end of stream.
      if (broken_sent_ || !s_.broken) return false;
      broken_sent_ = true;
      out.data.assign(4, 0);
      out.granule = 0;
      out.eos = true;
      return true;
    }
    ogg_packet op;
    // Each pass takes, in order, a finished packet, else an analysed block, else feeds more audio.
    // Every pass makes progress, so the loop ends with a packet or with false.
    for (;;) {
      if (vorbis_bitrate_flushpacket(&vd_, &op) == 1) {
        out.data.assign(op.packet, op.packet + op.bytes);
        out.granule = op.granulepos;
        out.eos = op.e_o_s != 0;
        // The time is the highest granule seen before this packet, where the previous packet
        // ended, so the first packet's time is 0.
        out.time = static_cast<double>(prev_granule_) / s_.rate;
        prev_granule_ = std::max<int64_t>(prev_granule_, op.granulepos);
        return true;
      }
      if (vorbis_analysis_blockout(&vd_, &vb_) == 1) {
        vorbis_analysis(&vb_, nullptr);
        vorbis_bitrate_addblock(&vb_);
        continue;
      }
      if (finished_) return false;
      // Once every sample has been fed, wrote(0) tells libvorbis the input has ended, and
      // finished_ makes this happen only once.
      if (fed_ >= total_) {
        vorbis_analysis_wrote(&vd_, 0);
        finished_ = true;
        continue;
      }
      // Feeds at most 1024 frames per call, with amplitude 0.3 and the same value on every
      // channel.
      const int n = static_cast<int>(std::min<int64_t>(1024, total_ - fed_));
      float** buf = vorbis_analysis_buffer(&vd_, n);
      for (int k = 0; k < n; ++k) {
        const float v = static_cast<float>(0.3 * std::sin(2.0 * M_PI * s_.tone * static_cast<double>(fed_ + k) / s_.rate));
        for (int c = 0; c < s_.channels; ++c) buf[c][k] = v;
      }
      vorbis_analysis_wrote(&vd_, n);
      fed_ += n;
    }
  }

 private:
  stream_spec s_;
  vorbis_info vi_{};
  vorbis_comment vc_{};
  vorbis_dsp_state vd_{};
  vorbis_block vb_{};
  bool open_ = false;
  bool finished_ = false;
  bool broken_sent_ = false;
  int64_t total_ = 0;
  int64_t fed_ = 0;
  int64_t prev_granule_ = 0;
};

class page_writer {
 public:
  explicit page_writer(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
    if (!f_) throw std::runtime_error("cannot create " + path);
    // Uses a 1 MiB full buffer, so pages are not written one fwrite at a time.
    std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
  }
  ~page_writer() {
    if (f_) std::fclose(f_);
  }
  // Throws when either fwrite falls short, and counts header and body bytes for close.
  void write(const ogg_page& page) {
    if (std::fwrite(page.header, 1, page.header_len, f_) != static_cast<size_t>(page.header_len) ||
        std::fwrite(page.body, 1, page.body_len, f_) != static_cast<size_t>(page.body_len))
      throw std::runtime_error("short write");
    bytes_ += page.header_len + page.body_len;
  }
  // Returns the byte count for the summary. After close the destructor does nothing, while an
  // exception thrown before close still leaves the file closed by the destructor.
  int64_t close() {
    if (std::fclose(f_) != 0) throw std::runtime_error("close failed");
    f_ = nullptr;
    return bytes_;
  }

 private:
  std::FILE* f_;
  int64_t bytes_ = 0;
};

// Per-stream writing state. next is a one-packet lookahead, valid while has_next is set, and
// packetno numbers every packet, headers included.
struct live_stream {
  std::unique_ptr<source> src;
  int page_fill = 0;
  int eos_page = -1;
  ogg_stream_state os{};
  int64_t packetno = 0;
  fx_packet next;
  bool has_next = false;
  stream_summary sum;
};

void packet_in(live_stream& ls, const std::vector<unsigned char>& data, int64_t granule, bool bos, bool eos) {
  ogg_packet op{};
  op.packet = const_cast<unsigned char*>(data.data());
  op.bytes = static_cast<long>(data.size());
  op.b_o_s = bos;
  op.e_o_s = eos;
  op.granulepos = granule;
  op.packetno = ls.packetno++;
  ogg_stream_packetin(&ls.os, &op);
}

void drain(live_stream& ls, page_writer& out, bool flush) {
  ogg_page page;
  auto next = [&] {
    // A flush emits whatever is buffered, even a part-filled page. Otherwise only full pages come
    // out, using page_fill as the threshold when it is set.
    if (flush) return ogg_stream_flush(&ls.os, &page);
    return ls.page_fill > 0 ? ogg_stream_pageout_fill(&ls.os, &page, ls.page_fill) : ogg_stream_pageout(&ls.os, &page);
  };
  while (next() > 0) {
    // Compared with the pages already written, so 0 means the first page. The code sets the Ogg
    // end-of-stream bit (0x04 in header byte 5), then recomputes the CRC because the checksum
    // covers the header.
    if (ls.sum.pages == ls.eos_page) {
      page.header[5] |= 0x04;
      ogg_page_checksum_set(&page);
    }
    out.write(page);
    ++ls.sum.pages;
  }
}

}  // namespace

summary write_file(const description& d, const std::string& path) {
  // Chapters go to the streams that ask for them, else to the first video stream (or the first).
  int chapter_stream = -1;
  for (size_t i = 0; i < d.streams.size() && chapter_stream < 0; ++i)
    if (d.streams[i].type == stream_type::video) chapter_stream = static_cast<int>(i);
  // Falls back to stream 0 when no stream is video.
  if (chapter_stream < 0 && !d.streams.empty()) chapter_stream = 0;

  std::vector<live_stream> streams(d.streams.size());
  for (size_t i = 0; i < d.streams.size(); ++i) {
    const stream_spec& s = d.streams[i];
    // chapters=1 forces chapters for this stream, -1 leaves it to the default choice, and any
    // other value such as 0 gives none.
    const bool chapters = s.chapters == 1 || (s.chapters == -1 && static_cast<int>(i) == chapter_stream);
    switch (s.type) {
      case stream_type::video: streams[i].src = std::make_unique<video_source>(s, d, chapters); break;
      case stream_type::audio:
      case stream_type::dshow: streams[i].src = std::make_unique<pcm_source>(s, d, chapters); break;
      case stream_type::text: streams[i].src = std::make_unique<text_source>(s, d, chapters); break;
      case stream_type::vorbis: streams[i].src = std::make_unique<vorbis_source>(s, d, chapters); break;
    }
    streams[i].page_fill = s.page_fill;
    streams[i].eos_page = s.eos_page;
    // Default serials are 3000, 3101, 3202 and so on by index.
    streams[i].sum.serial = s.serial >= 0 ? s.serial : 3000 + 101 * static_cast<int>(i);
    ogg_stream_init(&streams[i].os, streams[i].sum.serial);
  }

  summary result;
  {
    // The scope closes the file before the summary is built and before any corruption reopens it.
    page_writer out(path);
    // All first pages, then the other headers, then data interleaved by packet start time.
    for (auto& ls : streams) {
      // Ogg requires every beginning-of-stream page before any other page, and the flush gives
      // each first header a page of its own. Every source constructor adds at least one header.
      packet_in(ls, ls.src->headers[0], 0, true, false);
      ++ls.sum.header_packets;
      drain(ls, out, true);
    }
    for (auto& ls : streams) {
      for (size_t h = 1; h < ls.src->headers.size(); ++h) {
        packet_in(ls, ls.src->headers[h], 0, false, false);
        ++ls.sum.header_packets;
      }
      // The flush makes data start on a new page. The first next call then primes the lookahead.
      drain(ls, out, true);
      ls.has_next = ls.src->next(ls.next);
    }
    for (;;) {
      live_stream* best = nullptr;
      for (auto& ls : streams)
        if (ls.has_next && (!best || ls.next.time < best->next.time)) best = &ls;
      if (!best) break;
      packet_in(*best, best->next.data, best->next.granule, false, best->next.eos);
      ++best->sum.data_packets;
      best->sum.last_granule = best->next.granule;
      // Text streams flush after every packet, while other streams let libogg fill pages.
      drain(*best, out, best->src->flush_each);
      best->has_next = best->src->next(best->next);
    }
    // Writes out any partial pages still buffered.
    for (auto& ls : streams) drain(ls, out, true);
    result.bytes = out.close();
  }
  for (auto& ls : streams) {
    result.streams.push_back(ls.sum);
    ogg_stream_clear(&ls.os);
  }

  if (!d.corrupt.empty()) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) throw std::runtime_error("cannot reopen " + path);
    for (const corruption& c : d.corrupt) {
      // Skips stretches that start at or past the end, or have no positive length, and clips the
      // rest. In a 1000-byte file, offset 900 with length 500 overwrites 100 bytes.
      if (c.offset >= result.bytes || c.length <= 0) continue;
      std::vector<unsigned char> junk(static_cast<size_t>(std::min(c.length, result.bytes - c.offset)));
      // Seeded by the offset, so the same description always produces the same damage.
      fill_pattern(junk.data(), junk.size(), static_cast<uint32_t>(c.offset));
      std::fseek(f, static_cast<long>(c.offset), SEEK_SET);
      std::fwrite(junk.data(), 1, junk.size(), f);
    }
    std::fclose(f);
  }
  return result;
}

}  // namespace ogmfixture
