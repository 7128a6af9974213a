// The merger's input list: one entry per input file with the streams found in its first pass.
#pragma once

#include <vorbis/codec.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comment_list.h"
#include "ogg_copy.h"

// One stream of an input (serials_mesh): what the stream mapping and the comment merging compare.
struct serials_mesh {
  explicit serials_mesh(uint32_t input_serial);
  ~serials_mesh();
  serials_mesh(const serials_mesh&) = delete;
  serials_mesh& operator=(const serials_mesh&) = delete;

  // End of the stream's last granule in ms on its own time line (0 while unknown): Vorbis counts
  // samples; OGM streams use their header's rate and start granule (0 for video and text).
  double end_ms() const;
  bool is_ogm_video() const;
  bool is_theora() const;

  uint32_t serial;                 // input serial
  std::optional<uint32_t> mapped;  // serial of the reference stream it continues; none: left out
  bool vorbis = false;     // the identification header was accepted by libvorbis
  vorbis_info vi{};        // Vorbis: version, channels and rate of the identification header
  comment_list comments;   // parsed comment header (empty without one)
  bool has_comments = false;
  packet_copy first_packet;   // the stream's first header packet
  packet_copy setup_header;   // Vorbis and Theora packet number 2
  bool has_setup = false;
  int64_t last_granule = -1;  // granule of the stream's last page that ends a packet
  int64_t last_pageno = -1;   // page number of the stream's last page, -1 when the scan did not reach it
  bool ends_here = false;     // no stream of the next input continues it
};

struct name_mesh {
  std::string name;
  double start_ms = 0.0;     // start in the output: the durations of the inputs before it
  double duration_ms = 0.0;
  std::vector<std::unique_ptr<serials_mesh>> streams;  // in order of first pages

  serials_mesh* find(uint32_t input_serial) const;
  // The stream of this input that continues reference stream ref_serial, or nullptr.
  serials_mesh* mapped_to(uint32_t ref_serial) const;
};

using input_list = std::vector<std::unique_ptr<name_mesh>>;
