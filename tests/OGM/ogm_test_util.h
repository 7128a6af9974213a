// Helpers of the Ogg library tests: console capture, independent page/packet reading, ffprobe summaries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ogm_fixture.h"
#include "report.h"

namespace ogmtest {

// Points the library's console streams at temporary files for its lifetime.
class console_capture {
 public:
  console_capture();
  ~console_capture();
  console_capture(const console_capture&) = delete;
  console_capture& operator=(const console_capture&) = delete;
  std::string out() const;
  std::string err() const;

 private:
  report_streams saved_;
  std::FILE* out_;
  std::FILE* err_;
};

size_t count_of(const std::string& text, const std::string& needle);

// Pages of an Ogg file as libogg sees them (the library under test is not used).
struct page_info {
  int serial = 0;
  int64_t granule = 0;
  bool bos = false;
  bool eos = false;
  long pageno = 0;
  int packets_ending = 0;  // packets that end on this page
};
std::vector<page_info> read_pages(const std::string& path);

// Packets of every stream in file order, keyed by serial; serial_order lists serials by first page.
struct stream_packets {
  std::vector<int> serial_order;
  std::map<int, std::vector<std::string>> packets;
  std::map<int, std::vector<int64_t>> granules;  // granule of each packet as libogg reports it
};
stream_packets read_packets(const std::string& path);

// One stream as ffprobe reports it.
struct probe_stream {
  std::string codec_type;
  std::string codec_name;
  long packets = -1;
  std::string duration;
  bool operator==(const probe_stream&) const = default;
};
// Runs ffprobe; ok is false when it refused the file.
std::vector<probe_stream> ffprobe_streams(const std::string& path, bool* ok, std::string* errors = nullptr);
// Every packet ffprobe reads, as "pts,duration" per stream index, and the file's duration.
struct probe_packets {
  std::map<int, std::vector<std::string>> packets;
  std::string duration;
};
probe_packets ffprobe_packets(const std::string& path);

// Writes a fixture from ogmfixture stream descriptions ("video:frames=50", "vorbis" ...).
ogmfixture::summary make_fixture(const std::string& path, const std::vector<std::string>& specs,
                                 const std::string& title = "",
                                 const std::vector<ogmfixture::corruption>& corrupt = {});

// What makes a written Ogg file invalid: a granule below -1, or a page of a stream after the page
// that ended it. Empty when there is none.
std::string invalid_pages(const std::string& path);
// The file has pages, and every stream ends on its last page.
bool streams_closed(const std::string& path);

// A damaged packet: overwrites the first bytes of the first packet that starts the nth (from 0) page
// of stream `serial` on which two or more packets end, so that the packet carries no granule of its
// own; the page's checksum is set again, so readers take the page. False when there is no such page.
bool patch_packet_start(const std::string& path, int serial, int nth, const std::string& bytes);

// Gives every page of stream `from` the serial `to` (a 32-bit field: values from 2^31 on read back
// as negative ints) and sets those pages' checksums again. Returns the number of pages changed.
int set_serial(const std::string& path, int from, uint32_t to);

// Time base of a stream from its first packet (OGM stream header or Vorbis identification header):
// time in seconds at the end of granule g, with the stream's start granule.
struct time_base {
  double granules_per_second = 0;
  int64_t g0 = 1;
  bool text = false;
  double end_seconds(int64_t g) const { return static_cast<double>(g + 1 - g0) / granules_per_second; }
};
time_base time_base_of(const std::string& first_packet);

}  // namespace ogmtest
