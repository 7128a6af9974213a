// Abstract reader: identifies the streams of an Ogg input and releases their re-paginated pages in time order.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "InputStream.h"
#include "Packetizer.h"
#include "stream_record.h"

class SerialGenerator;

// One input stream of the reader: its serial, record and packetizer, in order of first pages.
struct packetizer_mesh {
  uint32_t serial = 0;  // input serial
  std::unique_ptr<stream_record> stream;
  std::unique_ptr<Packetizer> packetizer;
  bool text = false;
};

class Reader {
 public:
  enum { running = 0, ended = -1, failed = -3 };
  // Large enough that input pages arrive by large reads, small enough to stay in the processor's
  // cache between the read that fills it and the copies out of it: with 8 MiB buffers, every byte
  // went through memory twice more and the tools ran markedly slower.
  static constexpr int64_t input_buffer_size = 512 * 1024;

  // Opens file_name as an InputFile (input_buffer_size; with the merger's variant it warns when closed
  // before its end). The generator is not owned and must outlive the reader. The derived reader's
  // constructor then runs init_streams().
  Reader(const char* file_name, SerialGenerator* generator, int page_buffer_size, double time_offset_ms,
         ogm_variant variant = ogm_variant::slicer);
  // Consumes one input page: 1 when a page was taken, 0 at the end of the input (or when a sync
  // failure forced the end of stream).
  virtual int read() = 0;
  // Identifies the streams; both tools call identify_streams() from it.
  virtual void init_streams() = 0;
  virtual ~Reader();
  // Input position x 100 / input size, 0 without input.
  virtual double progress();
  // Once per reader: every packetizer neither ended nor failed produces its end-of-stream packet;
  // with report the reader is marked ended.
  virtual void produce_eos_packets(bool report);

  // Appends a node (a serial already present: warning, the existing node is returned).
  packetizer_mesh* add_packetizer(uint32_t serial, std::unique_ptr<Packetizer> packetizer,
                                  std::unique_ptr<stream_record> stream, bool text);
  packetizer_mesh* find(uint32_t serial);

  // Driving order: prepare_mpages(); while (has_first_pages()) write(get_first_pages());
  // then while (prepare_mpages(), any_pending()) write(get_first_mpage()).
  bool ready();
  void prepare_mpages();
  bool has_first_pages();
  std::unique_ptr<muxer_page> get_first_pages();
  bool any_pending();
  // The pending page of smallest time (earlier packetizer on equal times, header pages before data
  // pages on equal times); nullptr with a warning when none is pending.
  std::unique_ptr<muxer_page> get_first_mpage();
  std::unique_ptr<muxer_page> get_mpage();

  // Checks that the input starts with "OggS" (position back at 0 afterwards).
  bool probe();

  // The page number of each stream's last page in the input being read, by the serial its pages
  // carry, as a look over the input found it. An end-of-stream flag on an earlier page of such a
  // stream (a damaged file) is dropped with a warning, and the stream goes on: only a stream's
  // real end ends it, and only the tool's writer flags the last page of a stream it writes.
  // Streams left out of the map keep the flags their pages carry.
  void set_last_pages(std::map<uint32_t, int64_t> last_pages);

  int state() const { return state_; }
  bool is_failed() const { return state_ == failed; }
  const std::string& file_name() const { return file_name_; }
  int64_t input_size() const { return input_size_; }
  InputStream* input() { return input_.get(); }
  // Nodes in list order (order of the streams' first pages).
  const std::vector<std::unique_ptr<packetizer_mesh>>& packetizers() const { return nodes_; }
  ogm_variant variant() const { return variant_; }

 protected:
  // The tool's packet handler: called for every packet of a stream that has a node, from
  // identification on. It decides granules and calls the packetizer.
  virtual void prepare_packet(packetizer_mesh* node, ogg_packet* packet) = 0;
  // Module name used in the reader's reports ("SlicerReader", "OGMReader").
  virtual const char* module() const { return "Reader"; }

  // Stream identification shared by both tools (from position 0 of the input).
  void identify_streams();
  // Next page through the sync state, reading the input 4096 bytes at a time; false at the end.
  bool next_page(ogg_page* page);
  // Reads one page and hands its packets to prepare_packet; a page of a serial without a node is
  // dropped with a warning. Returns what read() returns.
  int dispatch_next_page();
  // ogg_stream_pagein into the node's input state (fatal on failure), then every packet to
  // prepare_packet.
  void pagein_and_prepare(packetizer_mesh* node, ogg_page* page, const char* operation);
  // Clears the end-of-stream flag of a page that is not its stream's last (see set_last_pages).
  void drop_stray_eos(ogg_page* page);
  // Stamps a data packet's granule (stream_record::stamp_packet) and warns about a packet whose
  // length bytes announced a duration that was not believed.
  void stamp_packet(packetizer_mesh* node, ogg_packet* packet);
  // Moves the reader to another input (the merger's next file): the old input is destroyed, the
  // name and size are taken from the new one, the end state and the once-only EOS flag are cleared
  // and the sync state is reset. The nodes' input stream states are the caller's to re-initialise.
  void switch_input(std::unique_ptr<InputStream> input);
  // Prints the "Fatal error has previously occured" report and aborts when the reader failed.
  void check_failed(const char* operation, int line);
  // Marks the reader failed and throws the abort event (after a report the caller printed).
  [[noreturn]] void fail(const char* operation, int line);
  // Marks the reader failed, prints the error report (module()) at line and throws the abort event
  // for line + 1.
  [[noreturn]] void fatal(const char* operation, int line, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  std::unique_ptr<InputStream> input_;
  std::string file_name_;
  int64_t input_size_ = 0;
  int state_ = running;
  std::vector<std::unique_ptr<packetizer_mesh>> nodes_;
  std::unordered_map<uint32_t, packetizer_mesh*> by_serial_;
  std::set<uint32_t> ignored_serials_;  // streams left out at identification (old header format)
  std::vector<unsigned char> page_buffer_;
  double time_offset_ms_ = 0.0;
  SerialGenerator* generator_ = nullptr;
  ogm_variant variant_;
  bool eos_produced_ = false;
  ogg_sync_state sync_{};
  std::map<uint32_t, int64_t> last_pages_;
  std::set<uint32_t> stray_eos_reported_;
};
