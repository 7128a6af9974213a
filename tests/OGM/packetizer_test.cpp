// Packetizer: page times, the one-packet hold, end of stream, the packet queue, reset, variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "Packetizer.h"
#include "SerialGenerator.h"
#include "ogm_test_util.h"
#include "prog_event.h"

using ogmtest::console_capture;

namespace {
stream_header make_header(int64_t time_unit, int64_t spu) {
  stream_header h;
  h.time_unit = time_unit;
  h.samples_per_unit = spu;
  h.buffersize = 100;
  return h;
}

struct test_packet {
  std::vector<unsigned char> data;
  ogg_packet op{};
  test_packet(size_t size, int64_t granule, bool eos = false, unsigned char first = 0x08) : data(size, 0x5a) {
    data[0] = first;
    op.packet = data.data();
    op.bytes = static_cast<long>(size);
    op.granulepos = granule;
    op.e_o_s = eos;
  }
};

std::vector<std::unique_ptr<muxer_page>> drain(Packetizer& p) {
  std::vector<std::unique_ptr<muxer_page>> pages;
  while (p.has_pending()) pages.push_back(p.get_mpage());
  return pages;
}
}  // namespace

struct timing_case {
  const char* name;
  int64_t time_unit, spu, g0;
  bool text;
  std::vector<int64_t> granules;  // one page per packet (direct)
  std::vector<double> times;      // expected page times in microseconds
};

TEST(Packetizer, PageTimesFollowGranulesPerKind) {
  const timing_case cases[] = {
      // 25 fps video: a page is stamped with the end of the page before it.
      {"video", 400000, 1, 0, false, {0, 0, 1, 2, 9}, {0, 0, 0, 80000, 120000}},
      // 8000 Hz audio, start granule 1: granule n ends after n samples.
      {"audio", 10000000, 8000, 1, false, {0, 1024, 2048, 4096}, {0, 0, 128000, 256000}},
      // text (1 ms granules) carries its own end time.
      {"text", 10000, 1, 0, true, {0, 1000, 5000}, {0, 1001000, 5001000}},
      // a page on which no packet ends (-1) keeps the running time and does not move it.
      {"no granule", 400000, 1, 0, false, {0, 4, -1, 6}, {0, 0, 200000, 200000}},
  };
  for (const auto& c : cases) {
    SerialGenerator gen(SerialGenerator::sequential, true);
    Packetizer p(77, &gen, make_header(c.time_unit, c.spu), 0.0, c.text, c.g0);
    for (int64_t g : c.granules) {
      test_packet pk(20, g);
      p.process_packet(&pk.op, true);
    }
    auto pages = drain(p);
    ASSERT_EQ(pages.size(), c.times.size()) << c.name;
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_DOUBLE_EQ(pages[i]->time_us, c.times[i]) << c.name << " page " << i;
    EXPECT_TRUE(pages[0]->first) << c.name;
    EXPECT_TRUE(ogg_page_bos(&pages[0]->page)) << c.name;
    EXPECT_FALSE(pages[1]->first) << c.name;
  }
}

TEST(Packetizer, TimeOffsetShiftsGranulesAndTheSecondPage) {
  SerialGenerator gen(SerialGenerator::sequential, true);
  Packetizer p(5, &gen, make_header(400000, 1), 1000.0, false, 0);  // 1 s at 25 fps = 25 granules
  EXPECT_EQ(p.granule_offset(), 25);
  EXPECT_EQ(p.last_granule(), 25);
  test_packet header(57, 0, false, 0x01), frame(30, 4);
  p.process_packet(&header.op, true);
  p.process_packet(&frame.op, true);
  auto pages = drain(p);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(ogg_page_granulepos(&pages[0]->page), 0);  // granule 0 stays 0
  EXPECT_EQ(ogg_page_granulepos(&pages[1]->page), 29);
  EXPECT_DOUBLE_EQ(pages[1]->time_us, 1000000.0);
}

TEST(Packetizer, HoldPaginatesAPacketWhenTheNextArrivesAndEndOfStreamFlushes) {
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  Packetizer p(9, &gen, make_header(400000, 1), 0.0, false, 0);
  EXPECT_EQ(p.output_serial(), 0u);
  test_packet h(57, 0, false, 0x01), a(100, 0), b(100, 1);
  p.process_packet(&h.op, true);  // the first page goes out on its own
  EXPECT_EQ(drain(p).size(), 1u);
  p.process_packet(&a.op, false);
  EXPECT_TRUE(p.holds_packet());
  EXPECT_FALSE(p.has_pending());
  p.process_packet(&b.op, false);  // a goes into the stream; a 100-byte packet fills no page
  EXPECT_FALSE(p.has_pending());
  p.produce_eos_packet(true);
  EXPECT_TRUE(p.is_ended());
  auto pages = drain(p);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(ogg_page_eos(&pages[0]->page));
  EXPECT_EQ(ogg_page_packets(&pages[0]->page), 2);
  EXPECT_EQ(ogg_page_granulepos(&pages[0]->page), 1);
  EXPECT_EQ(ogmtest::count_of(cap.out(), "Status in     Packetizer : EOS reached\n"), 1u);
  test_packet late(10, 2);
  p.process_packet(&late.op, true);
  EXPECT_NE(cap.err().find("Trying to process a new Page after EOS declared\n"), std::string::npos);
  p.produce_eos_packet(true);
  EXPECT_NE(cap.err().find("Trying to produce EOS Packet while EOS already reached\n"), std::string::npos);
  EXPECT_FALSE(p.has_pending());
}

// With nothing held, the stream ends on the last packet it took wherever that packet still is; only
// a packet already taken away as a page gets a closing packet of its own, and that one is never empty
// for an OGM stream (readers refuse an OGM packet without its first byte).
TEST(Packetizer, EndOfStreamWithNothingHeldEndsOnTheLastPacket) {
  struct eos_case {
    const char* name;
    bool vorbis;
    bool taken;            // the last packet's page was taken before the end
    bool marker;           // the end comes as an input's empty end-of-stream packet, not produce_eos_packet
    size_t pages;          // pages pending after the end
    long last_body;        // body length of the last of them
  };
  const eos_case cases[] = {
      {"page still pending: it is flagged", false, false, false, 1, 50},
      {"page taken: a one-byte OGM packet", false, true, false, 1, 1},
      {"page taken, Vorbis: an empty packet", true, true, false, 1, 0},
      {"input's empty end packet: not copied", false, false, true, 1, 50},
      {"input's empty end packet after a taken page", false, true, true, 1, 1},
  };
  for (const eos_case& c : cases) {
    SCOPED_TRACE(c.name);
    console_capture cap;
    SerialGenerator gen(SerialGenerator::sequential, true);
    Packetizer p(9, &gen, make_header(400000, 1), 0.0, false, 0);
    p.set_vorbis(c.vorbis);
    test_packet header(57, 0, false, 0x01);
    p.process_packet(&header.op, true);
    drain(p);
    test_packet a(50, 7, false, 0x00);
    p.process_packet(&a.op, true);
    if (c.taken) drain(p);
    if (c.marker) {
      test_packet end(1, 7, true);
      end.op.bytes = 0;
      p.process_packet(&end.op, true);
    } else {
      p.produce_eos_packet(true);
    }
    EXPECT_TRUE(p.is_ended());
    auto pages = drain(p);
    ASSERT_EQ(pages.size(), c.pages);
    ogg_page& last = pages.back()->page;
    EXPECT_TRUE(ogg_page_eos(&last));
    EXPECT_EQ(ogg_page_granulepos(&last), 7);
    EXPECT_EQ(last.body_len, c.last_body);
    if (c.last_body == 1) {
      EXPECT_EQ(last.body[0], 0x00);  // a data packet, no length bytes, no payload
    }
    // The flag was set after libogg made the page: its checksum still holds.
    ogg_page check = last;
    std::vector<unsigned char> bytes(last.header, last.header + last.header_len);
    check.header = bytes.data();
    ogg_page_checksum_set(&check);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), last.header));
  }
  // Nothing processed at all: no packet is made, the stream just ends.
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  Packetizer idle(10, &gen, make_header(400000, 1), 0.0, false, 0);
  idle.produce_eos_packet(true);
  EXPECT_TRUE(idle.is_ended());
  EXPECT_FALSE(idle.has_pending());
}

TEST(Packetizer, EndOfStreamReachesALastPacketStillInTheStream) {
  // Queued packets released without a flush stay in the libogg stream; the end flags their page.
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  Packetizer p(9, &gen, make_header(400000, 1), 0.0, false, 0);
  test_packet header(57, 0, false, 0x01);
  p.process_packet(&header.op, true);
  drain(p);
  test_packet a(30, 3, false, 0x00), b(30, 4, false, 0x00);
  p.queue_packet(&a.op, true);
  p.queue_packet(&b.op, true);
  p.flush_queue(false);
  EXPECT_FALSE(p.has_pending());
  p.produce_eos_packet(false);
  auto pages = drain(p);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(ogg_page_eos(&pages[0]->page));
  EXPECT_EQ(ogg_page_granulepos(&pages[0]->page), 4);
  EXPECT_EQ(pages[0]->page.body_len, 60);
}

TEST(Packetizer, CutterEndsPartWithoutEndingTheStreamMergerAlwaysEnds) {
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  Packetizer cutter(1, &gen, make_header(400000, 1), 0.0, false, 0, ogm_variant::slicer);
  Packetizer merger(2, &gen, make_header(400000, 1), 0.0, false, 0, ogm_variant::merger);
  for (Packetizer* p : {&cutter, &merger}) {
    test_packet a(50, 3);
    p->process_packet(&a.op, false);
    p->produce_eos_packet(false);
    auto pages = drain(*p);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(ogg_page_eos(&pages[0]->page));  // the held packet was marked as the last one
  }
  EXPECT_TRUE(cutter.is_running());
  EXPECT_TRUE(merger.is_ended());
  EXPECT_EQ(ogmtest::count_of(cap.out(), "EOS reached"), 1u);

  // A reset starts the cutter's stream again: page numbering restarts with a BOS page.
  cutter.reset(false);
  EXPECT_TRUE(cutter.bos_pending());
  test_packet h(57, 0, false, 0x01);
  cutter.process_packet(&h.op, true);
  auto pages = drain(cutter);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(ogg_page_bos(&pages[0]->page));
  EXPECT_EQ(ogg_page_pageno(&pages[0]->page), 0);
  EXPECT_EQ(page_serial(&pages[0]->page), cutter.output_serial());
  EXPECT_TRUE(pages[0]->first);
  EXPECT_DOUBLE_EQ(pages[0]->time_us, 0.0);

  // An ended stream comes back only when forced.
  merger.reset(false);
  EXPECT_TRUE(merger.is_ended());
  merger.reset(true);
  EXPECT_TRUE(merger.is_running());
}

TEST(Packetizer, EmptyHoldWarningWordingDependsOnVariant) {
  SerialGenerator gen(SerialGenerator::sequential, true);
  Packetizer cutter(1, &gen, make_header(400000, 1), 0.0, false, 0, ogm_variant::slicer);
  Packetizer merger(2, &gen, make_header(400000, 1), 0.0, false, 0, ogm_variant::merger);
  {
    console_capture cap;
    cutter.process_buffer_packet();
    EXPECT_NE(cap.err().find("Trying to process buffered Packet while there is no Packet in buffer\n"), std::string::npos);
  }
  console_capture cap;
  merger.process_buffer_packet();
  EXPECT_NE(cap.err().find("Trying to process buffered Packet while there is no Packet in buffer!\n"), std::string::npos);
}

TEST(Packetizer, QueueReleasesReadyHeadAndInvertsTheRest) {
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  Packetizer p(4, &gen, make_header(10000, 1), 0.0, true, 0);
  int ended_calls = 0;
  p.on_stream_end = [&](Packetizer&) { ++ended_calls; };
  test_packet h(57, 0, false, 0x01), a(10, 100), b(10, 200), c(10, 300, true);
  p.process_packet(&h.op, true);  // the first page of a stream always carries granule 0
  ASSERT_EQ(drain(p).size(), 1u);
  p.queue_packet(&a.op, true);
  p.queue_packet(&b.op, false);
  p.queue_packet(&c.op, true);
  a.data[1] = 0;  // the queue holds copies
  p.flush_queue(true);
  auto pages = drain(p);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(ogg_page_granulepos(&pages[0]->page), 100);
  EXPECT_EQ(pages[0]->page.body[1], 0x5a);
  EXPECT_EQ(p.queued_count(), 2u);
  p.flush_queue(true);  // b became ready, c did not
  pages = drain(p);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(ogg_page_granulepos(&pages[0]->page), 200);
  EXPECT_EQ(ended_calls, 0);
  p.flush_queue(true);  // c, the end of the stream
  pages = drain(p);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(ogg_page_eos(&pages[0]->page));
  EXPECT_TRUE(p.is_ended());
  EXPECT_EQ(ended_calls, 1);
  EXPECT_FALSE(p.has_queued());
}

TEST(Packetizer, MissingPagesAndLeftoversAreWarnedAbout) {
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  {
    Packetizer p(4, &gen, make_header(400000, 1), 0.0, false, 0);
    EXPECT_EQ(gen.serials(), std::vector<uint32_t>{0});
    EXPECT_EQ(p.get_mpage(), nullptr);
    EXPECT_DOUBLE_EQ(p.first_time(), static_cast<double>(FLT_MAX));
    EXPECT_NE(cap.err().find("Warnning in Packetizer::get_mpage (Packetizer) @ "), std::string::npos);
    EXPECT_NE(cap.err().find("No pending muxer_page available\n"), std::string::npos);
    test_packet a(10, 1);
    p.process_packet(&a.op, true);
    p.queue_packet(&a.op, false);
  }
  EXPECT_TRUE(gen.serials().empty());  // the serial is free again
  EXPECT_NE(cap.err().find("There was still muxer_pages pending when finishing the process ...\n"), std::string::npos);
  EXPECT_NE(cap.err().find("There was still packets pending when finishing the process ...\n"), std::string::npos);
  EXPECT_THROW(Packetizer(1, nullptr, make_header(400000, 1), 0.0, false, 0), prog_event);
  EXPECT_NE(cap.err().find("NULL SerialGenerator given"), std::string::npos);
}

TEST(PacketCopy, CopiesAreIndependentAndNullSourcesRaise) {
  test_packet a(12, 42, true);
  packet_copy copy = copy_ogg_packet(&a.op);
  a.data[3] = 0;
  EXPECT_EQ(copy->bytes, 12);
  EXPECT_EQ(copy->granulepos, 42);
  EXPECT_TRUE(copy->e_o_s);
  EXPECT_EQ(copy->packet[3], 0x5a);
  packet_copy moved = std::move(copy);
  EXPECT_EQ(moved->packet[3], 0x5a);
  try {
    copy_ogg_packet(nullptr);
    FAIL();
  } catch (const prog_event& e) {
    EXPECT_EQ(e.message, "Trying to copy a NULL ogg_packet");
  }
  console_capture cap;
  a.op.bytes = -3;
  packet_copy empty = copy_ogg_packet(&a.op);
  EXPECT_EQ(empty->bytes, 0);
  EXPECT_NE(cap.err().find("Copying an empty ogg_packet\n"), std::string::npos);
}

TEST(PacketCopy, DurationRewriteKeepsFlagsAndPayload) {
  struct duration_case {
    std::string in;
    int64_t duration;
    std::string out;
  };
  const duration_case cases[] = {
      {std::string("\x08" "abc", 4), 300, std::string("\x88\x2c\x01" "abc", 6)},   // grows to two bytes
      {std::string("\x40\x05" "hi", 4), 3, std::string("\x40\x03" "hi", 4)},       // same count
      {std::string("\x88\x00\x01" "x", 4), 2, std::string("\x88\x02\x00" "x", 4)},  // keeps its two bytes
      {std::string("\x00", 1), 70000, std::string("\xc0\x70\x11\x01", 4)},          // three bytes, empty text
  };
  for (const auto& c : cases) {
    test_packet p(c.in.size(), 1234);
    std::copy(c.in.begin(), c.in.end(), p.data.begin());
    packet_copy out = copy_with_duration(&p.op, c.duration);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->packet), static_cast<size_t>(out->bytes)), c.out)
        << c.duration;
    EXPECT_EQ(out->granulepos, 1234);
    EXPECT_EQ(ogm_packet_duration(*out.get()), c.duration);
  }
}
