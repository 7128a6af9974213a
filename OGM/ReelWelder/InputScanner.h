// First pass of the merger over one input: its streams, first header packets, comments and end granules.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "InputFile.h"
#include "name_mesh.h"
#include "ogm_format.h"

// The reference input's OGM video stream: header block, serial and frame rate.
struct video_info {
  std::optional<uint32_t> serial;  // none until the video stream is found
  stream_header header{};
  double frame_rate = 0.0;  // samples per unit x 10,000,000 / time unit
};

class InputScanner {
 public:
  // input is filled in place. video is the reference's video information: given for the reference
  // only, which is the one input whose video stream is looked for.
  InputScanner(name_mesh& input, video_info* video);
  ~InputScanner();
  InputScanner(const InputScanner&) = delete;
  InputScanner& operator=(const InputScanner&) = delete;

  // Reads the input's first pages up to the end of every stream's header packets, then its last
  // pages for where each stream ends (fatal reports abort the run).
  void run();

 private:
  // ogm_track: the first pass's state of one stream, freed with the scanner.
  struct ogm_track {
    explicit ogm_track(uint32_t s) : serial(s) {}
    ~ogm_track() {
      if (init_ok) ogg_stream_clear(&state);
    }
    uint32_t serial;
    ogg_stream_state state{};
    bool init_ok = false;
    bool headers_done = false;  // packets 0 to 2 have been seen: later pages need no unpacking
    serials_mesh* stream = nullptr;
  };

  // consumed (when given) receives the bytes the pages read and the bytes skipped took up, from
  // where the reading started: where the reading stopped in the file.
  template <typename PageFn, typename StopFn>
  bool read_pages(InputFile& file, bool report_skips, PageFn on_page, StopFn stop, int64_t* consumed = nullptr);
  // Every stream has given packets 0 to 2 and a page after the first pages was seen.
  bool headers_complete() const;
  // The end of the stream that times the input is known: the OGM video stream, else any stream.
  bool ends_known() const;
  // Keeps the page's number as its stream's last page so far.
  void note_page(const ogg_page* page);
  // Refuses the input when a Vorbis or Theora stream lacks one of its three header packets.
  void check_headers() const;
  void process_header_page(ogg_page* page);
  void process_page(ogg_page* page);
  void take_packets(ogm_track& track);
  void process_packet(ogm_track& track, ogg_packet* packet);
  ogm_track* find_track(uint32_t serial);

  name_mesh& input_;
  video_info* video_;
  std::vector<std::unique_ptr<ogm_track>> tracks_;
  bool data_seen_ = false;
};
