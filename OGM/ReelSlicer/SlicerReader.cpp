// The cutter's reader: follows the cut points packet by packet, ends every stream at each cut and
// rebases granules so that every part starts at time 0.
#include "SlicerReader.h"

#include <algorithm>
#include <limits>

#include "report.h"
#include "slicer_text.h"

SlicerReader::SlicerReader(const char* file_name, SerialGenerator* generator, uint32_t video_serial,
                           const std::vector<cut_point>& cuts, PartWriter& writer,
                           std::map<uint32_t, int64_t> last_pages)
    : Reader(file_name, generator, 8192, 0.0, ogm_variant::slicer),
      video_serial_(video_serial),
      cuts_(cuts),
      writer_(writer) {
  set_last_pages(std::move(last_pages));
  writer_.set_reader(this);
  init_streams();
}

void SlicerReader::init_streams() { identify_streams(); }

int SlicerReader::read() {
  const int got = dispatch_next_page();
  if (got <= 0 && state_ == running && current_cut()) {
    // The input ended while some streams waited at a cut for the others: those others end the part
    // here, so that the packets queued for the next part are still written.
    // Packets kept back for later parts may need one switch per part.
    for (;;) {
      bool queued = false;
      for (const auto& node : nodes_) queued = queued || node->packetizer->has_queued() || has_later(node->serial);
      if (!queued || !current_cut()) break;
      for (const auto& node : nodes_) {
        Packetizer& p = *node->packetizer;
        if (p.is_running() && !p.has_queued() && !has_later(node->serial)) end_part(node.get());
      }
      switch_part();
    }
  }
  return got;
}

void SlicerReader::produce_eos_packets(bool report) {
  Reader::produce_eos_packets(report);
  // Packets released from a queue after the last switch may still sit in a stream that never took
  // another packet: they go out with the stream's last pages.
  for (const auto& node : nodes_) node->packetizer->flush();
}

void SlicerReader::prepare_header(packetizer_mesh* node, ogg_packet* packet, bool vorbis) {
  static const char* const op = "SlicerReader::prepare_packet";
  stream_record& rec = *node->stream;
  Packetizer& out = *node->packetizer;
  packet->granulepos = 0;
  writer_.store_header(*packet, rec.kind, node->serial);
  if (vorbis && packet->packetno > 0) {
    if (vorbis_synthesis_headerin(&rec.vi, &rec.vc, packet) < 0)
      fatal(op, __LINE__, "Vorbis stream indicated, but \"header\" Packet %d is invalid\n", static_cast<int>(packet->packetno));
    ++rec.vorbis_headers;
  }
  const bool comment = (vorbis && packet->packetno == 1) ||
                       (!vorbis && rec.kind != kind_theora && packet->packetno == 1 && ogm_is_comment(*packet));
  if (comment) {
    std::optional<packet_copy> rewritten = writer_.adjust(*packet, current_cut());
    if (rewritten) {
      ogg_stream_packetin(out.stream(), rewritten->get());
    } else {
      report_warning(op, module(), __LINE__, "Could not adjust comments for stream %u\n", node->serial);
      ogg_stream_packetin(out.stream(), packet);
    }
  } else {
    ogg_stream_packetin(out.stream(), packet);
  }
  out.flush();
}

void SlicerReader::prepare_packet(packetizer_mesh* node, ogg_packet* packet) {
  stream_record& rec = *node->stream;
  Packetizer& out = *node->packetizer;
  const bool vorbis = rec.kind == kind_vorbis;
  if (packet->packetno == 0 && !out.on_stream_end)
    out.on_stream_end = [this](Packetizer& p) { writer_.drop_headers(p.input_serial()); };
  const bool theora = rec.kind == kind_theora;
  const bool ogm_comment = !vorbis && !theora && packet->packetno == 1 && ogm_is_comment(*packet);
  if (packet->packetno == 0 || ((vorbis || theora) && packet->packetno <= 2) || ogm_comment) {
    prepare_header(node, packet, vorbis);
    return;
  }
  if (theora ? theora_is_header(*packet) : !vorbis && ogm_is_header(*packet))
    return;  // no other header packets are carried

  stamp_packet(node, packet);
  route_packet(node, packet);
}

bool SlicerReader::has_later(uint32_t serial) const {
  const auto it = later_.find(serial);
  return it != later_.end() && !it->second.empty();
}

bool SlicerReader::beyond_next_cut(const packetizer_mesh* node, const ogg_packet* packet) const {
  if (current_ + 1 >= cuts_.size() || node->stream->kind == kind_text) return false;
  const cut_point& next = cuts_[current_ + 1];
  const stream_record& rec = *node->stream;
  if (node->serial == video_serial_) return packet->packetno > next.packet;
  return next.time <= rec.end_ms(rec.last_granule);
}

void SlicerReader::end_part(packetizer_mesh* node) {
  node->packetizer->produce_eos_packet(false);
  node->stream->part_ended = true;
}

int64_t SlicerReader::rebased(const stream_record& rec, int64_t granule) {
  if (rec.kind == kind_theora && granule >= 0) {
    // The part starts at a key frame: frame and key frame indexes both count from it.
    const int64_t frame = std::max<int64_t>(0, theora_frame_index(granule, rec.theora) - rec.base_granule);
    const int64_t key = std::clamp<int64_t>(theora_key_index(granule, rec.theora) - rec.base_granule, 0, frame);
    return theora_granule(frame, key, rec.theora);
  }
  // A stream whose time runs back across a cut (a damaged input) would give a granule below the
  // part's start: it stays at the start, as no Ogg granule of a written stream may be negative.
  return std::max<int64_t>(0, granule - rec.base_granule);
}

void SlicerReader::route_packet(packetizer_mesh* node, ogg_packet* packet) {
  stream_record& rec = *node->stream;
  Packetizer& out = *node->packetizer;
  const cut_point* cut = current_cut();
  const bool text = rec.kind == kind_text;
  // A stream that waits at the current cut can run past the next one too (a short part, a stream
  // whose pages come late): its packets after that cut belong to a later part, not the next one.
  if (has_later(node->serial) || beyond_next_cut(node, packet)) {
    if (cut && !out.has_queued() && !has_later(node->serial) && !rec.part_ended) {
      // It reaches the current cut with this packet: the current part ends here for it.
      end_part(node);
      rec.base_granule = slicer::granule_of_time(cut->time, rec.rate);
    }
    later_packet entry{packet_copy(), rec.last_granule};
    copy_ogg_packet(packet, &entry.packet);
    later_[node->serial].push_back(std::move(entry));
    rec.last_granule = packet->granulepos;
    if (part_complete()) switch_part();
    return;
  }
  if (text) {
    rec.last_granule = packet->granulepos;
    if (cut) {
      const double start_ms = rec.end_ms(packet->granulepos - 1);
      const double end_ms = rec.end_ms(rec.current_granule - 1);
      if (start_ms < cut->time && end_ms > cut->time) {
        split_subtitle(node, packet, *cut);
        rec.base_granule = slicer::granule_of_time(cut->time, rec.rate);
        if (part_complete()) switch_part();
        return;
      }
    }
  }
  // Once a stream has ended its part, whatever follows belongs to the next one, even a packet whose
  // granule runs back before the cut: nothing may follow a stream's end in a part.
  bool reached = rec.part_ended;
  if (cut && !reached) {
    if (node->serial == video_serial_)
      reached = packet->packetno > cut->packet;
    else
      reached = cut->time <= rec.end_ms(rec.last_granule);
  }
  if (reached) {
    if (!out.has_queued() && !rec.part_ended) {
      end_part(node);
      rec.base_granule = slicer::granule_of_time(cut->time, rec.rate);
    }
    rec.last_granule = packet->granulepos;
    if (text) {
      split_subtitle(node, packet, *cut);
    } else {
      packet->granulepos = rebased(rec, packet->granulepos);
      out.queue_packet(packet, true);
    }
  } else {
    rec.last_granule = packet->granulepos;
    packet->granulepos = rebased(rec, packet->granulepos);
    out.process_packet(packet, node->text);
  }
  if (cut && part_complete()) switch_part();
}

void SlicerReader::split_subtitle(packetizer_mesh* node, ogg_packet* packet, const cut_point& cut) {
  stream_record& rec = *node->stream;
  Packetizer& out = *node->packetizer;
  const int64_t s = packet->granulepos;
  const int64_t b = ogm_packet_duration(*packet, rec.rate, nullptr);
  const int64_t k = slicer::granule_of_time(cut.time, rec.rate);
  int64_t e = k - s;
  // A subtitle that comes after its stream already ended the part (overlapping ones) cannot add
  // its portion before the cut there: that portion is lost, the rest goes on as usual.
  if (e > 0 && !rec.part_ended) {
    packet_copy piece = copy_with_duration(packet, e);
    piece->granulepos = rebased(rec, s);
    piece->e_o_s = 0;
    out.process_packet(piece.get(), false);
    end_part(node);
  } else if (e <= 0) {
    e = 0;
  }
  // One portion per following part, up to the cut after it; each part switch releases one.
  int64_t base = k;
  int64_t done = e;
  bool ready = true;
  for (size_t next = current_ + 1; done < b; ++next) {
    const int64_t limit = next < cuts_.size() ? slicer::granule_of_time(cuts_[next].time, rec.rate)
                                              : std::numeric_limits<int64_t>::max();
    const int64_t portion_end = std::min(s + b, std::max(limit, s + done));
    const int64_t portion = portion_end - (s + done);
    if (portion > 0) {
      packet_copy piece = copy_with_duration(packet, portion);
      piece->granulepos = std::max<int64_t>(1, s + done - base);
      piece->e_o_s = portion_end == s + b ? packet->e_o_s : 0;
      out.queue_packet(piece.get(), ready);
      done += portion;
    }
    ready = !ready;  // the portion of the part after this one waits one more switch
    if (portion_end == s + b || next >= cuts_.size()) break;
    base = limit;
  }
}

bool SlicerReader::part_complete() const {
  bool any_running = false;
  for (const auto& node : nodes_) {
    const Packetizer& p = *node->packetizer;
    if (p.is_ended()) continue;
    any_running = true;
    if (!p.has_queued() && !has_later(node->serial)) return false;
  }
  return any_running;
}

void SlicerReader::switch_part() {
  const cut_point* cut = current_cut();
  if (!cut) return;
  for (const auto& node : nodes_) node->packetizer->flush();
  writer_.write_pending();
  for (const auto& node : nodes_) {
    node->packetizer->reset(false);
    node->stream->part_ended = false;
  }
  writer_.begin_part(cut);
  for (const auto& node : nodes_) {
    Packetizer& p = *node->packetizer;
    p.flush_queue(node->text);
    // A released end-of-stream packet ends the stream: nothing would page its packets out later.
    if (p.is_ended()) p.flush();
  }
  ++current_;
  // Packets kept back go through the cut test again, against the cut that is now current. Every
  // list is taken first: routing may switch parts again, and that switch must not route them twice.
  std::map<uint32_t, std::deque<later_packet>> pending;
  pending.swap(later_);
  for (const auto& node : nodes_) {
    auto it = pending.find(node->serial);
    if (it == pending.end()) continue;
    stream_record& rec = *node->stream;
    while (!it->second.empty()) {
      later_packet entry = std::move(it->second.front());
      it->second.pop_front();
      if (has_later(node->serial)) {
        // Kept back again by a switch made while routing: the rest follows it, in order.
        later_[node->serial].push_back(std::move(entry));
        continue;
      }
      rec.last_granule = entry.previous_granule;
      route_packet(node.get(), entry.packet.get());
    }
  }
}
