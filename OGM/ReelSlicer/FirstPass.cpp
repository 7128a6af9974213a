// First pass of the cutter: counts every stream's page bytes and indexes the video stream frame by frame.
#include "FirstPass.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "prog_event.h"
#include "report.h"
#include "slicer_text.h"

namespace {
// Every report from this file names the module returned by slicer::main_module().
const char* mod() { return slicer::main_module(); }

// A stream's kind told by its first packet, in words.
std::string kind_of(const ogg_packet& first) {
  const unsigned char* p = first.packet;
  // The tests run in order and the first match decides; a packet that is null or empty is
  // "unknown" before any byte is read.
  if (!p || first.bytes <= 0) return "unknown";
  if (first.bytes >= 7 && p[0] == 1 && std::memcmp(p + 1, "vorbis", 6) == 0) return "Vorbis audio";
  if (first.bytes >= 7 && p[0] == 0x80 && std::memcmp(p + 1, "theora", 6) == 0) return "Theora video";
  if (first.bytes >= 7 && std::memcmp(p, "OpusHead", std::min<long>(8, first.bytes)) == 0) return "Opus audio";
  if (first.bytes >= 5 && std::memcmp(p + 1, "FLAC", 4) == 0) return "FLAC audio";
  // The Ogg Media test runs only after the four codec tests fail, and matches the type word that
  // starts at byte 1 of a packet longer than 56 bytes.
  if ((p[0] & 7) == 1 && first.bytes > 56) {
    for (const char* type : {"video", "audio", "text"})
      if (std::strncmp(reinterpret_cast<const char*>(p) + 1, type, std::strlen(type)) == 0)
        return std::string("Ogg Media ") + type;
  }
  return "unknown";
}
}  // namespace

// state_ok is set only after ogg_stream_init succeeds, so a track dropped before that point never
// has ogg_stream_clear called on it.
ogm_track::~ogm_track() {
  if (state_ok) ogg_stream_clear(&state);
}

// Linear search in order of first pages; it returns nullptr for a serial whose header page was
// never seen, and for every serial once run() has cleared the tracks.
ogm_track* FirstPass::find_track(uint32_t serial) {
  for (auto& t : tracks_)
    if (t->serial == serial) return t.get();
  return nullptr;
}

int64_t FirstPass::all_bytes() const { return bytes_; }

// Kinds are joined with ", ", so {"Vorbis audio", "Ogg Media text"} gives "Vorbis audio, Ogg Media
// text".
std::string FirstPass::stream_kinds() const {
  std::string text;
  for (const auto& k : kinds_) text += (text.empty() ? "" : ", ") + k;
  return text.empty() ? "none" : text;
}

void FirstPass::run(InputStream& input, int64_t progress_step) {
  static const char* const op = "get_next_page";
  std::fputs("Processing input file ...\n", report_console().out);
  std::fflush(report_console().out);
  total_frames_ = 0;
  end_time_ = 0.0;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  // The guard clears the sync state both when run returns and when an abort unwinds out of the
  // loop.
  struct sync_guard {
    ogg_sync_state* s;
    ~sync_guard() { ogg_sync_clear(s); }
  } guard{&sync};
  const int64_t size = input.size();
  int64_t pages = 0;
  ogg_page page;
  for (;;) {
    // Returns a negative count of skipped bytes, 0 when more input is needed, or a positive length
    // when a whole page is ready.
    const long seek = ogg_sync_pageseek(&sync, &page);
    if (seek < 0) {
      report_warning(op, mod(), __LINE__, "ogg_sync_pageseek failed, %d bytes skipped\n", static_cast<int>(-seek));
      continue;
    }
    if (seek == 0) {
      char* region = ogg_sync_buffer(&sync, 32768);
      if (!region) raise_event(op, mod(), __LINE__, "ogg_sync_buffer failed");
      const int64_t got = input.read(region, 32768);
      // End of input or a failed read ends the pass; bytes still in the sync buffer that never
      // formed a whole page are not counted anywhere.
      if (got <= 0) break;
      ogg_sync_wrote(&sync, static_cast<long>(got));
      continue;
    }
    // Recorded before the page is processed, for every page including those of unknown streams,
    // and overwritten each time, so the map keeps each serial's last page number.
    last_pages_[page_serial(&page)] = ogg_page_pageno(&page);
    if (ogg_page_bos(&page))
      process_header_page(&page);
    else
      process_page(&page);
    // With progress_step 10, a progress line follows pages 10, 20, 30 and so on; an input of
    // unknown size (0) prints none.
    if (++pages % progress_step == 0 && size > 0)
      report_progress(static_cast<double>(input.tell()) * 100.0 / static_cast<double>(size));
  }
  // Destroying the tracks frees their stream states; frames, totals, kinds and last pages stay
  // available to the caller.
  tracks_.clear();
}

void FirstPass::process_header_page(ogg_page* page) {
  static const char* const op = "process_header_page";
  const uint32_t serial = page_serial(page);
  // nothrow new yields null instead of throwing, so the failure can be reported before aborting.
  std::unique_ptr<ogm_track> track(new (std::nothrow) ogm_track);
  if (!track) {
    report_error(op, mod(), __LINE__, "Could not create a new ogm_track\n");
    raise_abort(op, mod(), __LINE__);
  }
  track->serial = serial;
  if (ogg_stream_init(&track->state, libogg_serial(serial)) != 0) {
    report_warning("initialize_stream", mod(), __LINE__, "ogg_stream_init failed for stream %u\n", serial);
    report_error(op, mod(), __LINE__, "Could not initialize the stream %u\n", serial);
    raise_abort(op, mod(), __LINE__);
  }
  track->state_ok = true;
  // The reference points at the track object, not at the vector slot, so it stays valid after
  // push_back moves the unique_ptr in.
  ogm_track& t = *track;
  tracks_.push_back(std::move(track));
  t.header_bytes += page->header_len;
  t.body_bytes += page->body_len;
  bytes_ += page->header_len + page->body_len;
  if (ogg_stream_pagein(&t.state, page) != 0) {
    report_error(op, mod(), __LINE__, "ogg_stream_pagein failed for page %d of stream %u\n",
                 static_cast<int>(ogg_page_pageno(page)), serial);
    raise_abort(op, mod(), __LINE__);
  }
  ogg_packet first;
  // A header page without a complete first packet still gets a kind, so kinds_ keeps one entry per
  // stream; such a stream can never be the video stream.
  if (ogg_stream_packetout(&t.state, &first) != 1) {
    kinds_.push_back("unknown");
    return;
  }
  kinds_.push_back(kind_of(first));
  theora_params theora;
  // A Theora stream is recognised first; the Ogg Media video test below runs only when this one
  // fails.
  if (theora_from_packet(first, &theora)) {
    if (has_video_) {
      report_error(op, mod(), __LINE__, "Sorry but the program found at least 2 video streams!\nThere can be only one!\n");
      raise_abort(op, mod(), __LINE__);
    }
    video_serial_ = serial;
    has_video_ = true;
    theora_ = true;
    // The rate is numerator over denominator, e.g. 30000/1001 gives about 29.97 frames per second.
    fps_ = static_cast<double>(theora.fps_numerator) / static_cast<double>(theora.fps_denominator);
    // Starting the running granule at -1 makes the first frame's time (-1 - 0 + 1) * 1000 / fps =
    // 0 ms.
    t.current_granule = -1;
    t.start_granule = 0;
    // Indexes any further packets already on this first page; Theora header packets among them are
    // skipped by index_packet.
    index_packets(t);
    return;
  }
  stream_header header;
  if ((first.packet[0] & 7) == 1 && first.bytes > 56 && std::strncmp(reinterpret_cast<const char*>(first.packet) + 1, "video", 5) == 0 &&
      stream_header::from_packet(first, &header)) {
    if (has_video_) {
      report_error(op, mod(), __LINE__, "Sorry but the program found at least 2 video streams!\nThere can be only one!\n");
      raise_abort(op, mod(), __LINE__);
    }
    // Every frame time divides by the frame rate: without a positive one there is no time line to cut.
    if (header.time_unit <= 0 || header.samples_per_unit <= 0) {
      report_error(op, mod(), __LINE__, "Stream %u does not have a valid header information\n", serial);
      raise_abort(op, mod(), __LINE__);
    }
    video_header_ = header;
    video_serial_ = serial;
    has_video_ = true;
    // With time_unit 400000 and samples_per_unit 1, the rate is 1 * 10000000 / 400000 = 25 frames
    // per second.
    fps_ = static_cast<double>(header.samples_per_unit) * 10000000.0 / static_cast<double>(header.time_unit);
    t.current_granule = -1;
    t.start_granule = 0;
    index_packets(t);
  }
}

void FirstPass::process_page(ogg_page* page) {
  static const char* const op = "process_page";
  const uint32_t serial = page_serial(page);
  ogm_track* t = find_track(serial);
  if (!t) {
    report_warning(op, mod(), __LINE__,
                   "Could not retrieve ogm_track of stream %u for processing page %d. This could mean this stream had "
                   "no header page.\n",
                   serial, static_cast<int>(ogg_page_pageno(page)));
    return;
  }
  t->header_bytes += page->header_len;
  t->body_bytes += page->body_len;
  bytes_ += page->header_len + page->body_len;
  // Pages of other streams only add to the byte counts; only the video stream's pages are
  // assembled into packets.
  if (!has_video_ || serial != video_serial_) return;
  // Unlike a failure on a header page, a failed data page is reported and skipped, and the pass
  // goes on.
  if (ogg_stream_pagein(&t->state, page) != 0) {
    print_error_prefix(op, mod(), __LINE__);
    std::fprintf(report_console().err, "\nogg_stream_pagein failed for page %d of stream %u\n",
                 static_cast<int>(ogg_page_pageno(page)), serial);
    return;
  }
  index_packets(*t);
}

void FirstPass::index_packets(ogm_track& track) {
  ogg_packet packet;
  for (;;) {
    // A negative result (a gap in the packet sequence) is passed over, and the loop keeps reading;
    // 0 means no complete packet is left.
    const int got = ogg_stream_packetout(&track.state, &packet);
    if (got == 0) break;
    if (got > 0) index_packet(track, packet);
  }
}

void FirstPass::index_packet(ogm_track& track, const ogg_packet& packet) {
  static const char* const op = "index_packet";
  // Theora: headers have bit 7 set; every other packet is one frame (an empty one repeats the one
  // before), a key frame when bit 6 is clear too. Its granule is not a frame count: frames are
  // counted instead.
  if (theora_ && theora_is_header(packet)) return;
  // For Ogg Media, empty packets and packets whose first byte has bit 0 set are not frames and are
  // not indexed.
  if (!theora_ && (packet.bytes <= 0 || (packet.packet[0] & 1))) return;
  bool doubted = false;
  // A Theora packet always counts one frame. A doubted Ogg Media duration is warned about, and the
  // check below then guards the 32-bit count: with total_frames_ at INT32_MAX - 5, a d of 10
  // aborts.
  const int64_t d = theora_ ? 1 : ogm_packet_duration(packet, fps_, &doubted);
  if (doubted) {
    report_warning(op, mod(), __LINE__,
                   "Packet %lld of the video stream announces %lld frames, more than %d seconds: counted as 1\n",
                   static_cast<long long>(packet.packetno), static_cast<long long>(ogm_packet_duration(packet)),
                   static_cast<int>(ogm_max_packet_seconds));
  }
  // Frame numbers are 32-bit: a clip that counts more frames than that cannot be indexed.
  if (d > std::numeric_limits<int32_t>::max() - total_frames_) {
    report_error(op, mod(), __LINE__, "The video stream counts more than %d frames\n",
                 std::numeric_limits<int32_t>::max());
    raise_abort(op, mod(), __LINE__);
  }
  video_frame f;
  f.packet = packet.packetno;
  f.frame = total_frames_;
  f.key = theora_ ? theora_is_keyframe(packet) : (packet.packet[0] & 8) != 0;
  // The time is taken before the granule advances, so it is the frame's start: at 25 fps the first
  // frame is at 0 ms and the next at 40 ms.
  f.time = time_of(track, track.current_granule);
  // Page bytes are added before the page's packets are indexed, so this total includes the whole
  // page that carries the packet.
  f.bytes = all_bytes();
  try {
    frames_.push_back(f);
  } catch (const std::bad_alloc&) {
    raise_event(op, mod(), __LINE__, "Could not create a video_frame structure");
  }
  const int64_t granule = theora_ ? -1 : granule_in_range(packet.granulepos);
  // A granule of -1, which Theora always has here, advances the running granule by d. Any other
  // granule replaces it outright.
  if (granule == -1)
    track.current_granule = granule_add(track.current_granule, d);
  else
    track.current_granule = granule;
  total_frames_ += static_cast<int32_t>(d);
  // After the first frame at 25 fps the running granule is 0, so end_time is (0 - 0 + 1) * 1000 /
  // 25 = 40 ms.
  end_time_ = time_of(track, track.current_granule);
}

// The + 1 turns a granule into the end of its frame; with start_granule 0 and 25 fps, granule 9
// ends at 400 ms.
double FirstPass::time_of(const ogm_track& track, int64_t granule) const {
  // In double precision: the granule can be as large as a page's granule field holds.
  return (static_cast<double>(granule) - static_cast<double>(track.start_granule) + 1.0) * 1000.0 / fps_;
}
