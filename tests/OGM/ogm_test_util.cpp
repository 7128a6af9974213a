// Helpers of the Ogg library tests: console capture, independent page/packet reading, ffprobe summaries.
#include "ogm_test_util.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "run_process.h"

namespace ogmtest {
namespace {
// Flushes pending output, reads the whole temporary file from the start, then seeks back to the
// end so later writes append after what was read.
std::string slurp(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fseek(f, 0, SEEK_END);
  return s;
}

// Feeds the file to libogg in 64 KiB chunks and hands each complete page to `fn`. Pages already in
// the sync buffer are all drained before more data is read.
template <typename PageFn>
void for_each_page(const std::string& path, PageFn fn) {
  std::ifstream in(path, std::ios::binary);
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  ogg_page page;
  for (;;) {
    const int r = ogg_sync_pageout(&sync, &page);
    if (r == 1) {
      fn(page);
      continue;
    }
    // A negative result marks skipped bytes where sync was lost. Reading continues from the next
    // page.
    if (r < 0) continue;
    char* buf = ogg_sync_buffer(&sync, 65536);
    in.read(buf, 65536);
    const std::streamsize got = in.gcount();
    // At end of input, a partial page left in the buffer is never passed to `fn`.
    if (got <= 0) break;
    ogg_sync_wrote(&sync, static_cast<long>(got));
  }
  ogg_sync_clear(&sync);
}
}  // namespace

// The current report console is saved, then output and errors are pointed at two temporary files.
// The destructor restores the saved console before closing them.
console_capture::console_capture() : saved_(report_console()), out_(std::tmpfile()), err_(std::tmpfile()) {
  report_console().out = out_;
  report_console().err = err_;
}

console_capture::~console_capture() {
  report_console() = saved_;
  std::fclose(out_);
  std::fclose(err_);
}

std::string console_capture::out() const { return slurp(out_); }
std::string console_capture::err() const { return slurp(err_); }

// Counts non-overlapping matches: "aa" occurs once in "aaa", because the search resumes after each
// match.
size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + needle.size())) ++n;
  return n;
}

std::vector<page_info> read_pages(const std::string& path) {
  std::vector<page_info> pages;
  for_each_page(path, [&](ogg_page& page) {
    page_info p;
    p.serial = ogg_page_serialno(&page);
    p.granule = ogg_page_granulepos(&page);
    p.bos = ogg_page_bos(&page) != 0;
    p.eos = ogg_page_eos(&page) != 0;
    p.pageno = ogg_page_pageno(&page);
    p.packets_ending = ogg_page_packets(&page);
    pages.push_back(p);
  });
  return pages;
}

// Returns the first problem found as text, or "" if there is none. A granule below -1 is a
// problem, since -1 means no packet ends on the page. So is a page of a serial after its
// end-of-stream page.
std::string invalid_pages(const std::string& path) {
  std::map<int, bool> ended;
  for (const auto& p : read_pages(path)) {
    const std::string stream = " in stream " + std::to_string(p.serial);
    if (p.granule < -1) return "negative granule " + std::to_string(p.granule) + stream;
    if (ended[p.serial]) return "page " + std::to_string(p.pageno) + " after the end" + stream;
    ended[p.serial] = p.eos;
  }
  return "";
}

// Only the last page of each serial matters, and it must carry end-of-stream. A file without pages
// gives false.
bool streams_closed(const std::string& path) {
  std::map<int, bool> ended;
  for (const auto& p : read_pages(path)) ended[p.serial] = p.eos;
  if (ended.empty()) return false;
  for (const auto& [serial, eos] : ended)
    if (!eos) return false;
  return true;
}

// Walks the raw pages itself instead of going through libogg's sync, so bytes can be changed in
// place. A header is 27 bytes plus a segment table whose entry count is at byte 26, and the body
// length is the sum of those entries.
bool patch_packet_start(const std::string& path, int serial, int nth, const std::string& bytes) {
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    file = all.str();
  }
  auto* data = reinterpret_cast<unsigned char*>(file.data());
  size_t pos = 0;
  while (pos + 27 <= file.size() && file.compare(pos, 4, "OggS") == 0) {
    ogg_page page{};
    page.header = data + pos;
    page.header_len = 27 + data[pos + 26];
    page.body = data + pos + page.header_len;
    page.body_len = 0;
    for (long i = 0; i < data[pos + 26]; ++i) page.body_len += data[pos + 27 + i];
    if (pos + static_cast<size_t>(page.header_len + page.body_len) > file.size()) return false;
    // The page must start a packet (not continued) and finish at least two packets. Because of the
    // short-circuit, `nth` counts down only on pages that pass every other test, so nth 0 patches
    // the first such page.
    if (ogg_page_serialno(&page) == serial && !ogg_page_continued(&page) && ogg_page_packets(&page) >= 2 &&
        static_cast<size_t>(page.body_len) > bytes.size() && nth-- == 0) {
      std::copy(bytes.begin(), bytes.end(), page.body);
      // After the overwrite the CRC is recomputed, so readers still accept the page. A truncated
      // page, or no matching page, returns false and leaves the file untouched.
      ogg_page_checksum_set(&page);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
      return true;
    }
    pos += static_cast<size_t>(page.header_len + page.body_len);
  }
  return false;
}

// Rewrites the four serial bytes (offset 14, little-endian) of every page of serial `from` and
// resets each checksum. The file is written back even when no page matched. The return value is
// the number of changed pages.
int set_serial(const std::string& path, int from, uint32_t to) {
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    file = all.str();
  }
  auto* data = reinterpret_cast<unsigned char*>(file.data());
  int changed = 0;
  size_t pos = 0;
  while (pos + 27 <= file.size() && file.compare(pos, 4, "OggS") == 0) {
    ogg_page page{};
    page.header = data + pos;
    page.header_len = 27 + data[pos + 26];
    page.body = data + pos + page.header_len;
    page.body_len = 0;
    for (long i = 0; i < data[pos + 26]; ++i) page.body_len += data[pos + 27 + i];
    if (pos + static_cast<size_t>(page.header_len + page.body_len) > file.size()) break;
    if (ogg_page_serialno(&page) == from) {
      for (int i = 0; i < 4; ++i) data[pos + 14 + i] = static_cast<unsigned char>(to >> (8 * i));
      ogg_page_checksum_set(&page);
      ++changed;
    }
    pos += static_cast<size_t>(page.header_len + page.body_len);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
  return changed;
}

// Keeps one libogg stream state per serial and records serials in the order of their first pages.
// Holes reported by packetout are skipped. The granules list follows libogg, so only the last
// packet finished on a page carries the page's granule and the others have -1.
stream_packets read_packets(const std::string& path) {
  stream_packets result;
  std::map<int, ogg_stream_state> states;
  for_each_page(path, [&](ogg_page& page) {
    const int serial = ogg_page_serialno(&page);
    auto it = states.find(serial);
    if (it == states.end()) {
      it = states.emplace(serial, ogg_stream_state{}).first;
      ogg_stream_init(&it->second, serial);
      result.serial_order.push_back(serial);
    }
    ogg_stream_pagein(&it->second, &page);
    ogg_packet op;
    int r;
    while ((r = ogg_stream_packetout(&it->second, &op)) != 0) {
      if (r < 0) continue;
      result.packets[serial].emplace_back(reinterpret_cast<const char*>(op.packet), static_cast<size_t>(op.bytes));
      result.granules[serial].push_back(op.granulepos);
    }
  });
  for (auto& [serial, state] : states) ogg_stream_clear(&state);
  return result;
}

// With p=0, lines carry no section name; with nk=0, each field stays key=value. So each output
// line is one stream. nb_read_packets of "N/A" becomes -1. `ok` must not be null, while `errors`
// may be.
std::vector<probe_stream> ffprobe_streams(const std::string& path, bool* ok, std::string* errors) {
  const auto r = testsupport::runProcess(
      FFPROBE_PATH, {"-v", "error", "-count_packets", "-show_entries",
                     "stream=codec_type,codec_name,nb_read_packets,duration", "-of", "compact=p=0:nk=0", path});
  if (errors) *errors = r.err;
  *ok = r.exitCode == 0;
  std::vector<probe_stream> streams;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    probe_stream s;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '|')) {
      const auto eq = field.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
      if (key == "codec_type") s.codec_type = value;
      else if (key == "codec_name") s.codec_name = value;
      else if (key == "nb_read_packets") s.packets = value.empty() || value == "N/A" ? -1 : std::stol(value);
      else if (key == "duration") s.duration = value;
    }
    streams.push_back(s);
  }
  return streams;
}

// In csv output, a line with a comma is a packet: its stream index, then "pts,duration" kept as
// one string. The format duration line has no comma and ends up in `duration`.
probe_packets ffprobe_packets(const std::string& path) {
  const auto r = testsupport::runProcess(FFPROBE_PATH, {"-v", "error", "-show_entries", "packet=stream_index,pts,duration",
                                                        "-show_entries", "format=duration", "-of", "csv=p=0", path});
  probe_packets result;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto comma = line.find(',');
    if (comma == std::string::npos) {
      result.duration = line;
      continue;
    }
    result.packets[std::stoi(line.substr(0, comma))].push_back(line.substr(comma + 1));
  }
  return result;
}

ogmfixture::summary make_fixture(const std::string& path, const std::vector<std::string>& specs,
                                 const std::string& title, const std::vector<ogmfixture::corruption>& corrupt) {
  ogmfixture::description d;
  for (const auto& s : specs) d.streams.push_back(ogmfixture::parse_stream_spec(s));
  d.title = title;
  // Default chapters are added only for a titled fixture: "Start" at 0 s and "Middle" at 4 s.
  if (!title.empty()) d.chapters = {{"00:00:00.000", "Start"}, {"00:00:04.000", "Middle"}};
  d.corrupt = corrupt;
  return ogmfixture::write_file(d, path);
}

// For a Vorbis identification packet, the rate is the 32-bit value at byte 12. For an OGM header,
// the two 64-bit fields at bytes 17 and 25 give granules per second as spu × 10^7 / time_unit:
// time_unit 417083 with spu 1 gives about 23.976.
time_base time_base_of(const std::string& p) {
  auto le = [&](size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[at + i]);
    return v;
  };
  time_base tb;
  if (p.size() >= 16 && p.compare(1, 6, "vorbis") == 0) {
    tb.granules_per_second = static_cast<double>(le(12, 4));
    return tb;
  }
  if (p.size() >= 57) {
    const double time_unit = static_cast<double>(static_cast<int64_t>(le(17, 8)));
    const double spu = static_cast<double>(static_cast<int64_t>(le(25, 8)));
    tb.granules_per_second = time_unit > 0 ? spu * 10000000.0 / time_unit : 0;
    tb.text = p.compare(1, 4, "text") == 0;
    // Video and text streams get g0 0 and every other kind 1. A packet too short for either layout
    // keeps the default time base.
    tb.g0 = (p.compare(1, 5, "video") == 0 || tb.text) ? 0 : 1;
  }
  return tb;
}

}  // namespace ogmtest
