// Re-paginates the packets of one stream under a new serial and queues its pages with their times.
#include "Packetizer.h"

#include <cfloat>
#include <cstring>
#include <new>

#include "SerialGenerator.h"
#include "prog_event.h"
#include "report.h"

OGM_DEFINE_MODULE()

Packetizer::Packetizer(uint32_t input_serial, SerialGenerator* generator, const stream_header& header, double offset_ms,
                       bool text, int64_t g0, ogm_variant variant)
    : input_serial_(input_serial),
      generator_(generator),
      header_(header),
      variant_(variant),
      text_(text),
      page_start_time_(!text),
      time_unit_(header.time_unit),
      samples_per_unit_(header.samples_per_unit),
      g0_(g0) {
  static const char* const op = "Packetizer::Packetizer";
  granule_offset_ = time_unit_ == 0 ? 0
                                    : static_cast<int64_t>(offset_ms * 1000.0 * static_cast<double>(samples_per_unit_) *
                                                           10.0 / static_cast<double>(time_unit_));
  last_granule_ = g0_ + granule_offset_;
  start_time_us_ = offset_ms * 1000.0;
  if (!generator_) {
    state_ = failed;
    OGM_FATAL(op, "NULL SerialGenerator given\n");
  }
  // The stream header's buffer size is the source's advice to its decoder, carried in the header
  // packet as it is: packets are copied whole by libogg, so nothing here is sized by it (a damaged
  // or hostile header may give any 32-bit value there).
  output_serial_ = generator_->new_serial(input_serial);
  generator_->register_serial(output_serial_);
  serial_registered_ = true;
  if (ogg_stream_init(&stream_, libogg_serial(output_serial_)) != 0) {
    state_ = failed;
    OGM_FATAL(op, "ogg_stream_init failed\n");
  }
  stream_ok_ = true;
}

Packetizer::~Packetizer() {
  static const char* const op = "Packetizer::~Packetizer";
  if (generator_ && serial_registered_) generator_->unregister_serial(output_serial_);
  if (!pending_.empty()) OGM_WARNING(op, "There was still muxer_pages pending when finishing the process ...\n");
  if (!queue_.empty()) OGM_WARNING(op, "There was still packets pending when finishing the process ...\n");
  if (stream_ok_) ogg_stream_clear(&stream_);
}

void Packetizer::check_failed(const char* operation, int line) {
  if (state_ != failed) return;
  report_error(operation, this_module(), line, "Fatal error has previously occured on this stream, cannot proceed\n");
  raise_abort(operation, this_module(), line + 1);
}

void Packetizer::end_stream() {
  OGM_STATUS("EOS reached\n");
  state_ = ended;
  if (variant_ == ogm_variant::slicer && on_stream_end) on_stream_end(*this);
}

void Packetizer::page_out() {
  ogg_page page;
  while (ogg_stream_pageout(&stream_, &page) > 0) add_page(&page);
}

void Packetizer::flush() {
  ogg_page page;
  while (ogg_stream_flush(&stream_, &page) > 0) add_page(&page);
}

void Packetizer::process_packet(ogg_packet* packet, bool direct) {
  static const char* const op = "Packetizer::process_packet";
  check_failed(op, __LINE__);
  if (held_) process_buffer_packet();
  if (state_ == ended) {
    OGM_WARNING(op, "Trying to process a new Page after EOS declared\n");
    return;
  }
  if (granule_offset_ != 0 && packet->granulepos > 0) packet->granulepos += granule_offset_;
  // A packet without a granule (-1) leaves the last granule where it was, so that an end-of-stream
  // packet made later still carries a real position.
  if (packet->granulepos >= 0) last_granule_ = packet->granulepos;
  if (direct) {
    packet_in(packet);
    flush();
    if (packet->e_o_s) end_stream();
  } else {
    copy_ogg_packet(packet, &hold_);
    held_ = true;
    eos_made_ = false;
    if (packet->e_o_s) process_buffer_packet();
  }
  ++packet_count_;
}

void Packetizer::release_ready_queue(bool flush_each) {
  while (!queue_.empty() && queue_.front().ready) {
    ogg_packet* p = queue_.front().packet.get();
    packet_in(p);
    // A released packet counts like a processed one, so that the part it opens can still be ended
    // by an end-of-stream packet after it.
    if (p->granulepos >= 0) last_granule_ = p->granulepos;
    ++packet_count_;
    if (flush_each) flush();
    const bool last = p->e_o_s != 0;
    queue_.pop_front();
    if (last) end_stream();
  }
}

void Packetizer::process_buffer_packet() {
  static const char* const op = "Packetizer::process_buffer_packet";
  check_failed(op, __LINE__);
  if (state_ == ended) {
    OGM_WARNING(op, "Trying to process new data into a Packet after EOS declared\n");
    return;
  }
  if (!held_) {
    if (variant_ == ogm_variant::merger)
      OGM_WARNING(op, "Trying to process buffered Packet while there is no Packet in buffer!\n");
    else
      OGM_WARNING(op, "Trying to process buffered Packet while there is no Packet in buffer\n");
    return;
  }
  if (!eos_made_) {
    // Ready queued packets belong before the held one; the others wait for their part switch.
    if (variant_ == ogm_variant::slicer) release_ready_queue(false);
    if (hold_->e_o_s) end_stream();
  }
  packet_in(hold_.get());
  hold_ = packet_copy();
  held_ = false;
  eos_made_ = false;
  page_out();
}

void Packetizer::produce_eos_packet(bool report) {
  static const char* const op = "Packetizer::produce_eos_packet";
  check_failed(op, __LINE__);
  if (state_ == ended) {
    OGM_WARNING(op, "Trying to produce EOS Packet while EOS already reached\n");
    return;
  }
  if (held_) {
    hold_->e_o_s = 1;
    eos_made_ = true;
    process_buffer_packet();
  } else if (data_in_part_ > 0) {
    end_on_last_packet();
  }
  if (report || variant_ == ogm_variant::merger) end_stream();
}

bool Packetizer::is_end_marker(const ogg_packet* p) const {
  return p->e_o_s && packet_carries_nothing(*p, vorbis_);
}

void Packetizer::packet_in(ogg_packet* p) {
  if (is_end_marker(p)) {
    if (data_in_part_ > 0) end_on_last_packet();
    return;
  }
  ogg_stream_packetin(&stream_, p);
  // Header packets have bit 0 of their first byte set, OGM and Vorbis alike; Theora's bit 7.
  if (theora_ ? !theora_is_header(*p) : !ogm_is_header(*p)) ++data_in_part_;
}

// Readers refuse an empty packet where a stream ends (an OGM packet must begin with its flag byte),
// so the end-of-stream flag goes on the page that completes the last packet whenever that page has
// not been written yet.
void Packetizer::end_on_last_packet() {
  static const char* const op = "Packetizer::produce_eos_packet";
  if (stream_.lacing_fill > 0) {
    // The last packet is still in the libogg stream: its last page is flagged as it goes out.
    stream_.e_o_s = 1;
    flush();
    return;
  }
  if (!pending_.empty()) {
    muxer_page& last = *pending_.back();
    last.page.header[5] |= 0x04;
    ogg_page_checksum_set(&last.page);
    return;
  }
  // Written out already: a packet of the stream's own kind that adds nothing closes it. A Vorbis
  // audio packet cannot be made without audio; an empty one is the least a Vorbis reader skips.
  packet_copy marker;
  if (!marker.resize(vorbis_ ? 0 : 1)) {
    state_ = failed;
    OGM_FATAL(op, "Could not create a new ogg_packet\n");
  }
  marker->b_o_s = 0;
  marker->e_o_s = 1;
  marker->granulepos = last_granule_;
  marker->packetno = packet_count_;
  ogg_stream_packetin(&stream_, marker.get());
  flush();
}

void Packetizer::add_page(const ogg_page* page) {
  static const char* const op = "Packetizer::add_page";
  check_failed(op, __LINE__);
  try {
    if (!page) OGM_RAISE(op, "Trying to queue a NULL ogg_page");
    if (!page->header) OGM_RAISE(op, "Trying to queue an ogg_page with NULL header");
    if (!page->body) OGM_RAISE(op, "Trying to queue an ogg_page with NULL body");
    std::unique_ptr<muxer_page> mp(new (std::nothrow) muxer_page);
    if (!mp) OGM_RAISE(op, "Unable not malloc a new muxer_page");
    copy_ogg_page(page, mp.get());

    const int64_t granule = ogg_page_granulepos(page);
    if (page_count_ == 0 || granule == 0) {
      mp->time_us = 0.0;
      last_end_us_ = 0.0;
    } else {
      mp->time_us = page_count_ == 1 ? start_time_us_ : last_end_us_;
      // A page on which no packet ends (granule -1) keeps the running end time.
      if (granule > 0) {
        const int64_t linear = theora_ ? theora_frame_index(granule, theora_params_) : granule;
        last_end_us_ = granule_to_us(linear, g0_, time_unit_, samples_per_unit_);
        if (!page_start_time_) mp->time_us = last_end_us_;
      }
    }
    mp->first = page_count_ == 0;
    mp->starts_header = !ogg_page_continued(page) && page->body_len > 0 && (page->body[0] & (theora_ ? 0x80 : 1));
    try {
      pending_.push_back(std::move(mp));
    } catch (const std::bad_alloc&) {
      OGM_RAISE(op, "Could not malloc a new page_mesh");
    }
    ++page_count_;
  } catch (const prog_event& e) {
    if (e.level >= prog_event::error) {
      state_ = failed;
      throw;
    }
    e.print(true);
  }
}

std::unique_ptr<muxer_page> Packetizer::get_mpage() {
  static const char* const op = "Packetizer::get_mpage";
  check_failed(op, __LINE__);
  if (pending_.empty()) {
    OGM_WARNING(op, "No pending muxer_page available\n");
    return nullptr;
  }
  std::unique_ptr<muxer_page> page = std::move(pending_.front());
  pending_.pop_front();
  bos_pending_ = false;
  return page;
}

double Packetizer::first_time() const { return pending_.empty() ? static_cast<double>(FLT_MAX) : pending_.front()->time_us; }

void Packetizer::queue_packet(const ogg_packet* packet, bool ready) {
  static const char* const op = "Packetizer::queue_packet";
  try {
    queued_packet entry{packet_copy(), ready};
    copy_ogg_packet(packet, &entry.packet);
    queue_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    OGM_FATAL(op, "Could not create a new packet_mesh\n");
  }
}

void Packetizer::flush_queue(bool flush_each) {
  check_failed("Packetizer::flush_queue", __LINE__);
  release_ready_queue(flush_each);
  for (auto& entry : queue_) entry.ready = !entry.ready;
}

void Packetizer::reset(bool force) {
  if (state_ != failed && !(state_ == ended && !force)) state_ = running;
  bos_pending_ = true;
  if (stream_ok_) ogg_stream_reset(&stream_);
  packet_count_ = 0;
  data_in_part_ = 0;
  page_count_ = 0;
  last_granule_ = g0_ + granule_offset_;
  eos_made_ = false;
}
