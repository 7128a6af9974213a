// Stream mapping: which later streams continue which reference streams, the report, ends and start times.
#include <gtest/gtest.h>

#include <cstring>

#include "ogm_format.h"
#include "stream_mapping.h"

namespace {

// Every header gets the subtype "XVID", size 56 and default_len 1; to_bytes fills a 57-byte
// buffer, which is then padded with zeros or cut to length.
std::vector<unsigned char> ogm_header(const char* type, int64_t time_unit, int64_t spu, int32_t buffersize = 8192,
                                      size_t length = 57) {
  stream_header h;
  h.set_type(type, "XVID");
  h.size = 56;
  h.time_unit = time_unit;
  h.samples_per_unit = spu;
  h.default_len = 1;
  h.buffersize = buffersize;
  std::vector<unsigned char> bytes(57);
  h.to_bytes(bytes.data());
  bytes.resize(length, 0);
  return bytes;
}

// Builds an ogg_packet over the given bytes, marked as a beginning-of-stream packet, and stores it
// in dest through copy_ogg_packet.
void set_packet(packet_copy* dest, const std::vector<unsigned char>& bytes) {
  ogg_packet p{};
  p.packet = const_cast<unsigned char*>(bytes.data());
  p.bytes = static_cast<long>(bytes.size());
  p.b_o_s = 1;
  copy_ogg_packet(&p, dest);
}

// A stream whose first packet is the given header and which has no setup header.
std::unique_ptr<serials_mesh> ogm_stream(int serial, const std::vector<unsigned char>& header) {
  auto s = std::make_unique<serials_mesh>(serial);
  set_packet(&s->first_packet, header);
  return s;
}

// The identification packet is only its type byte and "vorbis"; the rate and channels come from
// vi, and two streams can differ in their setup header by setup_byte alone.
std::unique_ptr<serials_mesh> vorbis_stream(int serial, int rate, int channels, unsigned char setup_byte) {
  auto s = std::make_unique<serials_mesh>(serial);
  s->vorbis = true;
  s->vi.version = 0;
  s->vi.rate = rate;
  s->vi.channels = channels;
  set_packet(&s->first_packet, {1, 'v', 'o', 'r', 'b', 'i', 's'});
  set_packet(&s->setup_header, {5, 'v', 'o', 'r', 'b', 'i', 's', setup_byte});
  s->has_setup = true;
  return s;
}

// A Theora stream with its identification header and a setup header ending in setup_byte.
std::unique_ptr<serials_mesh> theora_stream(int serial, const std::vector<unsigned char>& ident,
                                            unsigned char setup_byte) {
  // Built on ogm_stream, so the identification header is its first packet; the setup header starts
  // with 0x82 and "theora".
  auto s = ogm_stream(serial, ident);
  set_packet(&s->setup_header, {0x82, 't', 'h', 'e', 'o', 'r', 'a', setup_byte});
  s->has_setup = true;
  return s;
}

// With time units of 100 ns, 400000 is 40 ms per frame, 25 fps; the audio header's 8000 samples
// per 10000000 units give 8000 Hz.
const auto kVideo = ogm_header("video", 400000, 1);
const auto kAudio = ogm_header("audio", 10000000, 8000);

TEST(StreamMapping, StreamsMatchOnTheirHeaders) {
  const auto video = ogm_stream(1, kVideo);
  const auto audio = ogm_stream(4, kAudio);
  const auto vorbis = vorbis_stream(2, 44100, 2, 7);
  // A Theora identification header; theora_changed differs from it in its last byte alone.
  const unsigned char theora_bytes[] = {0x80, 't', 'h', 'e', 'o', 'r', 'a', 3, 2, 1};
  const std::vector<unsigned char> theora(theora_bytes, theora_bytes + sizeof theora_bytes);
  std::vector<unsigned char> theora_changed = theora;
  theora_changed.back() = 9;
  const auto other = ogm_stream(3, theora);
  const auto theora_setup = theora_stream(5, theora, 5);
  // The reference is held by reference to streams that live through the whole test; each later
  // stream is owned by its case.
  const struct {
    const char* what;
    const serials_mesh& ref;
    std::unique_ptr<serials_mesh> later;
    bool match;
  } cases[] = {
      {"same OGM header", *video, ogm_stream(9, kVideo), true},
      {"buffer size is not compared", *video, ogm_stream(9, ogm_header("video", 400000, 1, 65536)), true},
      {"other frame rate", *video, ogm_stream(9, ogm_header("video", 417083, 1)), false},
      {"other stream type", *video, ogm_stream(9, ogm_header("audio", 400000, 1)), false},
      {"other length", *video, ogm_stream(9, ogm_header("video", 400000, 1, 8192, 58)), false},
      {"audio rate", *audio, ogm_stream(9, ogm_header("audio", 10000000, 11025)), false},
      {"Vorbis against OGM", *video, vorbis_stream(9, 44100, 2, 7), false},
      {"same Vorbis", *vorbis, vorbis_stream(9, 44100, 2, 7), true},
      {"Vorbis rate", *vorbis, vorbis_stream(9, 22050, 2, 7), false},
      {"Vorbis channels", *vorbis, vorbis_stream(9, 44100, 1, 7), false},
      {"Vorbis setup header", *vorbis, vorbis_stream(9, 44100, 2, 8), false},
      {"other header, same bytes", *other, ogm_stream(9, theora), true},
      {"other header, one byte off", *other, ogm_stream(9, theora_changed), false},
      {"same Theora setup header", *theora_setup, theora_stream(9, theora, 5), true},
      {"Theora setup header", *theora_setup, theora_stream(9, theora, 6), false},
      {"Theora setup header missing", *theora_setup, ogm_stream(9, theora), false},
  };
  // streams_match takes the reference stream first and the later stream second.
  for (const auto& c : cases) EXPECT_EQ(streams_match(c.ref, *c.later), c.match) << c.what;
}

// Three inputs named a.ogm, b.ogm and c.ogm, each with no streams yet.
input_list three_inputs() {
  input_list inputs;
  for (const char* name : {"a.ogm", "b.ogm", "c.ogm"}) {
    inputs.push_back(std::make_unique<name_mesh>());
    inputs.back()->name = name;
  }
  return inputs;
}

TEST(StreamMapping, LaterStreamsTakeTheFirstFreeMatchingReferenceStream) {
  input_list inputs = three_inputs();
  // Reference: video, two identical audio streams, a text stream.
  inputs[0]->streams.push_back(ogm_stream(10, kVideo));
  inputs[0]->streams.push_back(ogm_stream(11, kAudio));
  inputs[0]->streams.push_back(ogm_stream(12, kAudio));
  // The text header has time unit 10000 and one sample per unit.
  inputs[0]->streams.push_back(ogm_stream(13, ogm_header("text", 10000, 1)));
  // Second: both audio streams (in the other order of serials), the video, an unknown one.
  inputs[1]->streams.push_back(ogm_stream(22, kAudio));
  inputs[1]->streams.push_back(ogm_stream(21, kAudio));
  inputs[1]->streams.push_back(ogm_stream(20, kVideo));
  inputs[1]->streams.push_back(ogm_stream(23, ogm_header("audio", 10000000, 22050)));
  // Third: video and text; the text stream ended with the reference, so it stays out.
  inputs[2]->streams.push_back(ogm_stream(30, kVideo));
  inputs[2]->streams.push_back(ogm_stream(33, ogm_header("text", 10000, 1)));
  // set_ends_here needs the mapping made by map_streams just before it.
  map_streams(inputs);
  set_ends_here(inputs);

  // Stream 22 takes 11, the first matching audio; 21 then takes 12, as 11 is taken; 23 at 22050 Hz
  // matches none; 33 gets -1, as the comment above says.
  EXPECT_EQ(mapping_report(inputs),
            "Will apply the following streams mapping (-1 means no mapping) :\n"
            "Reference file (first one) : a.ogm\nStreams : 10, 11, 12, 13\n"
            "Next file : b.ogm\nStreams : 22->11, 21->12, 20->10, 23->-1\n"
            "Next file : c.ogm\nStreams : 30->10, 33->-1\n");
  const struct {
    size_t input;
    int serial;
    bool ends;
  } ends[] = {{0, 10, false}, {0, 11, false}, {0, 12, false}, {0, 13, true}, {1, 22, true},
              {1, 21, true},  {1, 20, false}, {2, 30, true},  {2, 33, true}};
  // A stream ends in its input when no later input continues it: the audio ends in b because c has
  // none, while video 20 goes on in c.
  for (const auto& e : ends) EXPECT_EQ(inputs[e.input]->find(e.serial)->ends_here, e.ends) << e.serial;
}

TEST(StreamMapping, StartTimesFollowTheVideoStream) {
  input_list inputs = three_inputs();
  inputs[0]->streams.push_back(ogm_stream(1, kVideo));
  inputs[0]->streams.push_back(vorbis_stream(2, 44100, 2, 7));
  // Video granules count from frame 0, so 124 means 125 frames, 5 s; Vorbis granules count
  // samples, so 264600 / 44100 is 6 s.
  inputs[0]->streams[0]->last_granule = 124;     // 125 frames at 25 fps: 5 s
  inputs[0]->streams[1]->last_granule = 264600;  // 6 s of audio: the video decides
  inputs[1]->streams.push_back(ogm_stream(5, kVideo));
  inputs[1]->streams[0]->last_granule = 49;      // 2 s
  // The third has no video: its longest stream counts.
  inputs[2]->streams.push_back(vorbis_stream(2, 44100, 2, 7));
  inputs[2]->streams.push_back(ogm_stream(3, kAudio));
  inputs[2]->streams[0]->last_granule = 44100;
  inputs[2]->streams[1]->last_granule = 24000;  // 3 s at 8000 Hz
  map_streams(inputs);
  // Input b starts after a's 5 s of video; c starts after b's 2 s, at 7000 ms.
  set_start_times(inputs, 1);
  EXPECT_DOUBLE_EQ(inputs[0]->start_ms, 0.0);
  EXPECT_DOUBLE_EQ(inputs[1]->start_ms, 5000.0);
  EXPECT_DOUBLE_EQ(inputs[2]->start_ms, 7000.0);
  // Without video, c's length is its longest stream: the 3 s audio beats 44100 Vorbis samples, 1
  // s.
  EXPECT_DOUBLE_EQ(inputs[2]->duration_ms, 3000.0);
}

}  // namespace
