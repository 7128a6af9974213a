// First pass of the merger over one input: its streams, first header packets, comments and end granules.
#include "InputScanner.h"

#include <cstring>
#include <new>

#include "InputFile.h"
#include "prog_event.h"
#include "report.h"

namespace {
// The first pass belongs to the merger's main module and reports under its name.
const char* this_module() { return "ReelWelder"; }

// The first pass reads the head and the tail of each input, not its body: a small buffer serves.
constexpr int64_t kInputBuffer = 1024 * 1024;
constexpr long kReadRequest = 32768;
constexpr int64_t kTailWindow = 256 * 1024;
}  // namespace

InputScanner::InputScanner(name_mesh& input, video_info* video) : input_(input), video_(video) {}

InputScanner::~InputScanner() = default;

InputScanner::ogm_track* InputScanner::find_track(uint32_t serial) {
  for (auto& t : tracks_)
    if (t->serial == serial) return t.get();
  return nullptr;
}

// Pages of the input from its current position to its end, through a fresh sync state; stop()
// ends the reading early. Returns false when stopped. Bytes skipped to find a page are reported
// unless the reading starts in the middle of the file, where the first page is looked for.
template <typename PageFn, typename StopFn>
bool InputScanner::read_pages(InputFile& file, bool report_skips, PageFn on_page, StopFn stop, int64_t* consumed) {
  static const char* const op = "get_next_page";
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  struct sync_guard {
    ogg_sync_state* s;
    ~sync_guard() { ogg_sync_clear(s); }
  } guard{&sync};
  ogg_page page;
  for (;;) {
    const long seek = ogg_sync_pageseek(&sync, &page);
    if (consumed) *consumed += seek < 0 ? -seek : seek;
    if (seek < 0) {
      if (report_skips) OGM_WARNING(op, "ogg_sync_pageseek failed, %d bytes skipped\n", static_cast<int>(-seek));
      continue;
    }
    if (seek == 0) {
      char* region = ogg_sync_buffer(&sync, kReadRequest);
      if (!region) OGM_RAISE(op, "ogg_sync_buffer failed");
      const int64_t got = file.read(region, kReadRequest);
      if (got <= 0) return true;
      ogg_sync_wrote(&sync, static_cast<long>(got));
      continue;
    }
    on_page(&page);
    if (stop()) return false;
  }
}

bool InputScanner::headers_complete() const {
  for (const auto& t : tracks_)
    if (!t->headers_done) return false;
  return data_seen_;
}

bool InputScanner::ends_known() const {
  bool any = false;
  for (const auto& t : tracks_) {
    const serials_mesh& s = *t->stream;
    if (s.is_ogm_video()) return s.last_granule >= 0;
    any = any || s.last_granule >= 0;
  }
  return any || tracks_.empty();
}

void InputScanner::run() {
  std::unique_ptr<InputFile> file;
  try {
    file = std::make_unique<InputFile>(input_.name.c_str(), kInputBuffer, true);
  } catch (const std::bad_alloc&) {
    OGM_FATAL("main", "Could not create a new InputStream\n");
  }
  const int64_t size = file->size();
  // From the start until every stream has given its header packets (the first data page follows
  // all first pages). The reading stops at the end of a page: the tail is read on from there, not
  // from where the input's read-ahead had got to.
  int64_t headers_end = 0;
  const bool stopped = !read_pages(
      *file, true,
      [&](ogg_page* page) {
        if (ogg_page_bos(page) && !find_track(page_serial(page))) {
          process_header_page(page);
        } else {
          data_seen_ = true;
          process_page(page);
        }
        note_page(page);
      },
      [&] { return headers_complete(); }, &headers_end);
  if (stopped) {
    // Where the streams end is told by their last pages: read the tail, widening it until the
    // video stream (else any stream) has shown a granule, up to the rest of the file. A stream's
    // last page is known only when the tail holds a page of it (the tail runs to the file's end).
    for (auto& t : tracks_) t->stream->last_pageno = -1;
    for (int64_t window = kTailWindow;; window *= 2) {
      const int64_t from = size - window > headers_end ? size - window : headers_end;
      if (file->seek(from, 0) != from) OGM_FATAL("get_next_page", "Could not seek in file %s\n", input_.name.c_str());
      read_pages(
          *file, false,
          [&](ogg_page* page) {
            process_page(page);
            note_page(page);
          },
          [] { return false; });
      if (from == headers_end || ends_known()) break;
    }
  }
  if (size > 0) report_progress(100.0);
  check_headers();
}

void InputScanner::note_page(const ogg_page* page) {
  if (ogm_track* track = find_track(page_serial(page))) track->stream->last_pageno = ogg_page_pageno(page);
}

void InputScanner::check_headers() const {
  // Vorbis and Theora packets are decoded with the stream's setup header: a stream whose headers
  // were lost (a damaged page, a file cut short) has nothing a reader can play, and joined it
  // would give the output a stream without sound or pictures.
  for (const auto& t : tracks_) {
    const serials_mesh& s = *t->stream;
    if (!(s.vorbis || s.is_theora()) || s.has_setup) continue;
    OGM_FATAL("main",
              "Stream %u of file %s lacks its %s setup header (the file is damaged or cut short there): it cannot "
              "be joined\n",
              s.serial, input_.name.c_str(), s.vorbis ? "Vorbis" : "Theora");
  }
}

void InputScanner::process_header_page(ogg_page* page) {
  static const char* const op = "process_header_page";
  const uint32_t serial = page_serial(page);
  std::unique_ptr<ogm_track> track;
  try {
    track = std::make_unique<ogm_track>(serial);
    input_.streams.push_back(std::make_unique<serials_mesh>(serial));
  } catch (const std::bad_alloc&) {
    OGM_FATAL(op, "Could not create a new ogm_track\n");
  }
  serials_mesh* stream = input_.streams.back().get();
  if (video_) stream->mapped = serial;
  track->stream = stream;
  if (ogg_stream_init(&track->state, libogg_serial(serial)) != 0)
    OGM_FATAL(op, "Could not initialize the stream %u\n", serial);
  track->init_ok = true;
  if (ogg_stream_pagein(&track->state, page) != 0)
    OGM_FATAL(op, "ogg_stream_pagein failed for page %d of stream %u\n", static_cast<int>(ogg_page_pageno(page)),
              serial);
  tracks_.push_back(std::move(track));
  ogm_track& t = *tracks_.back();

  ogg_packet first;
  if (ogg_stream_packetout(&t.state, &first) != 1) return;
  copy_ogg_packet(&first, &stream->first_packet);
  const unsigned char* p = first.packet;
  if (video_ && first.bytes > 56 && (p[0] & 7) == 1 && std::memcmp(p + 1, "video", 5) == 0) {
    if (video_->serial)
      OGM_FATAL(op, "Sorry but the program found at least 2 video streams!\nThere can be only one!\n");
    video_->serial = serial;
    stream_header::from_packet(first, &video_->header);
    if (video_->header.time_unit != 0)
      video_->frame_rate = static_cast<double>(video_->header.samples_per_unit) * 10000000.0 /
                           static_cast<double>(video_->header.time_unit);
  } else if (first.bytes > 6 && (p[0] & 7) == 1 && std::memcmp(p + 1, "vorbis", 6) == 0) {
    vorbis_comment scratch;
    vorbis_comment_init(&scratch);
    stream->vorbis = vorbis_synthesis_headerin(&stream->vi, &scratch, &first) == 0;
    vorbis_comment_clear(&scratch);
  }
  take_packets(t);
  if (ogg_page_granulepos(page) >= 0) stream->last_granule = ogg_page_granulepos(page);
}

void InputScanner::process_page(ogg_page* page) {
  static const char* const op = "process_page";
  const uint32_t serial = page_serial(page);
  ogm_track* track = find_track(serial);
  if (!track) {
    OGM_WARNING(op,
                "Could not retrieve ogm_track of stream %u for processing page %d. This could mean this stream had no "
                "header page.\n",
                serial, static_cast<int>(ogg_page_pageno(page)));
    return;
  }
  // A page on which no packet ends (granule -1) says nothing about where the stream ends.
  if (ogg_page_granulepos(page) >= 0) track->stream->last_granule = ogg_page_granulepos(page);
  if (track->headers_done) return;
  if (ogg_stream_pagein(&track->state, page) != 0) {
    OGM_ERROR(op, "\nogg_stream_pagein failed for page %d of stream %u\n", static_cast<int>(ogg_page_pageno(page)),
              serial);
    return;
  }
  take_packets(*track);
}

void InputScanner::take_packets(ogm_track& track) {
  ogg_packet packet;
  for (;;) {
    const int got = ogg_stream_packetout(&track.state, &packet);
    if (got == 0) break;
    if (got < 0) continue;
    process_packet(track, &packet);
    if (packet.packetno >= 2) {
      track.headers_done = true;
      break;
    }
  }
}

void InputScanner::process_packet(ogm_track& track, ogg_packet* packet) {
  static const char* const op = "process_packet";
  if (packet->packetno >= 3 || packet->bytes <= 0) return;
  serials_mesh& stream = *track.stream;
  if ((packet->packet[0] & 7) == 3) {
    if (!comment_list::parse_packet(*packet, &stream.comments))
      OGM_FATAL(op, "There seem to be an invalid comment packet\n");
    stream.has_comments = true;
  } else if (packet->packetno == 2 && (stream.vorbis || stream.is_theora())) {
    copy_ogg_packet(packet, &stream.setup_header);
    stream.has_setup = true;
  }
}
