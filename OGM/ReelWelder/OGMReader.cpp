// The merger's reader: re-multiplexes every input in turn, continuing the reference's streams.
#include "OGMReader.h"

#include <algorithm>
#include <new>

#include "InputFile.h"
#include "prog_event.h"
#include "report.h"


OGMReader::OGMReader(const input_list& inputs, SerialGenerator* generator, int page_buffer_size,
                     double time_offset_ms)
    : Reader(inputs.empty() ? nullptr : inputs.front()->name.c_str(), generator, page_buffer_size, time_offset_ms,
             ogm_variant::merger),
      media_packets_(inputs.size(), 0),
      data_packets_(inputs.size(), 0),
      inputs_(inputs) {
  if (!probe()) fatal("OGMReader::OGMReader", __LINE__, "File %s is not a valid Ogg/Ogm file\n", file_name_.c_str());
  if (!inputs_.empty()) set_last_pages(last_pages_of(*inputs_.front()));
  init_streams();
}

std::map<uint32_t, int64_t> OGMReader::last_pages_of(const name_mesh& input) {
  std::map<uint32_t, int64_t> last;
  for (const auto& s : input.streams)
    if (s->last_pageno >= 0) last[s->serial] = s->last_pageno;
  return last;
}

bool OGMReader::gave_packets(size_t input) const {
  if (input >= data_packets_.size()) return false;
  bool media_streams = false;
  for (const auto& node : nodes_) media_streams = media_streams || node->stream->kind != kind_text;
  return media_streams ? media_packets_[input] > 0 : data_packets_[input] > 0;
}

void OGMReader::init_streams() { identify_streams(); }

int OGMReader::read() { return dispatch_next_page(); }

const serials_mesh* OGMReader::current_stream(uint32_t ref_serial) const {
  return current_ < inputs_.size() ? inputs_[current_]->mapped_to(ref_serial) : nullptr;
}

void OGMReader::produce_eos_packets(bool report) {
  check_failed("OGMReader::produce_eos_packets", __LINE__);
  if (eos_produced_) return;
  eos_produced_ = true;
  for (const auto& node : nodes_) {
    Packetizer* p = node->packetizer.get();
    if (p->is_ended() || p->is_failed()) continue;
    const serials_mesh* s = current_stream(node->serial);
    if (!s || s->ends_here) p->produce_eos_packet(report);
  }
  if (report) state_ = ended;
}

void OGMReader::next_input() {
  static const char* const op = "OGMReader::next_input";
  check_failed(op, __LINE__);
  if (!has_next_input()) return;
  ++current_;
  const name_mesh& input = *inputs_[current_];
  input_.reset();
  std::unique_ptr<InputStream> file;
  try {
    file = std::make_unique<InputFile>(input.name.c_str(), input_buffer_size, true);
  } catch (const std::bad_alloc&) {
    fatal(op, __LINE__, "Could not create a new InputStream\n");
  } catch (const prog_event&) {
    state_ = failed;
    throw;
  }
  switch_input(std::move(file));
  set_last_pages(last_pages_of(input));
  report_status(module(), "Processing input file %s\n", file_name_.c_str());
  own_counts_.clear();
  // Pages are found by their serial in this input; the nodes keep the reference serials.
  by_serial_.clear();
  for (const auto& node : nodes_) {
    const serials_mesh* s = current_stream(node->serial);
    ogg_stream_reset_serialno(&node->stream->input, libogg_serial(s ? s->serial : node->serial));
    if (s) by_serial_[s->serial] = node.get();
  }
  // Streams the reference left out (old DirectShow format) stay silent in later inputs too.
  std::set<uint32_t> ignored;
  for (const auto& s : input.streams)
    if (s->mapped && ignored_serials_.count(*s->mapped)) ignored.insert(s->serial);
  ignored_serials_ = ignored;
}

const packet_copy* OGMReader::merged_comments(uint32_t ref_serial) {
  auto it = merged_.find(ref_serial);
  if (it == merged_.end()) {
    const serials_mesh* s = inputs_.front()->find(ref_serial);
    std::optional<packet_copy> packet;
    packet_copy written;
    if (s && !s->comments.comments.empty() && s->comments.to_packet(&written)) packet = std::move(written);
    it = merged_.emplace(ref_serial, std::move(packet)).first;
  }
  return it->second ? &*it->second : nullptr;
}

void OGMReader::process_comment_packet(packetizer_mesh* node, ogg_packet* original) {
  original->granulepos = 0;
  const packet_copy* merged = merged_comments(node->serial);
  if (!merged) {
    node->packetizer->process_packet(original, true);
    return;
  }
  packet_copy packet = copy_ogg_packet(merged->get());
  packet->packetno = original->packetno;
  node->packetizer->process_packet(packet.get(), true);
}

void OGMReader::prepare_packet(packetizer_mesh* node, ogg_packet* packet) {
  static const char* const op = "OGMReader::prepare_packet";
  stream_record& rec = *node->stream;
  Packetizer& out = *node->packetizer;
  const bool reference = current_ == 0;
  const serials_mesh* stream = current_stream(node->serial);
  if (packet->e_o_s && stream && !stream->ends_here) {
    // An input's end marker carries nothing: the joined stream goes on past it.
    if (packet_carries_nothing(*packet, rec.kind == kind_vorbis)) return;
    packet->e_o_s = 0;
  }

  const bool vorbis = rec.kind == kind_vorbis;
  const bool theora = rec.kind == kind_theora;
  if (packet->packetno == 0 || ((vorbis || theora) && packet->packetno <= 2)) {
    if (!reference) return;
    packet->granulepos = 0;
    if (vorbis && packet->packetno > 0) {
      if (vorbis_synthesis_headerin(&rec.vi, &rec.vc, packet) < 0) {
        fatal(op, __LINE__, "Vorbis stream indicated, but \"header\" Packet %d is invalid\n",
              static_cast<int>(packet->packetno));
      }
      ++rec.vorbis_headers;
      if (packet->packetno == 1) {
        process_comment_packet(node, packet);
        return;
      }
    }
    out.process_packet(packet, true);
    return;
  }
  if (theora && theora_is_header(*packet)) return;  // no other header packets are carried
  if (!vorbis && !theora && packet->packetno == 1) {
    if (ogm_is_comment(*packet)) {
      if (reference) process_comment_packet(node, packet);
      return;
    }
    // A stream without a comment header of its own still carries the merged one.
    if (reference) {
      if (const packet_copy* merged = merged_comments(node->serial)) {
        packet_copy copy = copy_ogg_packet(merged->get());
        copy->packetno = 1;
        out.process_packet(copy.get(), true);
      }
    }
  }
  // Subtitles are sparse: counting their durations on would pull a subtitle forward over a stretch
  // without any, so one never starts before its own time in its input (granules are start times).
  if (rec.kind == kind_text && packet->granulepos >= 0 && !ogm_is_header(*packet) && rec.rate > 0) {
    const int64_t base =
        std::clamp<int64_t>(saturate_int64(inputs_[current_]->start_ms * rec.rate / 1000.0), 0, ogm_max_granule);
    const int64_t start = granule_add(base, granule_in_range(packet->granulepos));
    if (start > rec.current_granule) rec.current_granule = start;
  }
  // Later inputs continue the time line of the stream: their granules are counted on.
  int64_t end_trim = 0;
  if (vorbis) end_trim = vorbis_joint_granule(node, packet, stream);
  if (!reference) packet->granulepos = -1;
  const int64_t before = rec.current_granule;
  stamp_packet(node, packet);
  // The end trim never takes the last page back to or behind the one before it.
  if (end_trim > 0 && packet->granulepos - end_trim > before) packet->granulepos -= end_trim;
  if (!out.is_ended() && !packet_carries_nothing(*packet, vorbis || theora) && current_ < data_packets_.size()) {
    ++data_packets_[current_];
    if (rec.kind != kind_text) ++media_packets_[current_];
  }
  out.process_packet(packet, node->text);
}

int64_t OGMReader::vorbis_joint_granule(packetizer_mesh* node, ogg_packet* packet, const serials_mesh* stream) {
  // The samples the packet yields in its own input: the first audio packet only primes the decoder.
  own_count& own = own_counts_[node->serial];
  const long b = vorbis_packet_blocksize(&node->stream->vi, packet);
  if (b > 0) {
    const long yield = own.previous_blocksize > 0 ? (own.previous_blocksize + b) / 4 : 0;
    own.samples += yield;
    own.previous_blocksize = b;
    own.last_yield = yield;
  }
  const bool ends_here = !stream || stream->ends_here;
  if (!ends_here) {
    // A granule below the count (an input trimmed at its end) is only meaningful on a stream's
    // last page: taken over at a joint it would pull that page's packets back in time behind the
    // ones already written. Through a joint every block is played and counted.
    packet->granulepos = -1;
    return 0;
  }
  // The input where the stream ends keeps its own end trim on the counted time line.
  if (current_ == 0 || !packet->e_o_s || packet->granulepos < 0) return 0;
  const int64_t trim = own.samples - packet->granulepos;
  return trim > 0 && trim <= own.last_yield ? trim : 0;
}
