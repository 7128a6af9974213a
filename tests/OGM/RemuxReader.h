// Test reader over the library's Reader: passes every stream of one input through unchanged.
#pragma once

#include "Reader.h"

// Header packets (packet 0, Vorbis packets 1 and 2, the OGM comment packet) go out one per page with
// granule 0; data packets get their granule from the stream record and go through the packetizer's
// hold (text directly). This is the single-input behaviour both tools share.
class RemuxReader : public Reader {
 public:
  RemuxReader(const char* file_name, SerialGenerator* generator, ogm_variant variant = ogm_variant::slicer);
  int read() override;
  void init_streams() override;

 protected:
  void prepare_packet(packetizer_mesh* node, ogg_packet* packet) override;
  const char* module() const override { return "RemuxReader"; }
};
