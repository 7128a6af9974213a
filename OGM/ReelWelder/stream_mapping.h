// Which stream of each later input continues which reference stream, and where each stream ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "name_mesh.h"

// A later stream continues a reference stream: Vorbis streams with the same version, channels and
// rate and a byte-identical setup header; other streams with equal first header packets (OGM
// stream headers field by field, the buffer size left out; anything else byte for byte).
bool streams_match(const serials_mesh& ref, const serials_mesh& later);

// Maps every stream of every later input onto the first free matching reference stream (mapped =
// reference serial, else none); the reference's streams map onto themselves. A reference stream can
// only be continued from one input to the next: a stream whose reference stream was absent from the
// input before it stays unmapped, as that stream has ended by then.
void map_streams(input_list& inputs);

// The mapping report: "Will apply the following streams mapping (-1 means no mapping) :" ...; serials
// are printed unsigned, a stream without mapping as "->-1".
std::string mapping_report(const input_list& inputs);

// A stream ends in its input unless the next input has a stream with the same mapped serial; every
// stream of the last input ends there.
void set_ends_here(input_list& inputs);

// Durations and start times in ms: an input lasts as long as its stream mapped to the reference
// video stream (video_serial, none without one), or, without one, as long as its longest stream.
void set_start_times(input_list& inputs, std::optional<uint32_t> video_serial);
