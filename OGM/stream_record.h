// Per-input-stream record of a reader: libogg input state, kind, rate, Vorbis info and granule counters.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <limits>

#include "ogm_format.h"

struct stream_record {
  // Initialises the libogg input state with serial and the Vorbis info/comment pair; the counters
  // follow kind (start granule 0 for video and text, 1 otherwise). init_ok is false when
  // ogg_stream_init failed.
  stream_record(uint32_t serial, stream_kind kind);
  ~stream_record();
  stream_record(const stream_record&) = delete;
  stream_record& operator=(const stream_record&) = delete;

  // Sets kind and the counters that depend on it.
  void set_kind(stream_kind new_kind);

  // Granule accounting of a data packet whose granule the writer must know: when the packet carries
  // no granule (-1) or the stream is text, its granule is computed (Vorbis from block sizes, OGM
  // from the length bytes; text is stamped with its start: its own granule when it carries one,
  // else the durations counted so far; the others with their end); otherwise
  // the packet's granule becomes the current granule. Vorbis needs all three headers in vi.
  // Granules stay within 0 .. ogm_max_granule. Returns true when the packet's length bytes announced
  // an unbelievable duration, counted as 1 (see ogm_packet_duration).
  bool stamp_packet(ogg_packet* packet);

  ogg_stream_state input{};  // libogg state of the input stream
  bool init_ok = false;
  double rate = -1.0;        // granules per second, -1 until known
  stream_kind kind = kind_unknown;
  stream_header header{};    // the OGM stream header (made up for Vorbis)
  vorbis_info vi{};
  vorbis_comment vc{};
  int vorbis_headers = 0;    // Vorbis headers fed to vi so far

  int64_t current_granule = 0;
  int64_t previous_blocksize = 0;  // Vorbis
  int64_t last_granule = 0;        // last granule seen (absolute)
  int64_t cut_granule = std::numeric_limits<int64_t>::max();
  int64_t start_granule = 1;       // 1 for audio, Vorbis, unknown; 0 for video and text
  int64_t base_granule = 0;        // granule of the current part's start (the cutter's)
  bool part_ended = false;
  theora_params theora{};        // Theora: from the identification header
  int64_t theora_frame = -1;       // Theora: index of the last frame stamped
  int64_t theora_key = 0;          // Theora: index of its key frame         // the cutter has ended the stream's current part (until the switch)

  // Time in ms at the end of granule g: (g - start granule + 1) / rate x 1000, in double precision.
  double end_ms(int64_t g) const {
    return (static_cast<double>(g) - static_cast<double>(start_granule) + 1.0) / rate * 1000.0;
  }
};
