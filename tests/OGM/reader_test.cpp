// Reader: stream identification and refusals, release order, text streams, end of stream, failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "InputFile.h"
#include "RemuxReader.h"
#include "SerialGenerator.h"
#include "ogm_test_util.h"
#include "prog_event.h"
#include "run_process.h"

using ogmtest::console_capture;
using ogmtest::count_of;
using ogmtest::make_fixture;
using testsupport::TempDir;

namespace {
// One record per page the reader hands out. The progress field is read at the moment the page is
// taken, so a test can tell how far into the file the reader had got when that page left.
struct released {
  int serial;
  double time_us;
  bool first;
  bool bos;
  bool eos;
  double progress;
};

// Drives a reader in the tools' order and records every page it releases.
std::vector<released> drive(Reader& reader) {
  // Pages are recorded in release order; the order across serials is what the tests check.
  std::vector<released> pages;
  auto take = [&](std::unique_ptr<muxer_page> p) {
    pages.push_back({ogg_page_serialno(&p->page), p->time_us, p->first, ogg_page_bos(&p->page) != 0,
                     ogg_page_eos(&p->page) != 0, reader.progress()});
  };
  // One prepare before the first pages so that every stream's header page is available. These
  // pages are drained before any data page is asked for.
  reader.prepare_mpages();
  while (reader.has_first_pages()) take(reader.get_first_pages());
  for (;;) {
    // The reader is prepared again before each check, so it can read further into the file between
    // releases. The loop ends only when nothing is pending even after that read.
    reader.prepare_mpages();
    if (!reader.any_pending()) break;
    take(reader.get_first_mpage());
  }
  return pages;
}
}  // namespace

// The fixture writes input serials 3000, 3101, 3202 and so on. The sequential generator hands out
// output serials 0 to 4 in the order of the packetizer list.
TEST(Reader, IdentifiesEveryKindAndRenumbersInListOrder) {
  TempDir dir;
  const std::string path = dir.file("kinds.ogm");
  make_fixture(path, {"video:frames=50", "vorbis:seconds=2", "audio:seconds=2", "text:seconds=2", "audio:type=midi,seconds=2"});
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  RemuxReader reader(path.c_str(), &gen);
  const auto& nodes = reader.packetizers();
  ASSERT_EQ(nodes.size(), 5u);
  struct expect {
    uint32_t serial;
    stream_kind kind;
    double rate;
    int64_t g0;
    bool text;
    const char* word;
  };
  // The rate is granules per second. For an OGM header it is samples_per_unit * 10,000,000 /
  // time_unit; for example, video with 400000 and 1 gives 25. Audio kinds start at granule 1;
  // video and text start at 0.
  const expect want[] = {
      {3000, kind_video, 25.0, 0, false, "Video"},   {3101, kind_vorbis, 44100.0, 1, false, "Vorbis"},
      {3202, kind_audio, 8000.0, 1, false, "Audio"}, {3303, kind_text, 1000.0, 0, true, "Text"},
      {3404, kind_unknown, 8000.0, 1, false, "Unknown"},
  };
  for (size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(want[i].word);
    EXPECT_EQ(nodes[i]->serial, want[i].serial);
    EXPECT_EQ(nodes[i]->stream->kind, want[i].kind);
    EXPECT_DOUBLE_EQ(nodes[i]->stream->rate, want[i].rate);
    EXPECT_EQ(nodes[i]->stream->start_granule, want[i].g0);
    EXPECT_EQ(nodes[i]->packetizer->start_granule(), want[i].g0);
    EXPECT_EQ(nodes[i]->text, want[i].text);
    EXPECT_EQ(nodes[i]->packetizer->output_serial(), static_cast<uint32_t>(i));
    EXPECT_EQ(reader.find(want[i].serial), nodes[i].get());
    // The status line is matched whole, with its padding. A count of exactly 1 per stream shows
    // that each stream got one packetizer.
    const std::string status = std::string("Status in    RemuxReader : new Packetizer created (handling ") + want[i].word +
                               " stream " + std::to_string(want[i].serial) + " in file " + path + ")\n";
    EXPECT_EQ(count_of(cap.out(), status), 1u);
  }
  // The Vorbis stream's made-up header: time unit 10,000,000 and one sample per granule.
  const stream_header& vh = nodes[1]->stream->header;
  // 10,000,000 / 10,000,000 * 44100 gives the 44100 granules per second checked above.
  EXPECT_EQ(vh.time_unit, 10000000);
  EXPECT_EQ(vh.samples_per_unit, 44100);
  EXPECT_EQ(vh.audio_channels(), 2);
  EXPECT_EQ(vh.buffersize, 8192);
  // Lookups go by input serial. Output serial 1 exists, but no input stream has serial 1.
  EXPECT_EQ(reader.find(1), nullptr);
  EXPECT_TRUE(reader.probe());
  // A second packetizer for a handled serial is refused: the existing node comes back.
  auto extra = std::make_unique<Packetizer>(3000, &gen, vh, 0.0, false, 1);
  // The refused call returns the node that already handles serial 3000, and the list keeps its
  // five entries.
  EXPECT_EQ(reader.add_packetizer(3000, std::move(extra), nullptr, false), nodes[0].get());
  EXPECT_EQ(nodes.size(), 5u);
  EXPECT_NE(cap.err().find("There is already a Packetizer handling stream 3000 in file " + path + "\n"), std::string::npos);
}

// One stream that the reader must refuse. A valid audio stream is written after it, so the refusal
// does not come from an empty file.
struct refusal_case {
  const char* stream;  // the fixture description of the refused stream
  const char* detail;  // %s: the file name
};

TEST(Reader, RefusesStreamsWithoutAValidHeader) {
  const refusal_case cases[] = {
      {"video:header=short", "Invalid Ogg/Ogm stream 3000 in file %s (not beginning with a valid header)\n"},
      {"video:header=badflag", "Invalid Ogg/Ogm stream 3000 in file %s (not beginning with a valid header)\n"},
      {"video:header=timeunit0", "Stream 3000 does not have a valid header information\n"},
      {"text:header=timeunit0", "Stream 3000 does not have a valid header information\n"},
      {"audio:header=spu0", "Stream 3000 does not have a valid header information\n"},
      {"vorbis:broken=1", "Vorbis track indicated but no header found for stream 3000 in file %s\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stream);
    TempDir dir;
    const std::string path = dir.file("bad.ogm");
    make_fixture(path, {c.stream, "audio:seconds=1"});
    std::string detail = c.detail;
    // Only the first "%s" is replaced; each detail has at most one.
    if (const auto at = detail.find("%s"); at != std::string::npos) detail.replace(at, 2, path);
    console_capture cap;
    SerialGenerator gen(SerialGenerator::sequential, true);
    try {
      RemuxReader reader(path.c_str(), &gen);
      ADD_FAILURE() << "accepted";
    } catch (const prog_event& e) {
      EXPECT_EQ(e.level, prog_event::error);
      EXPECT_EQ(e.function.value_or(""), "RemuxReader::init_streams");
      EXPECT_EQ(e.file.value_or(""), "RemuxReader");
      EXPECT_EQ(e.message, "Process aborted due to previous error");
      // The whole error output is this single report. The line it prints is one below the line
      // stored in the exception.
      EXPECT_EQ(cap.err(), "Error in RemuxReader::init_streams (RemuxReader) @ " + std::to_string(e.line - 1) + " : " + detail);
    }
    // A refused file leaves no serial taken in the generator.
    EXPECT_TRUE(gen.serials().empty());
  }
}

TEST(Reader, OldDirectShowStreamIsLeftOutWithOneWarning) {
  TempDir dir;
  const std::string path = dir.file("dshow.ogm");
  // The DirectShow stream's data pages come before the video's second page.
  const auto sum = make_fixture(path, {"dshow:seconds=3", "video:comment=0,keysize=100,size=100,frames=75"});
  // The checks below depend on the DirectShow stream having data pages as well as headers. The
  // third page of the file must belong to it, ahead of the video's second page.
  ASSERT_GT(sum.streams[0].pages, 2);
  const auto file_pages = ogmtest::read_pages(path);
  ASSERT_GE(file_pages.size(), 3u);
  ASSERT_EQ(file_pages[2].serial, 3000) << "fixture layout changed";
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  RemuxReader reader(path.c_str(), &gen);
  ASSERT_EQ(reader.packetizers().size(), 1u);
  EXPECT_EQ(reader.packetizers()[0]->serial, 3101u);
  const auto pages = drive(reader);
  // Only the video stream is kept, so every released page carries output serial 0.
  for (const auto& p : pages) EXPECT_EQ(p.serial, 0);
  EXPECT_EQ(count_of(cap.err(), "Ogg/Ogm file " + path + " contains old file struture, dropped"), 1u);
  // The DirectShow stream has several pages, yet only one warning appears in the whole error
  // output.
  EXPECT_EQ(count_of(cap.err(), "Warnning"), 1u) << cap.err();
}

TEST(Reader, ReleasesFirstPagesInListOrderThenPagesByTime) {
  TempDir dir;
  const std::string path = dir.file("mix.ogm");
  make_fixture(path, {"video:frames=125", "vorbis:seconds=5", "audio:seconds=5", "text:seconds=5"}, "Show");
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  RemuxReader reader(path.c_str(), &gen);
  const auto pages = drive(reader);
  ASSERT_GT(pages.size(), 8u);
  // The first four releases are the header pages, one per stream, in list order.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pages[i].serial, i);
    EXPECT_TRUE(pages[i].bos);
    EXPECT_TRUE(pages[i].first);
  }
  double last = 0;
  std::map<int, int> bos, eos;
  for (size_t i = 0; i < pages.size(); ++i) {
    // Page times must not go back at any point, across all serials; the header pages at time 0 are
    // included.
    EXPECT_GE(pages[i].time_us, last) << "page " << i << " of serial " << pages[i].serial;
    last = pages[i].time_us;
    bos[pages[i].serial] += pages[i].bos;
    eos[pages[i].serial] += pages[i].eos;
  }
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(bos[s], 1) << s;
    EXPECT_EQ(eos[s], 1) << s;
  }
  EXPECT_EQ(reader.state(), Reader::ended);
  for (const auto& node : reader.packetizers()) EXPECT_TRUE(node->packetizer->is_ended());
  EXPECT_EQ(count_of(cap.out(), "Status in     Packetizer : EOS reached\n"), 4u);
  EXPECT_EQ(cap.err(), "");
}

TEST(Reader, TextStreamWithALongGapDoesNotStallTheOthers) {
  TempDir dir;
  const std::string path = dir.file("gap.ogm");
  // The file runs 1500 frames at 25 fps, which is 60 s. The subtitles come at 0 s and 50 s, so the
  // text stream has nothing between them.
  make_fixture(path, {"video:frames=1500", "text:subs=0+1/A;50+1/B,seconds=60"});
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  RemuxReader reader(path.c_str(), &gen);
  const auto pages = drive(reader);
  // The next subtitle page lies at 50 s, five sixths into the file: video pages of the first ten
  // seconds must go out long before the reader gets there.
  int early = 0;
  for (const auto& p : pages) {
    // 10e6 microseconds is 10 s. Each video page up to that time must leave while under 30 % of
    // the file has been read.
    if (p.serial == 0 && !p.first && p.time_us <= 10e6) {
      ++early;
      EXPECT_LT(p.progress, 30.0) << "video page at " << p.time_us / 1e6 << " s";
    }
  }
  EXPECT_GT(early, 50);
  int text_pages = 0;
  for (const auto& p : pages) text_pages += p.serial == 1;
  // Two header pages plus three data pages. The gap between the subtitles takes a page of its own.
  EXPECT_EQ(text_pages, 2 + 3);  // header, comment, and A, the gap, B (one per page)
}

TEST(Reader, CorruptStretchIsSkippedWithAWarning) {
  TempDir dir;
  const std::string path = dir.file("corrupt.ogm");
  // The reader must still reach the end and close every stream, despite the damaged stretch.
  make_fixture(path, {"video:frames=250", "audio:seconds=10"}, "", {{200000, 3000}});
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  RemuxReader reader(path.c_str(), &gen);
  const auto pages = drive(reader);
  EXPECT_GE(count_of(cap.err(), "bytes skipped in file " + path + "\n"), 1u);
  EXPECT_NE(cap.err().find("Warnning in RemuxReader::read (RemuxReader) @ "), std::string::npos);
  EXPECT_EQ(reader.state(), Reader::ended);
  for (const auto& node : reader.packetizers()) EXPECT_TRUE(node->packetizer->is_ended());
}

TEST(Reader, FileWithoutOggPagesIsNotOggAndEndsWithAWarning) {
  TempDir dir;
  const std::string path = dir.file("plain.bin");
  // 10000 bytes with no Ogg capture pattern in them.
  std::ofstream(path, std::ios::binary) << std::string(10000, 'x');
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  RemuxReader reader(path.c_str(), &gen);
  // probe() is false because no stream header was found before the end of the file.
  EXPECT_FALSE(reader.probe());
  EXPECT_NE(cap.err().find("Seems EOF reached while parsing headers of file " + path + "\n"), std::string::npos);
  EXPECT_TRUE(drive(reader).empty());
  EXPECT_EQ(reader.state(), Reader::ended);
}

namespace {
// Fails on its first data packet, as a tool's handler does on a fatal condition.
class failing_reader : public RemuxReader {
 public:
  using RemuxReader::RemuxReader;

 protected:
  void prepare_packet(packetizer_mesh* node, ogg_packet* packet) override {
    // Packets 0 and 1, the headers, pass through. The first data packet fails, so drive() throws
    // while it is releasing pages.
    if (packet->packetno >= 2) fail("failing_reader::prepare_packet", __LINE__);
    RemuxReader::prepare_packet(node, packet);
  }
};
}  // namespace

TEST(Reader, EveryOperationOnAFailedReaderAborts) {
  TempDir dir;
  const std::string path = dir.file("f.ogm");
  make_fixture(path, {"video:frames=50"});
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  failing_reader reader(path.c_str(), &gen);
  EXPECT_THROW(drive(reader), prog_event);
  EXPECT_TRUE(reader.is_failed());
  // Each of the four calls must throw. Each also prints the fatal message once, which gives the
  // count of 4 below.
  for (auto call : std::vector<std::function<void()>>{[&] { reader.prepare_mpages(); }, [&] { reader.any_pending(); },
                                                      [&] { reader.get_first_mpage(); }, [&] { reader.ready(); }}) {
    EXPECT_THROW(call(), prog_event);
  }
  EXPECT_EQ(count_of(cap.err(), "Fatal error has previously occured with the Reader handling file " + path +
                                    ", cannot proceed\n"),
            4u);
}

namespace {
// Goes on with a second file of the same streams when the first ends, as the merger does.
class two_file_reader : public RemuxReader {
 public:
  two_file_reader(const std::string& first, const std::string& second, SerialGenerator* gen)
      : RemuxReader(first.c_str(), gen, ogm_variant::merger), second_(second) {}
  int read() override {
    // A positive result means the first file still had data. An empty second_ means the switch has
    // already happened, so it is done only once.
    const int got = RemuxReader::read();
    if (got > 0 || second_.empty()) return got;
    switch_input(std::make_unique<InputFile>(second_.c_str(), 1 << 16, true));
    second_.clear();
    // libogg's stream state is reset, so buffered data and counters from the first file do not
    // carry into the second.
    for (const auto& node : packetizers()) ogg_stream_reset(&node->stream->input);
    switched_ = true;
    // Returning 1 makes the caller treat this as a successful read and keep reading, now from the
    // second file.
    return 1;
  }

 protected:
  // The first file's streams go on: their end flags are dropped, and so are the second file's headers.
  void prepare_packet(packetizer_mesh* node, ogg_packet* packet) override {
    // The first file's end flags are cleared so its streams do not end there; only the second
    // file's end flags survive.
    if (!switched_) packet->e_o_s = 0;
    // The second file's packets 0 and 1 repeat the stream headers and are dropped.
    if (switched_ && packet->packetno < 2) return;
    RemuxReader::prepare_packet(node, packet);
  }

 private:
  // Set only after the input has switched; it changes how packets are filtered.
  bool switched_ = false;
  std::string second_;
};
}  // namespace

TEST(Reader, SwitchingInputReadsTheNextFileIntoTheSameStreams) {
  TempDir dir;
  const std::string a = dir.file("a.ogm"), b = dir.file("b.ogm");
  make_fixture(a, {"video:frames=30", "audio:seconds=1"});
  make_fixture(b, {"video:frames=20", "audio:seconds=1"});
  console_capture cap;
  SerialGenerator gen(SerialGenerator::sequential, true);
  two_file_reader reader(a, b, &gen);
  const auto pages = drive(reader);
  // After the switch, the name, size and progress all refer to the second file.
  EXPECT_EQ(reader.file_name(), b);
  EXPECT_EQ(reader.input_size(), static_cast<int64_t>(std::filesystem::file_size(b)));
  EXPECT_DOUBLE_EQ(reader.progress(), 100.0);
  int video_pages = 0, eos = 0;
  for (const auto& p : pages) {
    video_pages += p.serial == 0;
    eos += p.eos;
  }
  // Each stream ends once, so the first file's cleared end flags produced no extra end.
  EXPECT_EQ(eos, 2);  // one end per stream, after the second file
  SerialGenerator gen_a(SerialGenerator::sequential, true);
  RemuxReader only_a(a.c_str(), &gen_a);
  int video_pages_a = 0;
  for (const auto& p : drive(only_a)) video_pages_a += p.serial == 0;
  // The reference count comes from a reader over the first file alone. At least five more video
  // pages show that the second file's frames went into the same stream.
  EXPECT_GE(video_pages, video_pages_a + 5) << "20 frames of about 2 kB from the second file, three per page";
  EXPECT_EQ(cap.err(), "");
}
