// Test reader over the library's Reader: passes every stream of one input through unchanged.
#include "RemuxReader.h"

#include "report.h"

// Streams are identified as part of construction, so a reader is ready for prepare_mpages as soon
// as it exists.
RemuxReader::RemuxReader(const char* file_name, SerialGenerator* generator, ogm_variant variant)
    : Reader(file_name, generator, 8192, 0.0, variant) {
  init_streams();
}

int RemuxReader::read() { return dispatch_next_page(); }

void RemuxReader::init_streams() { identify_streams(); }

void RemuxReader::prepare_packet(packetizer_mesh* node, ogg_packet* packet) {
  stream_record& rec = *node->stream;
  Packetizer& out = *node->packetizer;
  const bool vorbis = rec.kind == kind_vorbis;
  // Packet 0 is always a header. For Vorbis, packets 1 and 2 are headers too. For any other
  // stream, packet 1 counts as a header only if ogm_is_comment accepts it.
  const bool header = packet->packetno == 0 || (vorbis && packet->packetno <= 2) ||
                      (!vorbis && packet->packetno == 1 && ogm_is_comment(*packet));
  if (header) {
    // Vorbis comment and setup headers are fed to libvorbis into the stream record's info and
    // comment. An invalid one is reported and then ends the run through fail.
    if (vorbis && packet->packetno > 0) {
      if (vorbis_synthesis_headerin(&rec.vi, &rec.vc, packet) < 0) {
        report_error("RemuxReader::prepare_packet", module(), __LINE__,
                     "Vorbis stream indicated, but \"header\" Packet %d is invalid\n", static_cast<int>(packet->packetno));
        fail("RemuxReader::prepare_packet", __LINE__);
      }
      ++rec.vorbis_headers;
    }
    // Headers are forced to granule 0 whatever the input page carried. They pass `true` as the
    // second argument, the same value a text stream passes for its data packets.
    packet->granulepos = 0;
    out.process_packet(packet, true);
    return;
  }
  // Data packets take their granule from the stream record before the packetizer sees them.
  rec.stamp_packet(packet);
  out.process_packet(packet, node->text);
}
