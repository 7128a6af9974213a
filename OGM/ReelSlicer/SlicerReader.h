// The cutter's reader: follows the cut points packet by packet, ends every stream at each cut and
// rebases granules so that every part starts at time 0.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "CutPointPlanner.h"
#include "PartWriter.h"
#include "Reader.h"

class SlicerReader : public Reader {
 public:
  // The generator and writer must outlive the reader; cuts is the plan (read only); last_pages is
  // where each stream ends, as the first pass found it (see Reader::set_last_pages).
  SlicerReader(const char* file_name, SerialGenerator* generator, uint32_t video_serial,
               const std::vector<cut_point>& cuts, PartWriter& writer, std::map<uint32_t, int64_t> last_pages);
  int read() override;
  void init_streams() override;
  void produce_eos_packets(bool report) override;

 protected:
  void prepare_packet(packetizer_mesh* node, ogg_packet* packet) override;
  const char* module() const override { return "SlicerReader"; }

 private:
  const cut_point* current_cut() const { return current_ < cuts_.size() ? &cuts_[current_] : nullptr; }
  void prepare_header(packetizer_mesh* node, ogg_packet* packet, bool vorbis);
  // A subtitle that starts before the current cut and ends after it (or one that reached it):
  // the part before the cut ends the current part, the rest is queued for the following parts.
  void split_subtitle(packetizer_mesh* node, ogg_packet* packet, const cut_point& cut);
  // A data packet, its granule stamped (absolute), against the current cut: into the current part,
  // queued for the next one, or kept back for a part after that.
  void route_packet(packetizer_mesh* node, ogg_packet* packet);
  // The packet lies beyond the cut after the current one (streams other than text).
  bool beyond_next_cut(const packetizer_mesh* node, const ogg_packet* packet) const;
  bool has_later(uint32_t serial) const;
  // Ends the stream's current part at a cut (its end-of-stream packet; the stream stays running).
  void end_part(packetizer_mesh* node);
  // A granule of the input made relative to the current part's start, never below 0.
  static int64_t rebased(const stream_record& rec, int64_t granule);
  bool part_complete() const;
  void switch_part();

  uint32_t video_serial_;
  const std::vector<cut_point>& cuts_;
  size_t current_ = 0;
  PartWriter& writer_;

  // Packets of a stream that ran past the next cut while it waited for the others at the current
  // one, with the granule of the packet before each (what the cut test compares with). They are
  // routed again, in order, at every part switch.
  struct later_packet {
    packet_copy packet;
    int64_t previous_granule;
  };
  std::map<uint32_t, std::deque<later_packet>> later_;
};
