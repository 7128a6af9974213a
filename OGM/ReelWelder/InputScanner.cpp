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

constexpr int64_t kInputBuffer = 8 * 1024 * 1024;
constexpr long kReadRequest = 32768;
}  // namespace

InputScanner::InputScanner(name_mesh& input, video_info* video) : input_(input), video_(video) {}

InputScanner::~InputScanner() = default;

InputScanner::ogm_track* InputScanner::find_track(int serial) {
  for (auto& t : tracks_)
    if (t->serial == serial) return t.get();
  return nullptr;
}

void InputScanner::run() {
  static const char* const op = "get_next_page";
  std::unique_ptr<InputFile> file;
  try {
    file = std::make_unique<InputFile>(input_.name.c_str(), kInputBuffer, true);
  } catch (const std::bad_alloc&) {
    OGM_FATAL("main", "Could not create a new InputStream\n");
  }
  const int64_t size = file->size();
  int64_t step = size / 409600;
  if (step < 1) step = 1;
  int64_t pages = 0;

  ogg_sync_state sync;
  ogg_sync_init(&sync);
  struct sync_guard {
    ogg_sync_state* s;
    ~sync_guard() { ogg_sync_clear(s); }
  } guard{&sync};

  ogg_page page;
  for (;;) {
    const long seek = ogg_sync_pageseek(&sync, &page);
    if (seek < 0) {
      OGM_WARNING(op, "ogg_sync_pageseek failed, %d bytes skipped\n", static_cast<int>(-seek));
      continue;
    }
    if (seek == 0) {
      char* region = ogg_sync_buffer(&sync, kReadRequest);
      if (!region) OGM_RAISE(op, "ogg_sync_buffer failed");
      const int64_t got = file->read(region, kReadRequest);
      if (got <= 0) break;
      ogg_sync_wrote(&sync, static_cast<long>(got));
      continue;
    }
    if (ogg_page_bos(&page) && !find_track(ogg_page_serialno(&page)))
      process_header_page(&page);
    else
      process_page(&page);
    if (++pages % step == 0 && size > 0)
      report_progress(static_cast<double>(file->tell()) * 100.0 / static_cast<double>(size));
  }
}

void InputScanner::process_header_page(ogg_page* page) {
  static const char* const op = "process_header_page";
  const int serial = ogg_page_serialno(page);
  std::unique_ptr<ogm_track> track;
  try {
    track = std::make_unique<ogm_track>(serial);
    input_.streams.push_back(std::make_unique<serials_mesh>(serial));
  } catch (const std::bad_alloc&) {
    OGM_FATAL(op, "Could not create a new ogm_track\n");
  }
  serials_mesh* stream = input_.streams.back().get();
  stream->mapped = video_ ? serial : -1;
  track->stream = stream;
  if (ogg_stream_init(&track->state, serial) != 0) OGM_FATAL(op, "Could not initialize the stream %d\n", serial);
  track->init_ok = true;
  if (ogg_stream_pagein(&track->state, page) != 0)
    OGM_FATAL(op, "ogg_stream_pagein failed for page %d of stream %d\n", static_cast<int>(ogg_page_pageno(page)),
              serial);
  tracks_.push_back(std::move(track));
  ogm_track& t = *tracks_.back();

  ogg_packet first;
  if (ogg_stream_packetout(&t.state, &first) != 1) return;
  copy_ogg_packet(&first, &stream->first_packet);
  const unsigned char* p = first.packet;
  if (video_ && first.bytes > 56 && (p[0] & 7) == 1 && std::memcmp(p + 1, "video", 5) == 0) {
    if (video_->serial >= 0)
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
  const int serial = ogg_page_serialno(page);
  ogm_track* track = find_track(serial);
  if (!track) {
    OGM_WARNING(op,
                "Could not retrieve ogm_track of stream %d for processing page %d. This could mean this stream had no "
                "header page.\n",
                serial, static_cast<int>(ogg_page_pageno(page)));
    return;
  }
  // A page on which no packet ends (granule -1) says nothing about where the stream ends.
  if (ogg_page_granulepos(page) >= 0) track->stream->last_granule = ogg_page_granulepos(page);
  if (track->headers_done) return;
  if (ogg_stream_pagein(&track->state, page) != 0) {
    OGM_ERROR(op, "\nogg_stream_pagein failed for page %d of stream %d\n", static_cast<int>(ogg_page_pageno(page)),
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
  } else if (packet->packetno == 2 && stream.vorbis) {
    copy_ogg_packet(packet, &stream.setup_header);
    stream.has_setup = true;
  }
}
