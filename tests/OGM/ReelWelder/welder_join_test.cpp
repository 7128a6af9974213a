// ReelWelder joins: parts with titles and chapters, plain Ogg Vorbis, unmatched and ending streams.
#include <gtest/gtest.h>

#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>

#include "media_probe.h"
#include "ogm_test_util.h"
#include "welder_test_util.h"

namespace {

using testsupport::TempDir;
using weldtest::probe_view;

constexpr double kFrame = 0.04;  // one video frame at 25 fps
constexpr double kHalfLongBlock = 1024.0 / 44100.0;

// End of a stream from its last page's granule, read without ffprobe (whose last Vorbis packet
// duration goes wrong on files with an end trim).
int64_t last_granule(const std::string& path, size_t stream_index) {
  const auto pages = ogmtest::read_pages(path);
  std::vector<int> serials;
  int64_t last = -1;
  for (const auto& p : pages) {
    if (p.bos) serials.push_back(p.serial);
    if (stream_index < serials.size() && p.serial == serials[stream_index] && p.granule >= 0) last = p.granule;
  }
  return last;
}

struct part_spec {
  int seconds;
  std::vector<ogmfixture::chapter> chapters;
};

// Parts as the cutter leaves them: each starts at 0 with all headers, "Show - Part N", its own chapters.
const part_spec kParts[] = {
    {5, {{"00:00:00.000", "Start"}, {"00:00:04.000", "Middle"}}},
    {4, {{"00:00:00.000", "Middle"}, {"00:00:03.000", "End"}}},
    {3, {{"00:00:00.000", "End"}, {"00:00:02.000", "Credits"}}},
};

std::vector<std::string> part_streams(int seconds, bool with_text = true, int vorbis_rate = 44100) {
  std::vector<std::string> s = {"video:frames=" + std::to_string(seconds * 25),
                                "vorbis:rate=" + std::to_string(vorbis_rate) + ",seconds=" + std::to_string(seconds)};
  if (with_text) s.push_back("text:seconds=" + std::to_string(seconds));
  return s;
}

// Data packets of the inputs, stream by stream, one after another.
std::vector<std::vector<std::string>> joined_packets(const std::vector<std::string>& paths) {
  std::vector<std::vector<std::string>> all;
  for (const auto& path : paths) {
    const auto packets = weldtest::data_packets(path);
    if (all.size() < packets.size()) all.resize(packets.size());
    for (size_t s = 0; s < packets.size(); ++s) all[s].insert(all[s].end(), packets[s].begin(), packets[s].end());
  }
  return all;
}

// Every stream: one BOS page, first in the file with all the others; one EOS page, its last.
void expect_clean_streams(const std::string& path, size_t streams) {
  const auto pages = ogmtest::read_pages(path);
  ASSERT_GE(pages.size(), streams);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].bos, i < streams) << "page " << i;
    if (i < streams) {
      EXPECT_EQ(pages[i].serial, static_cast<int>(i));
    }
  }
  for (int serial = 0; serial < static_cast<int>(streams); ++serial) {
    int eos = 0;
    int64_t last = -1;
    bool eos_last = false;
    for (const auto& p : pages) {
      if (p.serial != serial) continue;
      eos += p.eos;
      eos_last = p.eos;
      if (p.granule >= 0) {
        EXPECT_GE(p.granule, last) << "serial " << serial;
        last = p.granule;
      }
    }
    EXPECT_EQ(eos, 1) << "serial " << serial;
    EXPECT_TRUE(eos_last) << "serial " << serial;
  }
}

class WelderParts : public ::testing::TestWithParam<int> {};

TEST_P(WelderParts, JoinContinuesStreamsTitlesAndChapters) {
  const int count = GetParam();
  TempDir dir;
  std::vector<std::string> paths;
  std::vector<std::string> args = {"-o", "joined.ogm"};
  for (int i = 0; i < count; ++i) {
    const std::string name = "part" + std::to_string(i + 1) + ".ogm";
    weldtest::write_part(dir.file(name), part_streams(kParts[i].seconds), "Show - Part " + std::to_string(i + 1),
                         kParts[i].chapters);
    paths.push_back(dir.file(name));
    args.push_back(name);
  }
  const auto r = weldtest::run_welder(args, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string mapping =
      "Will apply the following streams mapping (-1 means no mapping) :\n"
      "Reference file (first one) : part1.ogm\nStreams : 3000, 3101, 3202";
  for (int i = 1; i < count; ++i)
    mapping += "\nNext file : part" + std::to_string(i + 1) + ".ogm\nStreams : 3000->3000, 3101->3101, 3202->3202";
  EXPECT_NE(r.out.find(mapping + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(ogmtest::count_of(r.out, "Status in      OGMReader : Processing input file part"),
            static_cast<size_t>(count - 1));
  EXPECT_EQ(r.err.find("Warnning"), std::string::npos) << r.err;

  const std::string joined = dir.file("joined.ogm");
  EXPECT_EQ(weldtest::data_packets(joined), joined_packets(paths));
  expect_clean_streams(joined, 3);

  // Title without its part suffix; chapters numbered on and shifted by the parts before them.
  const std::vector<std::vector<std::string>> expected_chapters = {
      {},
      {"CHAPTER01=00:00:00.000", "CHAPTER01NAME=Start", "CHAPTER02=00:00:04.000", "CHAPTER02NAME=Middle"},
      {"CHAPTER03=00:00:08.000", "CHAPTER03NAME=End"},
      {"CHAPTER04=00:00:11.000", "CHAPTER04NAME=Credits"}};
  std::vector<std::string> video_comments = {"TITLE=Show"};
  for (int i = 1; i <= count; ++i)
    video_comments.insert(video_comments.end(), expected_chapters[i].begin(), expected_chapters[i].end());
  const auto comments = weldtest::stream_comments(joined);
  ASSERT_EQ(comments.size(), 3u);
  EXPECT_EQ(comments[0], video_comments);
  EXPECT_EQ(comments[1], std::vector<std::string>{"TITLE=Show"});

  // ffprobe: the reference's streams; each ends at the sum of the parts within a frame; no step back.
  const probe_view join = weldtest::probe(joined);
  ASSERT_TRUE(join.ok);
  std::vector<probe_view> parts;
  for (const auto& p : paths) parts.push_back(weldtest::probe(p));
  EXPECT_EQ(join.codec_types, parts[0].codec_types);
  EXPECT_EQ(join.codec_names, parts[0].codec_names);
  // The parts' Vorbis streams were encoded apart: at each joint the first block of a part, silent
  // on its own, overlaps the last block of the part before and adds up to half a long block.
  const double tolerance[] = {kFrame, kFrame + (count - 1) * kHalfLongBlock};
  for (size_t s = 0; s < 2; ++s) {
    double sum = 0;
    for (const auto& p : parts) sum += p.end_of(s);
    EXPECT_NEAR(join.end_of(s), sum, tolerance[s]) << "stream " << s;
    EXPECT_TRUE(join.monotonic(s)) << "stream " << s;
  }
  // Subtitles keep their places within their part.
  std::vector<std::pair<double, double>> subtitles;
  double start = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    for (const auto& [pts, dur] : parts[i].packets[2]) subtitles.emplace_back(pts + start, dur);
    start += parts[i].end_of(0);
  }
  ASSERT_EQ(join.packets[2].size(), subtitles.size());
  for (size_t k = 0; k < subtitles.size(); ++k) {
    EXPECT_NEAR(join.packets[2][k].first, subtitles[k].first, 0.002) << k;
    EXPECT_NEAR(join.packets[2][k].second, subtitles[k].second, 0.002) << k;
  }
  // The chapters ffprobe finds run on in number and time.
  const std::vector<std::pair<double, std::string>> chapter_times = {{0, "Start"}, {4, "Middle"}, {8, "End"}, {11, "Credits"}};
  ASSERT_EQ(join.chapters.size(), static_cast<size_t>(count + 1));
  for (size_t k = 0; k < join.chapters.size(); ++k) {
    EXPECT_NEAR(join.chapters[k].start, chapter_times[k].first, 0.001);
    EXPECT_EQ(join.chapters[k].title, chapter_times[k].second);
  }
}

INSTANTIATE_TEST_SUITE_P(TwoAndThree, WelderParts, ::testing::Values(2, 3));

TEST(WelderJoin, PlainOggVorbisFromOggenc) {
  TempDir dir;
  const double seconds[] = {2.0, 1.5, 1.0};
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "song" + std::to_string(i + 1);
    ASSERT_TRUE(weldtest::write_oggenc(dir.path(), name, 44100, 2, seconds[i], 700 + i));
    paths.push_back(dir.file(name + ".ogg"));
  }
  const auto r = weldtest::run_welder({"-o", "album.ogg", "song1.ogg", "song2.ogg", "song3.ogg"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Streams : 700\nNext file : song2.ogg\nStreams : 701->700\nNext file : song3.ogg\n"
                       "Streams : 702->700\n"),
            std::string::npos)
      << r.out;
  const std::string joined = dir.file("album.ogg");
  EXPECT_EQ(weldtest::data_packets(joined), joined_packets(paths));
  expect_clean_streams(joined, 1);
  const probe_view join = weldtest::probe(joined);
  ASSERT_TRUE(join.ok);
  EXPECT_EQ(join.codec_names, std::vector<std::string>{"vorbis"});
  EXPECT_TRUE(join.monotonic(0));
  // Each joint lets the first block of the next file overlap the last one of the file before (up to
  // half a long block more), and the end trim of a later file is not repeated (up to as much less).
  int64_t sum = 0;
  for (const auto& p : paths) sum += last_granule(p, 0);
  const int64_t joined_end = last_granule(joined, 0);
  EXPECT_NEAR(static_cast<double>(joined_end), static_cast<double>(sum), 2 * 2 * 1024.0);
  ASSERT_FALSE(join.packets.empty());
  // ffprobe's last packet starts within one long block of that end.
  EXPECT_NEAR(join.packets[0].back().first, static_cast<double>(joined_end) / 44100.0, 2 * kHalfLongBlock);
}

TEST(WelderJoin, AudioOfAnotherRateIsLeftOut) {
  TempDir dir;
  weldtest::write_part(dir.file("p1.ogm"), part_streams(5, false), "", {});
  weldtest::write_part(dir.file("p2.ogm"), part_streams(4, false, 22050), "", {});
  const auto r = weldtest::run_welder({"-o", "out.ogm", "p1.ogm", "p2.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Next file : p2.ogm\nStreams : 3000->3000, 3101->-1\n"), std::string::npos) << r.out;
  // One warning per page of the unmatched stream.
  size_t audio_pages = 0;
  for (const auto& p : ogmtest::read_pages(dir.file("p2.ogm"))) audio_pages += p.serial == 3101;
  EXPECT_EQ(ogmtest::count_of(r.err, "Could not retrieve the Packetizer_mesh handling stream 3101 in file p2.ogm\n"),
            audio_pages);

  const auto p1 = weldtest::data_packets(dir.file("p1.ogm"));
  const auto joined = weldtest::data_packets(dir.file("out.ogm"));
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(joined[0], joined_packets({dir.file("p1.ogm"), dir.file("p2.ogm")})[0]);
  EXPECT_EQ(joined[1], p1[1]);
  expect_clean_streams(dir.file("out.ogm"), 2);
  const probe_view join = weldtest::probe(dir.file("out.ogm"));
  EXPECT_NEAR(join.end_of(0), 9.0, kFrame);
  EXPECT_NEAR(join.end_of(1), 5.0, kFrame);
}

TEST(WelderJoin, StreamMissingFromTheThirdInputEndsAfterTheSecond) {
  TempDir dir;
  weldtest::write_part(dir.file("p1.ogm"), part_streams(5), "", {});
  weldtest::write_part(dir.file("p2.ogm"), part_streams(4), "", {});
  weldtest::write_part(dir.file("p3.ogm"), part_streams(3, false), "", {});
  const auto r = weldtest::run_welder({"-o", "out.ogm", "p1.ogm", "p2.ogm", "p3.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Next file : p3.ogm\nStreams : 3000->3000, 3101->3101\n"), std::string::npos) << r.out;
  const std::string out = dir.file("out.ogm");
  const auto all = joined_packets({dir.file("p1.ogm"), dir.file("p2.ogm"), dir.file("p3.ogm")});
  EXPECT_EQ(weldtest::data_packets(out), all);
  expect_clean_streams(out, 3);
  // The text stream's end comes before any video page of the third input (frames 225 on).
  const auto pages = ogmtest::read_pages(out);
  size_t text_end = pages.size(), third = pages.size();
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].serial == 2 && pages[i].eos) text_end = i;
    if (pages[i].serial == 0 && pages[i].granule >= 225 && third == pages.size()) third = i;
  }
  EXPECT_LT(text_end, third);
  const probe_view join = weldtest::probe(out);
  EXPECT_NEAR(join.end_of(0), 12.0, kFrame);
  EXPECT_TRUE(join.monotonic(2));
}

TEST(WelderJoin, SerialsFrom2To31OnAreContinued) {
  // Ogg serials are unsigned 32-bit fields; muxers that pick them at random give about half their
  // streams one from 2^31 on (0xFFFFFFFF among them). The inputs' serials differ from each other.
  TempDir dir;
  const uint32_t serials[2][3] = {{0x88888888u, 0xFFFFFFFFu, 0x80000000u}, {0xC0000000u, 0x80000001u, 0xFFFFFFFEu}};
  const char* names[2] = {"a.ogm", "b.ogm"};
  const int seconds[2] = {5, 4};
  for (int i = 0; i < 2; ++i) {
    weldtest::write_part(dir.file(names[i]), part_streams(seconds[i]), "", {});
    for (int s = 0; s < 3; ++s) ASSERT_GT(ogmtest::set_serial(dir.file(names[i]), 3000 + 101 * s, serials[i][s]), 0);
  }
  const auto r = weldtest::run_welder({"-o", "out.ogm", "a.ogm", "b.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Reference file (first one) : a.ogm\nStreams : 2290649224, 4294967295, 2147483648\n"
                       "Next file : b.ogm\nStreams : 3221225472->2290649224, 2147483649->4294967295, "
                       "4294967294->2147483648\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("new Packetizer created (handling Video stream 2290649224 in file a.ogm)\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err.find("Could not retrieve"), std::string::npos) << r.err;

  // Every stream of both inputs, one after the other.
  const std::string out = dir.file("out.ogm");
  const auto joined = weldtest::data_packets(out);
  const auto inputs = joined_packets({dir.file("a.ogm"), dir.file("b.ogm")});
  ASSERT_EQ(joined.size(), 3u);
  for (size_t s = 0; s < 3; ++s) {
    EXPECT_EQ(joined[s].size(), inputs[s].size()) << "stream " << s;
    EXPECT_TRUE(joined[s] == inputs[s]) << "stream " << s << ": not the inputs' packets in order";
  }
  expect_clean_streams(out, 3);
  const probe_view join = weldtest::probe(out);
  ASSERT_TRUE(join.ok);
  EXPECT_NEAR(join.end_of(0), 9.0, kFrame);
}

TEST(WelderJoin, ALaterInputThatLostTheFirstPageOfAStream) {
  TempDir dir;
  weldtest::write_part(dir.file("p1.ogm"), {"video:frames=50", "audio:seconds=2"}, "", {});
  // The audio stream's first page (after the video's 85-byte one) is damaged.
  ogmtest::make_fixture(dir.file("p2.ogm"), {"video:frames=50", "audio:seconds=2"}, "", {{85 + 40, 4}});
  const auto r = weldtest::run_welder({"-o", "out.ogm", "p1.ogm", "p2.ogm"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(Warnning in get_next_page \(ReelWelder\) @ \d+ : )"
                                                  R"(ogg_sync_pageseek failed, \d+ bytes skipped\n)")))
      << r.err;
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex(R"(Warnning in process_page \(ReelWelder\) @ \d+ : Could not retrieve ogm_track of stream 3101 )"
                        R"(for processing page \d+\. This could mean this stream had no header page\.\n)")))
      << r.err;
  EXPECT_NE(r.out.find("Next file : p2.ogm\nStreams : 3000->3000\n"), std::string::npos) << r.out;
  const auto p1 = weldtest::data_packets(dir.file("p1.ogm"));
  const auto joined = weldtest::data_packets(dir.file("out.ogm"));
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(joined[0], joined_packets({dir.file("p1.ogm"), dir.file("p2.ogm")})[0]);
  EXPECT_EQ(joined[1], p1[1]);
  expect_clean_streams(dir.file("out.ogm"), 2);
}


// Ogg Vorbis from Debian's oggenc at a given quality: the setup header oggenc writes depends on
// the rate, the channels and the quality only.
// The sine is at `tone` Hz; the file's comment header holds TITLE=name.
bool encode_vorbis(const TempDir& dir, const std::string& name, int rate, int channels, int quality, double seconds,
                   int tone = 330) {
  const std::string wav = dir.file(name + ".wav");
  if (!testsupport::sox({"-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", wav, "synth",
                         std::to_string(seconds), "sine", std::to_string(tone)}))
    return false;
  return testsupport::runProcess("/usr/bin/oggenc", {"-Q", "-q", std::to_string(quality), "-c", "TITLE=" + name,
                                                     "-o", dir.file(name + ".ogg"), wav})
             .exitCode == 0;
}

// Vorbis streams whose headers differ cannot be one logical stream; joining them would have to
// leave a file out, so the join is refused and no output is left.
TEST(WelderJoin, VorbisFilesThatCannotShareAStreamAreRefused) {
  struct Case {
    const char* name;
    int rate, channels, quality;
    const char* reason;
  } cases[] = {
      {"rate", 48000, 2, 0, "Vorbis at 48000 Hz, 2 channels where the first file has 44100 Hz, 2 channels"},
      {"channels", 44100, 1, 0, "Vorbis at 44100 Hz, 1 channels where the first file has 44100 Hz, 2 channels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(encode_vorbis(dir, "a", 44100, 2, 0, 1.5));
    ASSERT_TRUE(encode_vorbis(dir, "b", 44100, 2, 0, 1.0));
    ASSERT_TRUE(encode_vorbis(dir, "c", c.rate, c.channels, c.quality, 1.0));
    // As the second input and behind one that does continue the first.
    for (const auto& inputs : {std::vector<std::string>{"a.ogg", "c.ogg"},
                               std::vector<std::string>{"a.ogg", "b.ogg", "c.ogg"}}) {
      std::vector<std::string> args = {"-o", "out.ogg"};
      args.insert(args.end(), inputs.begin(), inputs.end());
      const auto r = weldtest::run_welder(args, dir.path());
      EXPECT_EQ(r.exitCode, 1) << r.out;
      EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(Error in main \(ReelWelder\) @ \d+ : Stream \d+ of file c\.ogg )"
                                                      R"(cannot continue any stream of the first file a\.ogg: )")))
          << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(dir.file("out.ogg")));
    }
  }
}

// Ogg Vorbis files of one rate and channel count from other encoder settings have other setup
// headers and cannot share a logical stream; the join writes one logical stream after another (a
// chained file), and files with the same headers as the one before them go on in its stream.
TEST(WelderJoin, VorbisFilesWithOtherSetupsFollowAsLogicalStreamsOfTheirOwn) {
  struct input {
    const char* name;
    int quality;
    double seconds;
    int tone;
  };
  const input a{"a", 0, 1.5, 330}, b{"b", 0, 1.0, 550}, c{"c", 6, 1.2, 880}, d{"d", 6, 0.8, 440};
  struct Case {
    const char* label;
    std::vector<input> inputs;
    std::vector<std::vector<std::string>> links;  // the inputs of each logical stream, in order
  } cases[] = {
      {"other quality second", {a, c}, {{"a"}, {"c"}}},
      {"continued then another", {a, b, c}, {{"a", "b"}, {"c"}}},
      {"another then continued", {a, c, d}, {{"a"}, {"c", "d"}}},
      {"back to the first setup", {a, c, b}, {{"a"}, {"c"}, {"b"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    TempDir dir;
    std::vector<std::string> args = {"-o", "out.ogg"};
    double sum = 0;
    for (const input& in : k.inputs) {
      ASSERT_TRUE(encode_vorbis(dir, in.name, 44100, 2, in.quality, in.seconds, in.tone));
      args.push_back(std::string(in.name) + ".ogg");
      sum += testsupport::monoSeconds(testsupport::decodeMono44k(dir.file(args.back())));
    }
    const auto r = weldtest::run_welder(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string out = dir.file("out.ogg");
    EXPECT_EQ(testsupport::decoderComplaints(out), "");

    // Each link: its own BOS page with a fresh serial, its own EOS page last, before the next link's
    // BOS; granules from its own start, never going back.
    const auto pages = ogmtest::read_pages(out);
    std::vector<int> serials;
    bool open = false;
    int64_t last = -1;
    for (size_t i = 0; i < pages.size(); ++i) {
      const auto& p = pages[i];
      if (p.bos) {
        EXPECT_FALSE(open) << "page " << i << ": a link starts before the one before it ended";
        EXPECT_EQ(std::count(serials.begin(), serials.end(), p.serial), 0) << "serial " << p.serial << " reused";
        serials.push_back(p.serial);
        open = true;
        last = -1;
        continue;
      }
      ASSERT_FALSE(serials.empty());
      EXPECT_EQ(p.serial, serials.back()) << "page " << i;
      if (p.granule >= 0) {
        EXPECT_GE(p.granule, last) << "page " << i;
        last = p.granule;
      }
      if (p.eos) open = false;
    }
    EXPECT_FALSE(open) << "the last link has no EOS page";
    ASSERT_EQ(serials.size(), k.links.size());

    // Each link's comment header is its first input's own.
    const auto comments = weldtest::stream_comments(out);
    ASSERT_EQ(comments.size(), k.links.size());
    for (size_t l = 0; l < k.links.size(); ++l) {
      const std::string title = "TITLE=" + k.links[l].front();
      EXPECT_EQ(std::count(comments[l].begin(), comments[l].end(), title), 1) << "link " << l;
      if (l > 0) {
        EXPECT_NE(r.out.find("File " + k.links[l].front() + ".ogg starts a new logical stream"), std::string::npos)
            << r.out;
      }
    }

    // Decoded, the file lasts as long as its inputs together, within a long block per joint, and
    // plays each input's tone in order.
    const std::string pcm = testsupport::decodeMono44k(out);
    const double joints = static_cast<double>(k.inputs.size() - 1);
    EXPECT_NEAR(testsupport::monoSeconds(pcm), sum, joints * 2048 / 44100.0 + 1e-6);
    double at = 0;
    for (const input& in : k.inputs) {
      EXPECT_NEAR(testsupport::toneAt(pcm, at + 0.2, at + in.seconds - 0.2), in.tone, in.tone * 0.02) << in.name;
      at += in.seconds;
    }
  }
}

// Samples a Vorbis stream has decoded by the end of each packet that ends a page, with that
// page's granule: (granule, count) per page, in file order.
std::vector<std::pair<int64_t, int64_t>> vorbis_page_counts(const std::string& path) {
  const ogmtest::stream_packets all = ogmtest::read_packets(path);
  std::vector<std::pair<int64_t, int64_t>> pages;
  if (all.serial_order.empty()) return pages;
  const auto& packets = all.packets.at(all.serial_order.front());
  const auto& granules = all.granules.at(all.serial_order.front());
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_info_init(&vi);
  vorbis_comment_init(&vc);
  int64_t count = 0;
  long previous = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    ogg_packet p{};
    p.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packets[i].data()));
    p.bytes = static_cast<long>(packets[i].size());
    p.b_o_s = i == 0;
    p.packetno = static_cast<int64_t>(i);
    if (i < 3) {
      EXPECT_EQ(vorbis_synthesis_headerin(&vi, &vc, &p), 0) << "header " << i;
      continue;
    }
    const long b = vorbis_packet_blocksize(&vi, &p);
    if (b > 0) {
      if (previous > 0) count += (previous + b) / 4;
      previous = b;
    }
    if (granules[i] >= 0) pages.emplace_back(granules[i], count);
  }
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return pages;
}

// Parts cut from one recording by another program end short of their last block (the granule
// of their last page trims it). Joined into one logical stream, only the stream's last page may
// trim: an earlier page whose granule is below the samples decoded so far puts its packets
// behind the ones before them, and readers see time step back at the joint.
TEST(WelderJoin, PartsOfOneVorbisRecordingRunOnAcrossTheJoints) {
  TempDir dir;
  const double seconds[] = {1.37, 2.11, 1.6};
  std::vector<std::string> paths;
  int64_t sum = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "part" + std::to_string(i + 1);
    ASSERT_TRUE(encode_vorbis(dir, name, 44100, 2, 0, seconds[i]));
    paths.push_back(dir.file(name + ".ogg"));
    const auto own = vorbis_page_counts(paths.back());
    ASSERT_FALSE(own.empty());
    ASSERT_LT(own.back().first, own.back().second) << "the fixture must end with a trimmed block";
    sum += own.back().first;
  }
  const auto r = weldtest::run_welder({"-o", "joined.ogg", "part1.ogg", "part2.ogg", "part3.ogg"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string joined = dir.file("joined.ogg");
  EXPECT_EQ(testsupport::decoderComplaints(joined), "");
  EXPECT_EQ(weldtest::data_packets(joined), joined_packets(paths));
  const auto pages = vorbis_page_counts(joined);
  ASSERT_FALSE(pages.empty());
  for (size_t i = 0; i + 1 < pages.size(); ++i)
    EXPECT_EQ(pages[i].first, pages[i].second) << "page " << i << " of " << pages.size();
  // The last input keeps its own end trim; every joint adds at most the trimmed end of the part
  // before it and the first block of the part after it, each at most half a long block.
  const int64_t end = pages.back().first;
  EXPECT_LT(end, pages.back().second);
  EXPECT_GE(end, sum);
  EXPECT_LE(end, sum + 2 * 2 * 1024);
}


// Theora files join when their headers agree; another quality setting gives other decoding
// tables behind the same identification header, and such a file is refused.
TEST(WelderJoin, TheoraFilesJoinOnlyWithTheSameTables) {
  struct Case {
    const char* quality;
    int status;
  } cases[] = {{"2", 0}, {"8", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    TempDir dir;
    const auto theora = [&](const std::string& q, const std::string& seconds, const std::string& name) {
      return testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + seconds, "-c:v",
                                  "libtheora", "-q:v", q, "-f", "ogg", name},
                                 dir.path());
    };
    ASSERT_TRUE(theora("2", "2", "a.ogm"));
    ASSERT_TRUE(theora(c.quality, "3", "b.ogm"));
    const auto r = weldtest::run_welder({"-o", "out.ogm", "a.ogm", "b.ogm"}, dir.path());
    EXPECT_EQ(r.exitCode, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(testsupport::decoderComplaints(dir.file("out.ogm")), "");
      EXPECT_NEAR(weldtest::probe(dir.file("out.ogm")).end_of(0), 5.0, kFrame);
    } else {
      EXPECT_NE(r.err.find("its Theora headers differ from the first file's"), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(dir.file("out.ogm")));
    }
  }
}

}  // namespace
