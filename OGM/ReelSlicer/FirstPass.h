// First pass of the cutter: counts every stream's page bytes and indexes the video stream frame by frame.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "InputStream.h"
#include "ogm_format.h"

// One video data packet of the input, in file order.
struct video_frame {
  int64_t packet = 0;  // libogg packet number of the video stream
  int32_t frame = 0;   // frames before this packet
  bool key = false;
  double time = 0.0;   // ms
  int64_t bytes = 0;   // header and body bytes of all streams up to the page carrying the packet
};

// One input stream during the first pass.
struct ogm_track {
  uint32_t serial = 0;
  ogg_stream_state state{};
  bool state_ok = false;
  int64_t current_granule = 0;
  int64_t start_granule = 1;
  int64_t header_bytes = 0;
  int64_t body_bytes = 0;
  ~ogm_track();
};

class FirstPass {
 public:
  // Reads input from its current position to its end (32 KiB requests), printing a progress line
  // every progress_step pages.
  void run(InputStream& input, int64_t progress_step);

  const std::vector<video_frame>& frames() const { return frames_; }
  bool has_video() const { return has_video_; }
  // Meaningful with has_video() only: every 32-bit value is a serial.
  uint32_t video_serial() const { return video_serial_; }
  const stream_header& video_header() const { return video_header_; }
  double fps() const { return fps_; }
  int32_t total_frames() const { return total_frames_; }
  double end_time() const { return end_time_; }
  void release_frames() { std::vector<video_frame>().swap(frames_); }
  // The page number of every stream's last page, by serial: where each stream really ends.
  const std::map<uint32_t, int64_t>& last_pages() const { return last_pages_; }
  // What the input's streams are, in order of first pages ("Vorbis audio, Ogg Media text"), for
  // reports; "none" without streams.
  std::string stream_kinds() const;

 private:
  void process_header_page(ogg_page* page);
  void process_page(ogg_page* page);
  void index_packets(ogm_track& track);
  void index_packet(ogm_track& track, const ogg_packet& packet);
  // Time in ms of the end of a granule of the video track.
  double time_of(const ogm_track& track, int64_t granule) const;
  ogm_track* find_track(uint32_t serial);
  int64_t all_bytes() const;

  std::vector<std::unique_ptr<ogm_track>> tracks_;  // track_mesh list, order of first pages
  std::vector<video_frame> frames_;
  stream_header video_header_{};
  uint32_t video_serial_ = 0;
  bool has_video_ = false;
  bool theora_ = false;  // the video stream is Theora
  double fps_ = 0.0;
  int32_t total_frames_ = 0;
  double end_time_ = 0.0;
  int64_t bytes_ = 0;  // running total of header and body bytes of every track
  std::vector<std::string> kinds_;  // one per stream, order of first pages
  std::map<uint32_t, int64_t> last_pages_;
};
