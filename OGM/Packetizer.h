// Re-paginates the packets of one stream under a new serial and queues its pages with their times.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "ogg_copy.h"
#include "ogm_format.h"

class SerialGenerator;

// The cutter's packetizer carries a packet queue and releases the tool's stored header packets when
// its stream really ends; the merger's form has no queue, always ends the stream when it produces
// the end-of-stream packet, and words the empty-hold warning with a "!".
enum class ogm_variant { slicer, merger };

class Packetizer {
 public:
  enum { running = 0, ended = -1, failed = -3 };

  // Output serial = generator->new_serial(input_serial), then registered. The time base comes from
  // header (time unit, samples per unit); offset_ms shifts every granule and time; g0 is the start
  // granule (0 for video and text, 1 otherwise). text clears the page-start-time flag: a text page
  // carries its end time. The generator must outlive the packetizer.
  Packetizer(uint32_t input_serial, SerialGenerator* generator, const stream_header& header, double offset_ms,
             bool text, int64_t g0, ogm_variant variant = ogm_variant::slicer);
  virtual ~Packetizer();
  Packetizer(const Packetizer&) = delete;
  Packetizer& operator=(const Packetizer&) = delete;

  // Takes one packet of the stream (its granule already final, offset added here). direct: into the
  // libogg stream at once and flushed (one packet per page); otherwise through the one-packet hold,
  // so that the previous packet is paginated when the next arrives. An end-of-stream packet ends the
  // stream ("EOS reached").
  void process_packet(ogg_packet* packet, bool direct);
  // Paginates the held packet (full pages only).
  void process_buffer_packet();
  // Ends the stream on the last packet taken since the last reset: the held one, else the last one
  // still in the libogg stream or on a pending page. Only when that packet was already written does a
  // packet of its own close the stream: for OGM streams a data packet of just its first byte (no
  // payload, no time), at the last granule. Nothing is made when no packet was taken. report: the
  // stream is ended ("EOS reached"); without it (the cutter at a cut) the stream stays running until
  // reset. The merger's form always ends the stream.
  void produce_eos_packet(bool report);
  // Takes every page ogg_stream_flush gives.
  void flush();
  // Copies a page, stamps its time and appends it to the pending pages.
  void add_page(const ogg_page* page);
  // Removes and returns the first pending page (nullptr with a warning when none); clears the
  // BOS-pending flag.
  std::unique_ptr<muxer_page> get_mpage();
  // Time of the first pending page in microseconds, FLT_MAX when none.
  double first_time() const;
  bool has_pending() const { return !pending_.empty(); }
  // The first pending page starts a header packet.
  bool first_is_header() const { return !pending_.empty() && pending_.front()->starts_header; }
  size_t pending_count() const { return pending_.size(); }

  // Packet queue (cutter): copies of packets with a ready flag.
  void queue_packet(const ogg_packet* packet, bool ready);
  // Puts the ready packets at the head into the libogg stream (flushing after each when asked),
  // then inverts the ready flag of every packet left.
  void flush_queue(bool flush_each);
  bool has_queued() const { return !queue_.empty(); }
  size_t queued_count() const { return queue_.size(); }

  // Restarts the stream for a new part: running again unless it ended and force is off; page
  // numbering restarts (the next page is a BOS page); counters 0; last granule = g0 + offset.
  // Pending pages and queued packets survive.
  void reset(bool force);

  uint32_t input_serial() const { return input_serial_; }
  uint32_t output_serial() const { return output_serial_; }
  int state() const { return state_; }
  bool is_running() const { return state_ == running; }
  bool is_ended() const { return state_ == ended; }
  bool is_failed() const { return state_ == failed; }
  bool bos_pending() const { return bos_pending_; }
  bool is_text() const { return text_; }
  // A Vorbis stream's packets have no OGM first byte (set by the reader that knows the stream kind).
  void set_vorbis(bool vorbis) { vorbis_ = vorbis; }
  // A Theora stream: its headers have bit 7 set, an empty packet is a repeated frame, and a page's
  // time comes from the frame index its granule (key frame and offset) stands for.
  void set_theora(const theora_params& t) {
    theora_ = true;
    theora_params_ = t;
    vorbis_ = true;  // no OGM first byte either
  }
  bool holds_packet() const { return held_; }
  int64_t packet_count() const { return packet_count_; }
  int64_t page_count() const { return page_count_; }
  int64_t last_granule() const { return last_granule_; }
  int64_t granule_offset() const { return granule_offset_; }
  int64_t start_granule() const { return g0_; }
  const stream_header& header() const { return header_; }
  // The output libogg stream (the cutter puts stored header packets in directly, then flush()).
  ogg_stream_state* stream() { return &stream_; }

  // Called when the stream really ends in the cutter's form: the tool releases the stored header
  // packets of this stream there.
  std::function<void(Packetizer&)> on_stream_end;

 private:
  void check_failed(const char* operation, int line);
  void end_stream();
  // A packet that only marks where its stream ends (end-of-stream flag, no bytes, or for OGM streams
  // a data packet of just its first byte): it is never paginated; the stream ends on the packet
  // before it instead.
  bool is_end_marker(const ogg_packet* p) const;
  // Puts a packet into the libogg stream, an end marker as described above.
  void packet_in(ogg_packet* p);
  void end_on_last_packet();
  void release_ready_queue(bool flush_each);
  void page_out();

  uint32_t input_serial_;
  uint32_t output_serial_ = 0;
  bool serial_registered_ = false;  // output_serial_ is held in the generator
  SerialGenerator* generator_;
  stream_header header_;
  ogm_variant variant_;
  int state_ = running;
  bool bos_pending_ = true;
  bool text_;
  bool vorbis_ = false;
  bool theora_ = false;
  theora_params theora_params_{};
  bool page_start_time_;
  ogg_stream_state stream_{};
  bool stream_ok_ = false;
  int64_t time_unit_;
  int64_t samples_per_unit_;
  int64_t g0_;
  int64_t granule_offset_;
  int64_t last_granule_;
  double start_time_us_;
  double last_end_us_ = 0.0;
  packet_copy hold_;
  bool held_ = false;
  bool eos_made_ = false;
  int64_t packet_count_ = 0;
  int64_t data_in_part_ = 0;  // data packets put into the libogg stream since the last reset
  int64_t page_count_ = 0;
  std::deque<std::unique_ptr<muxer_page>> pending_;  // page_mesh list
  struct queued_packet {
    packet_copy packet;
    bool ready;
  };
  std::deque<queued_packet> queue_;  // packet_mesh list
};
