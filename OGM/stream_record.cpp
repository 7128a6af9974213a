// Per-input-stream record of a reader: libogg input state, kind, rate, Vorbis info and granule counters.
#include "stream_record.h"

stream_record::stream_record(uint32_t serial, stream_kind k) {
  init_ok = ogg_stream_init(&input, libogg_serial(serial)) == 0;
  vorbis_info_init(&vi);
  vorbis_comment_init(&vc);
  set_kind(k);
}

stream_record::~stream_record() {
  ogg_stream_clear(&input);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
}

void stream_record::set_kind(stream_kind k) {
  kind = k;
  start_granule = (k == kind_video || k == kind_theora || k == kind_text) ? 0 : 1;
  // Video frame n carries granule n, so its counter starts one below the first frame; audio counts
  // samples from 0; text is stamped with its start.
  current_granule = k == kind_text ? 0 : start_granule - 1;
  previous_blocksize = 0;
  theora_frame = -1;
  theora_key = 0;
}

bool stream_record::stamp_packet(ogg_packet* packet) {
  packet->granulepos = granule_in_range(packet->granulepos);
  if (kind == kind_theora) {
    if (theora_is_header(*packet)) return false;
    if (packet->granulepos >= 0) {
      theora_key = theora_key_index(packet->granulepos, theora);
      theora_frame = theora_frame_index(packet->granulepos, theora);
    } else {
      // Every packet is one frame; a key frame restarts the offset.
      ++theora_frame;
      if (theora_is_keyframe(*packet) || theora_key > theora_frame) theora_key = theora_frame;
      packet->granulepos = theora_granule(theora_frame, theora_key, theora);
    }
    current_granule = packet->granulepos;
    return false;
  }
  if (packet->granulepos != -1 && kind != kind_text) {
    current_granule = packet->granulepos;
    if (kind == kind_vorbis) {
      const long b = vorbis_packet_blocksize(&vi, packet);
      if (b > 0) previous_blocksize = b;
    }
    return false;
  }
  if (kind == kind_vorbis) {
    const long b = vorbis_packet_blocksize(&vi, packet);
    if (b > 0) {
      // The first audio packet only primes the decoder: it yields no samples.
      if (previous_blocksize > 0) current_granule = granule_add(current_granule, (previous_blocksize + b) / 4);
      previous_blocksize = b;
    }
    packet->granulepos = current_granule;
    return false;
  }
  if (ogm_is_header(*packet)) return false;
  bool doubted = false;
  const int64_t d = ogm_packet_duration(*packet, rate, &doubted);
  if (kind == kind_text) {
    // Subtitles are sparse and may overlap: a packet that carries its start (its granule) keeps
    // it; counting the durations before it would pull it forward over a stretch without
    // subtitles, or push it back behind one that is still showing.
    if (packet->granulepos >= 0) current_granule = packet->granulepos;
    packet->granulepos = current_granule;
    current_granule = granule_add(current_granule, d);
  } else {
    current_granule = granule_add(current_granule, d);
    packet->granulepos = current_granule;
  }
  return doubted;
}
