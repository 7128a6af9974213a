// Granule accounting of the stream record: packets stamped from durations and Vorbis block sizes
// land on the granules the writer put on its pages; OGM length bytes and the stream header block.
#include <gtest/gtest.h>

#include <limits>

#include "ogm_format.h"
#include "ogm_test_util.h"
#include "run_process.h"
#include "stream_record.h"

using testsupport::TempDir;

namespace {
ogg_packet as_packet(const std::string& bytes, int64_t granule, int64_t packetno) {
  ogg_packet op{};
  op.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
  op.bytes = static_cast<long>(bytes.size());
  op.granulepos = granule;
  op.packetno = packetno;
  op.b_o_s = packetno == 0;
  return op;
}
}  // namespace

TEST(StreamRecord, ComputedGranulesMatchThePagesOfEachKind) {
  TempDir dir;
  const std::string path = dir.file("f.ogm");
  ogmtest::make_fixture(path, {"video:frames=60,lenbytes=0", "vorbis:seconds=12", "audio:seconds=3,packet=700",
                               "text:subs=0.5+1/A;4+2/B"});
  const auto file = ogmtest::read_packets(path);
  const stream_kind kinds[] = {kind_video, kind_vorbis, kind_audio, kind_text};
  for (size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const int serial = file.serial_order[s];
    const auto& packets = file.packets.at(serial);
    const auto& granules = file.granules.at(serial);
    stream_record rec(serial, kinds[s]);
    const size_t headers = kinds[s] == kind_vorbis ? 3 : 2;
    for (size_t i = 0; i < headers; ++i) {
      ogg_packet op = as_packet(packets[i], 0, static_cast<int64_t>(i));
      if (kinds[s] == kind_vorbis) {
        ASSERT_EQ(vorbis_synthesis_headerin(&rec.vi, &rec.vc, &op), 0);
      }
    }
    int compared = 0;
    for (size_t i = headers; i + 1 < packets.size(); ++i) {  // the last Vorbis packet may end short
      ogg_packet op = as_packet(packets[i], -1, static_cast<int64_t>(i));
      rec.stamp_packet(&op);
      if (granules[i] != -1 || kinds[s] == kind_text) {
        EXPECT_EQ(op.granulepos, granules[i]) << "packet " << i;
        ++compared;
      }
    }
    EXPECT_GT(compared, 1);
  }
}

TEST(StreamRecord, CarriedGranulesResetTheCountTextKeepsItsStart) {
  stream_record video(1, kind_video);
  EXPECT_EQ(video.start_granule, 0);
  std::string frame = "\x48\x03xx";  // one length byte: 3 frames, key frame
  ogg_packet op = as_packet(frame, -1, 2);
  video.stamp_packet(&op);
  EXPECT_EQ(op.granulepos, 2);  // frames 0..2
  op = as_packet(frame, 100, 3);
  video.stamp_packet(&op);
  EXPECT_EQ(op.granulepos, 100);
  op = as_packet(frame, -1, 4);
  video.stamp_packet(&op);
  EXPECT_EQ(op.granulepos, 103);

  // Text is stamped with its start: its own granule when it carries one (after a stretch without
  // subtitles, or while the one before it still shows), else the running count.
  stream_record text(2, kind_text);
  std::string line = std::string("\x40\x10", 2) + "hi";  // 16 ms
  const struct {
    int64_t carried, stamped;
  } lines[] = {{-1, 0}, {-1, 16}, {5000, 5000}, {5010, 5010}, {-1, 5026}, {0, 0}};
  for (const auto& l : lines) {
    op = as_packet(line, l.carried, 2);
    text.stamp_packet(&op);
    EXPECT_EQ(op.granulepos, l.stamped) << l.carried;
  }
}

TEST(StreamRecord, WildLengthBytesAndGranulesStayInRange) {
  // Seven length bytes announcing 4.6e16 frames: a damaged packet, counted as one frame.
  stream_record video(1, kind_video);
  video.rate = 25.0;
  const std::string wild = std::string("\xc2\x00\x00\x00\x00\x00\x00\xa3", 8) + "xx";
  ogg_packet op = as_packet(wild, -1, 2);
  video.stamp_packet(&op);
  EXPECT_EQ(op.granulepos, 0);
  op = as_packet(wild, -1, 3);
  video.stamp_packet(&op);
  EXPECT_EQ(op.granulepos, 1);
  // An hour of frames is still believed.
  const std::string hour = std::string("\x80\x28\x23", 3) + "x";  // 9000 frames
  op = as_packet(hour, -1, 4);
  video.stamp_packet(&op);
  EXPECT_EQ(op.granulepos, 9001);

  // A page granule at the end of the 64-bit range, then durations counted on from it: the count
  // stops short of the range's end instead of running over it.
  const std::string frame = "\x48\x03xx";
  op = as_packet(frame, std::numeric_limits<int64_t>::max(), 5);
  video.stamp_packet(&op);
  for (int64_t no = 6; no < 9; ++no) {
    op = as_packet(frame, -1, no);
    video.stamp_packet(&op);
    EXPECT_GT(op.granulepos, int64_t{1} << 61) << no;
  }
  // Its time is a large positive one, not a wrapped negative one.
  EXPECT_GT(granule_to_us(std::numeric_limits<int64_t>::max(), 0, 400000, 1), 0.0);
}

TEST(OgmFormat, LengthBytesAndDurations) {
  struct length_case {
    std::string packet;
    int64_t duration;
  };
  const length_case cases[] = {
      {std::string("\x08", 1), 1},                          // no length bytes
      {std::string("\x40\x05", 2), 5},                      // one byte
      {std::string("\x80\x00\x01", 3), 256},                // two bytes, least significant first
      {std::string("\xc0\x01\x00\x00", 4), 1},              // three bytes
      {std::string("\x02\x01\x02\x03\x04", 5), 0x04030201},  // bit 1: four bytes
      {std::string("\x40\x00", 2), 1},                      // zero counts as 1
      {std::string("\x80\x05", 2), 1},                      // truncated: counts as 1
  };
  for (const auto& c : cases) {
    ogg_packet op = as_packet(c.packet, -1, 5);
    EXPECT_EQ(ogm_packet_duration(op), c.duration) << static_cast<int>(static_cast<unsigned char>(c.packet[0]));
  }
  for (int n = 0; n <= 7; ++n) EXPECT_EQ(ogm_length_bytes(ogm_length_bits(n)), n);
}

TEST(OgmFormat, StreamHeaderBlockRoundTripsLittleEndian) {
  stream_header h;
  h.set_type("video", "XVID");
  h.size = 56;
  h.time_unit = 417083;
  h.samples_per_unit = 1;
  h.default_len = 1;
  h.buffersize = 1 << 20;
  h.bits_per_sample = 24;
  h.set_video(720, 576);
  unsigned char bytes[stream_header::size_in_packet];
  h.to_bytes(bytes);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes) + 1, 5), "video");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes) + 9, 4), "XVID");
  EXPECT_EQ(bytes[17], 0x3b);  // 417083 = 0x065d3b
  EXPECT_EQ(bytes[18], 0x5d);
  EXPECT_EQ(bytes[19], 0x06);
  EXPECT_EQ(bytes[45] | bytes[46] << 8, 720);
  stream_header back;
  const std::string block(reinterpret_cast<char*>(bytes), sizeof bytes);
  ogg_packet op = as_packet(block, 0, 0);
  ASSERT_TRUE(stream_header::from_packet(op, &back));
  EXPECT_EQ(back.kind(), kind_video);
  EXPECT_EQ(back.time_unit, 417083);
  EXPECT_EQ(back.video_width(), 720);
  EXPECT_EQ(back.video_height(), 576);
  EXPECT_NEAR(back.rate(), 23.976, 0.001);
  op.bytes = 56;
  EXPECT_FALSE(stream_header::from_packet(op, &back));
  const char* types[][2] = {{"VIDEO", "video"}, {"Audio", "audio"}, {"text", "text"}, {"subs", "unknown"}};
  for (auto& t : types) {
    h.set_type(t[0], "");
    const stream_kind want = std::string(t[1]) == "video" ? kind_video
                             : std::string(t[1]) == "audio" ? kind_audio
                             : std::string(t[1]) == "text"  ? kind_text
                                                            : kind_unknown;
    EXPECT_EQ(h.kind(), want) << t[0];
  }
}
