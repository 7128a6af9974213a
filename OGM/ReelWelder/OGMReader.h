// The merger's reader: re-multiplexes every input in turn, continuing the reference's streams.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "Reader.h"
#include "name_mesh.h"

class OGMReader : public Reader {
 public:
  // Reads inputs[0] (the reference) first; inputs must be mapped (map_streams, set_ends_here) and
  // their comments merged, and must outlive the reader, as must generator. A reference that does
  // not start with "OggS" is fatal ("File %s is not a valid Ogg/Ogm file").
  OGMReader(const input_list& inputs, SerialGenerator* generator, int page_buffer_size, double time_offset_ms);

  int read() override;
  void init_streams() override;
  // At the end of an input only the streams that end there produce their end-of-stream packet.
  void produce_eos_packets(bool report) override;

  // Moves to the next input (fatal when it cannot be opened): the nodes' input states take the
  // serials of the streams mapped to them, and the pages of that input are routed by mapping.
  void next_input();
  bool has_next_input() const { return current_ + 1 < inputs_.size(); }
  size_t current_input() const { return current_; }
  // Input `input` has given the join an audio or video data packet so far (any data packet when
  // the streams joined hold neither audio nor video).
  bool gave_packets(size_t input) const;

 protected:
  void prepare_packet(packetizer_mesh* node, ogg_packet* packet) override;
  const char* module() const override { return "OGMReader"; }

 private:
  // The stream of the current input that continues reference stream ref_serial.
  const serials_mesh* current_stream(uint32_t ref_serial) const;
  // The merged comment packet of a reference stream, written once (nullptr when the stream has no
  // comments or libvorbis cannot write them).
  const packet_copy* merged_comments(uint32_t ref_serial);
  void process_comment_packet(packetizer_mesh* node, ogg_packet* original);

  // Vorbis: counts the packet's samples in its own input and returns how many samples the
  // stream's last packet in the output ends short of the count (its input's end trim), else 0. A
  // packet of a stream that goes on in the next input loses its granule so that it is counted.
  int64_t vorbis_joint_granule(packetizer_mesh* node, ogg_packet* packet, const serials_mesh* stream);

  // Per reference serial, the samples counted in the current input so far.
  struct own_count {
    int64_t samples = 0;
    long previous_blocksize = 0;
    long last_yield = 0;
  };
  std::map<uint32_t, own_count> own_counts_;
  // Per input, the data packets handed to the packetizers: audio and video, and all of them.
  std::vector<int64_t> media_packets_;
  std::vector<int64_t> data_packets_;
  // Where each stream of an input ends, by the serial its pages carry (Reader::set_last_pages).
  static std::map<uint32_t, int64_t> last_pages_of(const name_mesh& input);
  const input_list& inputs_;
  size_t current_ = 0;
  std::map<uint32_t, std::optional<packet_copy>> merged_;  // by reference serial
};
