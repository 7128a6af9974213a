// Abstract reader: identifies the streams of an Ogg input and releases their re-paginated pages in time order.
#include "Reader.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "InputFile.h"
#include "SerialGenerator.h"
#include "prog_event.h"
#include "report.h"

// Gives this file the module name that this_module() returns in the reports below.
OGM_DEFINE_MODULE()

namespace {
// A first packet whose bytes from offset 1 match these 35 characters marks a stream in the old
// header layout. identify_streams leaves such a stream out instead of reading it.
const char kDshowMagic[] = "Direct Show Samples embedded in Ogg";  // 35 characters
}

// The sync state is set up first, before any check that can mark the reader failed. The input is
// opened with input_buffer_size, and the merger variant is passed on as the InputFile flag.
// Streams are not identified here.
Reader::Reader(const char* file_name, SerialGenerator* generator, int page_buffer_size, double time_offset_ms,
               ogm_variant variant)
    : time_offset_ms_(time_offset_ms), generator_(generator), variant_(variant) {
  static const char* const op = "Reader::Reader";
  ogg_sync_init(&sync_);
  if (!file_name) {
    state_ = failed;
    OGM_FATAL(op, "No filename specified\n");
  }
  file_name_ = file_name;
  try {
    // A prog_event raised while opening the input marks the reader failed and is rethrown
    // unchanged. An allocation failure becomes a fatal report instead.
    input_ = std::make_unique<InputFile>(file_name, input_buffer_size, variant == ogm_variant::merger);
  } catch (const std::bad_alloc&) {
    state_ = failed;
    OGM_FATAL(op, "Could not create a new InputStream\n");
  } catch (const prog_event&) {
    state_ = failed;
    throw;
  }
  // Kept so that progress() can divide by it without asking the input again; switch_input
  // refreshes it.
  input_size_ = input_->size();
  // Example: a size of 0 only warns and leaves the buffer empty, and -5 resizes it to 0 bytes. A
  // size of 65536 gives a 65536-byte buffer, whose size later becomes the buffersize of the
  // made-up Vorbis and Theora headers.
  if (page_buffer_size == 0) {
    prog_event(this_module(), op, __LINE__, "Try to realloc 0 bytes for the buffer", prog_event::warning).print(true);
  } else {
    try {
      page_buffer_.resize(static_cast<size_t>(page_buffer_size > 0 ? page_buffer_size : 0));
    } catch (const std::bad_alloc&) {
      state_ = failed;
      OGM_FATAL(op, "Could not realloc %d bytes for the buffer\n", page_buffer_size);
    }
  }
}

// The input goes first, then the nodes together with their packetizers and stream records, and the
// libogg sync state last.
Reader::~Reader() {
  input_.reset();
  nodes_.clear();
  ogg_sync_clear(&sync_);
}

// Called at the start of nearly every step. Once state_ is failed, any further call reports the
// earlier failure and aborts instead of working on a half-built reader. The abort names line + 1,
// so the two reports point at different lines.
void Reader::check_failed(const char* operation, int line) {
  if (state_ != failed) return;
  report_error(operation, this_module(), line,
               "Fatal error has previously occured with the Reader handling file %s, cannot proceed\n",
               file_name_.c_str());
  raise_abort(operation, this_module(), line + 1);
}

// Prints nothing itself: the caller has already reported the problem.
void Reader::fail(const char* operation, int line) {
  state_ = failed;
  raise_abort(operation, module(), line);
}

// The report goes through module(), so a derived reader's name appears in it. The abort is raised
// for line + 1.
void Reader::fatal(const char* operation, int line, const char* format, ...) {
  state_ = failed;
  va_list args;
  va_start(args, format);
  vreport_error(operation, module(), line, format, args);
  va_end(args);
  raise_abort(operation, module(), line + 1);
}

// Example: position 2 MiB in an 8 MiB input gives 25.0. A missing input, or a size of 0 or less,
// gives 0 instead of dividing by it.
double Reader::progress() {
  if (!input_ || input_size_ <= 0) return 0.0;
  return static_cast<double>(input_->tell()) * 100.0 / static_cast<double>(input_size_);
}

// nodes_ owns each node and keeps first-page order, while by_serial_ holds a non-owning pointer
// for lookups by serial. With a duplicate serial, the packetizer and record passed in are not
// stored: they are destroyed on return.
packetizer_mesh* Reader::add_packetizer(uint32_t serial, std::unique_ptr<Packetizer> packetizer,
                                        std::unique_ptr<stream_record> stream, bool text) {
  static const char* const op = "Reader::add_packetizer";
  check_failed(op, __LINE__);
  if (packetizer_mesh* existing = find(serial)) {
    OGM_WARNING(op, "There is already a Packetizer handling stream %u in file %s\n", serial, file_name_.c_str());
    return existing;
  }
  try {
    auto node = std::make_unique<packetizer_mesh>();
    node->serial = serial;
    node->stream = std::move(stream);
    node->packetizer = std::move(packetizer);
    node->text = text;
    nodes_.push_back(std::move(node));
    // The pointer refers to the heap object owned by the unique_ptr, not to the vector slot, so
    // growth of nodes_ leaves it valid.
    by_serial_[serial] = nodes_.back().get();
  } catch (const std::bad_alloc&) {
    state_ = failed;
    OGM_RAISE(op, nodes_.empty() ? "Cold not create a new packetizer_mesh" : "Could not create a new packetizer_mesh");
  }
  return nodes_.back().get();
}

packetizer_mesh* Reader::find(uint32_t serial) {
  const auto it = by_serial_.find(serial);
  return it == by_serial_.end() ? nullptr : it->second;
}

// True when at least one packetizer has a pending page and no running non-text packetizer is still
// without one. Such a stream could still produce a page earlier than those pending, so more input
// must be read first. Text streams do not hold the others back. With no nodes the result is false.
bool Reader::ready() {
  check_failed("Reader::ready", __LINE__);
  bool any = false;
  for (const auto& node : nodes_) {
    if (node->packetizer->has_pending())
      any = true;
    else if (node->packetizer->is_running() && !node->text)
      return false;
  }
  return any;
}

// read() returning 0 or less means the input is over: every stream gets its end packet, and the
// state leaves running, which ends the loop.
void Reader::prepare_mpages() {
  check_failed("Reader::prepare_mpages", __LINE__);
  while (state_ == running && !ready()) {
    if (read() <= 0) {
      if (state_ == running) state_ = ended;
      produce_eos_packets(true);
    }
  }
}

// A page is a first page while its packetizer still has its beginning-of-stream page pending.
// get_first_pages hands these out one at a time in node order, so first pages leave in
// identification order.
bool Reader::has_first_pages() {
  check_failed("Reader::has_first_pages", __LINE__);
  for (const auto& node : nodes_)
    if (node->packetizer->bos_pending() && node->packetizer->has_pending()) return true;
  return false;
}

std::unique_ptr<muxer_page> Reader::get_first_pages() {
  check_failed("Reader::get_first_pages", __LINE__);
  for (const auto& node : nodes_)
    if (node->packetizer->bos_pending() && node->packetizer->has_pending()) return node->packetizer->get_mpage();
  return nullptr;
}

// Unlike ready(), a single pending page anywhere is enough.
bool Reader::any_pending() {
  check_failed("Reader::any_pending", __LINE__);
  for (const auto& node : nodes_)
    if (node->packetizer->has_pending()) return true;
  return false;
}

// Strict less-than keeps the earlier node on equal times, unless the later one starts a header
// packet and the earlier does not. Example: A is pending at 40 ms with data and B at 40 ms with a
// header, so B wins. With A at 40 ms and B at 80 ms, A wins.
std::unique_ptr<muxer_page> Reader::get_first_mpage() {
  static const char* const op = "Reader::get_first_mpage";
  check_failed(op, __LINE__);
  Packetizer* best = nullptr;
  for (const auto& node : nodes_) {
    Packetizer* p = node->packetizer.get();
    if (!p->has_pending()) continue;
    // At equal times a page that starts a header packet goes first: every stream's headers must
    // precede the data pages of all streams, and data pages of time 0 tie with them.
    if (!best || p->first_time() < best->first_time() ||
        (p->first_time() == best->first_time() && p->first_is_header() && !best->first_is_header()))
      best = p;
  }
  if (!best) {
    OGM_WARNING(op, "No pending muxer_page available for file %s\n", file_name_.c_str());
    return nullptr;
  }
  return best->get_mpage();
}

// Takes the first node in list order that has a pending page, whatever its time.
std::unique_ptr<muxer_page> Reader::get_mpage() {
  check_failed("Reader::get_mpage", __LINE__);
  for (const auto& node : nodes_)
    if (node->packetizer->has_pending()) return node->packetizer->get_mpage();
  return nullptr;
}

// eos_produced_ makes this happen once per input: further calls do nothing until switch_input
// clears the flag. Ended and failed packetizers are skipped. Without report, the reader's state is
// left as it was.
void Reader::produce_eos_packets(bool report) {
  check_failed("Reader::produce_eos_packets", __LINE__);
  if (eos_produced_) return;
  eos_produced_ = true;
  for (const auto& node : nodes_) {
    Packetizer* p = node->packetizer.get();
    if (!p->is_ended() && !p->is_failed()) p->produce_eos_packet(report);
  }
  if (report) state_ = ended;
}

// The move assignment destroys the old input. A null input gives an empty name and size 0, so
// progress() then returns 0. A failed reader stays failed: only ended goes back to running.
void Reader::switch_input(std::unique_ptr<InputStream> input) {
  input_ = std::move(input);
  file_name_ = input_ ? input_->name() : std::string();
  input_size_ = input_ ? input_->size() : 0;
  if (state_ == ended) state_ = running;
  eos_produced_ = false;
  // Drops the bytes of the old input still buffered in the sync state.
  ogg_sync_reset(&sync_);
}

// Seeks back to 0 whether or not the read succeeded, so identification can start at the beginning.
// An input shorter than 4 bytes gives false with a warning.
bool Reader::probe() {
  static const char* const op = "Reader::probe";
  if (!input_ || input_->seek(0, 0) != 0) {
    OGM_WARNING(op, "Could not seek to the beginning of the file\n");
    return false;
  }
  char magic[4];
  const bool got = input_->read(magic, 4) == 4;
  input_->seek(0, 0);
  if (!got) {
    OGM_WARNING(op, "Could not retrieve the 4 first bytes of the file\n");
    return false;
  }
  return std::memcmp(magic, "OggS", 4) == 0;
}

// ogg_sync_pageseek returns a positive value with a whole page, a negative count of bytes skipped
// while resynchronising, and 0 when it needs more data. Skips are warned about and the search goes
// on. On 0, another 4096 bytes go into the sync buffer. A missing input, or a read of 0 or less,
// returns false even if a partial page is still buffered.
bool Reader::next_page(ogg_page* page) {
  const std::string op = std::string(module()) + "::read";
  for (;;) {
    const long seek = ogg_sync_pageseek(&sync_, page);
    if (seek > 0) return true;
    if (seek < 0) {
      report_warning(op.c_str(), module(), __LINE__, "ogg_sync_pageseek failed, %d bytes skipped in file %s\n",
                     static_cast<int>(-seek), file_name_.c_str());
      continue;
    }
    char* region = ogg_sync_buffer(&sync_, 4096);
    if (!region) raise_event(op.c_str(), module(), __LINE__, "ogg_sync_buffer failed");
    const int64_t got = input_ ? input_->read(region, 4096) : 0;
    if (got <= 0) return false;
    ogg_sync_wrote(&sync_, static_cast<long>(got));
  }
}

// Clearing the set lets each stream of the new input be warned about once again.
void Reader::set_last_pages(std::map<uint32_t, int64_t> last_pages) {
  last_pages_ = std::move(last_pages);
  stray_eos_reported_.clear();
}

// Only pages carrying the end flag are touched. Example: the map has serial 7 at page 120. A page
// of serial 7 numbered 40 with the flag loses it, while page 120 keeps it. Serials not in the map
// keep their flags.
void Reader::drop_stray_eos(ogg_page* page) {
  if (!ogg_page_eos(page)) return;
  const uint32_t serial = page_serial(page);
  const auto last = last_pages_.find(serial);
  const int64_t pageno = ogg_page_pageno(page);
  if (last == last_pages_.end() || pageno >= last->second) return;
  // libogg takes the flag from the header byte; the page's checksum was checked when it was read.
  page->header[5] = static_cast<unsigned char>(page->header[5] & ~0x04);
  // insert().second is true only the first time, so the warning is printed once per stream per
  // input.
  if (stray_eos_reported_.insert(serial).second) {
    const std::string op = std::string(module()) + "::read";
    report_warning(op.c_str(), module(), __LINE__,
                   "Page %lld of stream %u in file %s says the stream ends, but its pages go on to page %lld: "
                   "the stream is read on\n",
                   static_cast<long long>(pageno), serial, file_name_.c_str(), static_cast<long long>(last->second));
  }
}

// Used both for the page that ends identification and for every later page. Every page goes
// through drop_stray_eos before libogg takes it in.
void Reader::pagein_and_prepare(packetizer_mesh* node, ogg_page* page, const char* operation) {
  drop_stray_eos(page);
  if (ogg_stream_pagein(&node->stream->input, page) != 0) {
    fatal(operation, __LINE__, "ogg_stream_pagein failed for stream %u of file %s\n", node->serial,
                 file_name_.c_str());
  }
  ogg_packet packet;
  for (;;) {
    // ogg_stream_packetout gives 1 with a packet and 0 when the page's complete packets are used
    // up; a packet continued on the next page stays buffered. A negative value means a gap.
    const int got = ogg_stream_packetout(&node->stream->input, &packet);
    if (got == 0) break;
    if (got < 0) continue;  // a hole in the stream: the next packet follows
    // An empty packet inside a stream carries nothing and readers refuse it: it is not copied. One
    // that ends its stream goes on as the stream's end marker (the packetizer never paginates it).
    if (packet.bytes == 0 && !packet.e_o_s) continue;
    prepare_packet(node, &packet);
  }
}

// The announced duration is read before stamp_packet may change the packet, so the warning shows
// the value the packet carried. stream_record::stamp_packet returning true means the announced
// duration was not believed.
void Reader::stamp_packet(packetizer_mesh* node, ogg_packet* packet) {
  const int64_t announced = ogm_packet_duration(*packet);
  if (!node->stream->stamp_packet(packet)) return;
  const std::string op = std::string(module()) + "::prepare_packet";
  report_warning(op.c_str(), module(), __LINE__,
                 "Packet %lld of stream %u in file %s announces %lld granules, more than %d seconds: counted as 1\n",
                 static_cast<long long>(packet->packetno), node->serial, file_name_.c_str(),
                 static_cast<long long>(announced), static_cast<int>(ogm_max_packet_seconds));
}

// The per-page step behind read(). An error-level prog_event from syncing marks the reader failed
// and is rethrown. A lesser one is printed, and the streams are ended as if the input were over.
int Reader::dispatch_next_page() {
  const std::string op = std::string(module()) + "::read";
  check_failed(op.c_str(), __LINE__);
  ogg_page page;
  try {
    if (!next_page(&page)) return 0;
  } catch (const prog_event& e) {
    if (e.level >= prog_event::error) {
      state_ = failed;
      throw;
    }
    e.print(true);
    report_warning(op.c_str(), module(), __LINE__,
                   "Could not sync to the next Page (file %s may be invalid/corrupted), will force EOS state\n",
                   file_name_.c_str());
    produce_eos_packets(true);
    return 0;
  }
  // A page of an unknown serial still returns 1, because a page was consumed. Its warning is left
  // out for serials dropped on purpose at identification.
  const uint32_t serial = page_serial(&page);
  packetizer_mesh* node = find(serial);
  if (!node) {
    if (!ignored_serials_.count(serial))
      report_warning(op.c_str(), module(), __LINE__, "Could not retrieve the Packetizer_mesh handling stream %u in file %s\n",
                     serial, file_name_.c_str());
    return 1;
  }
  pagein_and_prepare(node, &page, op.c_str());
  return 1;
}

// Walks pages from position 0. Each first page of a new serial creates a stream record and a
// packetizer. The walk stops at the first page of a serial already known, which is fed on through
// pagein_and_prepare so it is not lost, or at the end of the input with a warning. Ignored serials
// are skipped entirely.
void Reader::identify_streams() {
  const std::string op_text = std::string(module()) + "::init_streams";
  const char* op = op_text.c_str();
  const char* mod = module();
  const char* file = file_name_.c_str();
  check_failed(op, __LINE__);
  if (!input_ || input_->seek(0, 0) != 0) {
    fatal(op, __LINE__, "Could not seek to the beginning of file %s\n", file);
  }
  // Clears anything buffered by an earlier read, so the first page really comes from position 0.
  ogg_sync_reset(&sync_);
  for (;;) {
    ogg_page page;
    if (!next_page(&page)) {
      report_warning(op, mod, __LINE__, "Seems EOF reached while parsing headers of file %s\n", file);
      return;
    }
    const uint32_t serial = page_serial(&page);
    if (ignored_serials_.count(serial)) continue;
    if (packetizer_mesh* node = find(serial)) {
      // A second page of a known stream: every stream has shown its first page.
      pagein_and_prepare(node, &page, op);
      return;
    }
    std::unique_ptr<stream_record> record;
    try {
      record = std::make_unique<stream_record>(serial, kind_unknown);
    } catch (const std::bad_alloc&) {
      fatal(op, __LINE__, "Could not create a new ogg_stream_state\n");
    }
    if (!record->init_ok) {
      fatal(op, __LINE__, "ogg_stream_init failed for stream %u in file %s\n", serial, file);
    }
    // The first page is checked against last_pages_ just like every later page.
    drop_stray_eos(&page);
    if (ogg_stream_pagein(&record->input, &page) != 0) {
      fatal(op, __LINE__, "ogg_stream_pagein failed for stream %u of file %s\n", serial, file);
    }
    ogg_packet first{};
    const bool has_packet = ogg_stream_packetout(&record->input, &first) == 1;
    bool text = false;
    // A type byte followed by the six letters "vorbis", compared without regard to case.
    if (has_packet && first.bytes >= 7 && strncasecmp(reinterpret_cast<const char*>(first.packet) + 1, "vorbis", 6) == 0) {
      // A packet that names vorbis but that libvorbis rejects is fatal; it is not tried as another
      // kind.
      if (vorbis_synthesis_headerin(&record->vi, &record->vc, &first) < 0) {
        fatal(op, __LINE__, "Vorbis track indicated but no header found for stream %u in file %s\n", serial,
                     file);
      }
      record->vorbis_headers = 1;
      record->set_kind(kind_vorbis);
      const vorbis_info& vi = record->vi;
      // Guards the divisions below against a rate of 0 or less. Example: 44100 Hz, 128000 b/s
      // nominal, 2 channels gives bits_per_sample 2, a second set_audio value of 256000 / 352800 =
      // 0 and a third of 16000.
      const long rate = vi.rate > 0 ? vi.rate : 1;
      stream_header& h = record->header;
      h.size = 56;
      // Following the time-base rule given for Theora below, 10000000 units with samples_per_unit
      // set to the rate makes one granule last 1 / rate seconds, which is one sample.
      h.time_unit = 10000000;
      h.samples_per_unit = vi.rate;
      h.default_len = 1;
      h.buffersize = static_cast<int32_t>(page_buffer_.size());
      h.bits_per_sample = static_cast<int16_t>(vi.bitrate_nominal / rate);
      h.set_audio(static_cast<int16_t>(vi.channels),
                  static_cast<int16_t>((static_cast<int64_t>(vi.bitrate_nominal) * vi.channels) / (rate * 8)),
                  static_cast<int32_t>(vi.bitrate_nominal / 8));
      record->rate = static_cast<double>(vi.rate);
      report_status(mod, "new Packetizer created (handling Vorbis stream %u in file %s)\n", serial, file);
    } else if (theora_params t; has_packet && theora_from_packet(first, &t)) {
      record->set_kind(kind_theora);
      record->theora = t;
      // A made-up stream header gives the packetizer its time base: one frame lasts
      // denominator / numerator seconds.
      stream_header& h = record->header;
      h.size = 56;
      // Example: 25/1 fps gives time_unit 10000000 and samples_per_unit 25, so one frame lasts 40
      // ms, and a rate of 25.0.
      h.time_unit = 10000000 * t.fps_denominator;
      h.samples_per_unit = t.fps_numerator;
      h.default_len = 1;
      h.buffersize = static_cast<int32_t>(page_buffer_.size());
      h.set_video(t.width, t.height);
      record->rate = static_cast<double>(t.fps_numerator) / static_cast<double>(t.fps_denominator);
      report_status(mod, "new Packetizer created (handling Theora stream %u in file %s)\n", serial, file);
    } else if (has_packet && first.bytes >= 142 && std::memcmp(first.packet + 1, kDshowMagic, 35) == 0) {
      report_warning(op, mod, __LINE__, "Ogg/Ogm file %s contains old file struture, dropped\n", file);
      ignored_serials_.insert(serial);
      continue;
    } else {
      // Any other stream must open with a packet that parses as a stream header.
      if (!has_packet || !stream_header::from_packet(first, &record->header)) {
        fatal(op, __LINE__,
                     "Invalid Ogg/Ogm stream %u in file %s (not beginning with a valid header)\n", serial, file);
      }
      // Both time-base values divide: a zero in either leaves the stream without a time line, and a
      // negative one runs it backwards.
      if (record->header.time_unit <= 0 || record->header.samples_per_unit <= 0) {
        fatal(op, __LINE__, "Stream %u does not have a valid header information\n", serial);
      }
      // The kind read from the header decides the text flag, and text streams do not hold back
      // ready().
      record->rate = record->header.rate();
      record->set_kind(record->header.kind());
      switch (record->kind) {
        case kind_audio:
          report_status(mod, "new Packetizer created (handling Audio stream %u in file %s)\n", serial, file);
          break;
        case kind_video:
          report_status(mod, "new Packetizer created (handling Video stream %u in file %s)\n", serial, file);
          break;
        case kind_text:
          text = true;
          report_status(mod, "new Packetizer created (handling Text stream %u in file %s)\n", serial, file);
          break;
        default:
          report_status(mod, "new Packetizer created (handling Unknown stream %u in file %s)\n", serial, file);
          break;
      }
    }
    std::unique_ptr<Packetizer> packetizer;
    // A prog_event from the packetizer's constructor marks the reader failed and is rethrown
    // unchanged.
    try {
      packetizer = std::make_unique<Packetizer>(serial, generator_, record->header, time_offset_ms_, text,
                                                record->start_granule, variant_);
    } catch (const std::bad_alloc&) {
      fatal(op, __LINE__, "Could not create a new Packetizer\n");
    } catch (const prog_event&) {
      state_ = failed;
      throw;
    }
    packetizer->set_vorbis(record->kind == kind_vorbis);
    if (record->kind == kind_theora) packetizer->set_theora(record->theora);
    // find() returned nothing for this serial above, so a new node is always created, taking
    // ownership of the record and the packetizer.
    packetizer_mesh* node = add_packetizer(serial, std::move(packetizer), std::move(record), text);
    // The packet already taken out for identification goes first, then the rest of the first
    // page's packets; gaps (negative results) are skipped.
    prepare_packet(node, &first);
    ogg_packet more;
    for (;;) {
      const int got = ogg_stream_packetout(&node->stream->input, &more);
      if (got == 0) break;
      if (got > 0) prepare_packet(node, &more);
    }
  }
}
