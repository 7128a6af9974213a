// Helpers of the ReelSlicer tests: running the program, fixtures, and what its part files hold.
#include "slicer_test_util.h"

#include <vorbis/codec.h>

#include <algorithm>
#include <optional>

namespace slicertest {

// The slicer runs with dir as its working folder, so relative input and part names in args resolve
// there.
testsupport::ProcessResult run_slicer(const std::vector<std::string>& args, const std::string& dir) {
  testsupport::RunOptions options;
  options.cwd = dir;
  return testsupport::runProcess(REELSLICER_PATH, args, options);
}

void make_movie(const std::string& path, const std::vector<std::string>& streams, const std::string& title) {
  ogmfixture::description d;
  // The video stream is added before the caller's streams, so it always comes first in the
  // fixture.
  d.streams.push_back(ogmfixture::parse_stream_spec("video:frames=250,key=25"));
  for (const auto& s : streams) d.streams.push_back(ogmfixture::parse_stream_spec(s));
  d.title = title;
  d.chapters = {{"00:00:00.000", "Intro"}, {"00:00:04.000", "Middle"}, {"00:00:08.000", "End"}};
  ogmfixture::write_file(d, path);
}

namespace {
// The video stream's key in p, if any (a serial from 2^31 on is a negative key there).
std::optional<int> video_serial(const ogmtest::stream_packets& p) {
  // The first stream in serial_order whose first packet holds "video" after its type byte wins;
  // requiring more than six bytes keeps the five-byte compare inside the packet.
  for (int serial : p.serial_order) {
    const auto& packets = p.packets.at(serial);
    if (!packets.empty() && packets[0].size() > 6 && packets[0].compare(1, 5, "video") == 0) return serial;
  }
  return std::nullopt;
}
bool is_header(const std::string& packet, bool vorbis, size_t index) {
  // Vorbis headers are the first three packets by position; for other streams a packet is a header
  // when it is empty or its first byte has the low bit set (0x01 is a header, 0x08 is data).
  return vorbis ? index < 3 : (packet.empty() || (packet[0] & 1));
}
}  // namespace

std::vector<std::string> video_frames(const std::string& path) {
  const auto p = ogmtest::read_packets(path);
  std::vector<std::string> frames;
  const std::optional<int> serial = video_serial(p);
  if (!serial) return frames;
  for (const auto& packet : p.packets.at(*serial))
    if (!is_header(packet, false, 0)) frames.push_back(packet);
  return frames;
}

std::vector<size_t> data_packet_counts(const std::string& path) {
  const auto p = ogmtest::read_packets(path);
  std::vector<size_t> counts;
  for (int serial : p.serial_order) {
    const auto& packets = p.packets.at(serial);
    const bool vorbis = !packets.empty() && packets[0].compare(1, 6, "vorbis") == 0;
    size_t n = 0;
    for (size_t i = 0; i < packets.size(); ++i)
      if (!is_header(packets[i], vorbis, i) && !packets[i].empty()) ++n;
    counts.push_back(n);
  }
  return counts;
}

std::vector<std::string> video_comments(const std::string& path) {
  const auto p = ogmtest::read_packets(path);
  std::vector<std::string> comments;
  const std::optional<int> serial = video_serial(p);
  // The comment header is the video stream's second packet, so streams with fewer than two packets
  // give no comments.
  if (!serial || p.packets.at(*serial).size() < 2) return comments;
  std::string packet = p.packets.at(*serial)[1];
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_info_init(&vi);
  vorbis_comment_init(&vc);
  // libvorbis refuses a comment header while vi.rate is 0, which means no identification header
  // has been read; a rate set here lets the comment packet be parsed alone.
  vi.rate = 48000;
  vi.channels = 2;
  ogg_packet op{};
  op.packet = reinterpret_cast<unsigned char*>(packet.data());
  op.bytes = static_cast<long>(packet.size());
  // Only a header accepted by libvorbis yields comments; they are copied into std::string before
  // vorbis_comment_clear frees them.
  if (vorbis_synthesis_headerin(&vi, &vc, &op) == 0)
    for (int i = 0; i < vc.comments; ++i) comments.emplace_back(vc.user_comments[i]);
  vorbis_comment_clear(&vc);
  vi.rate = 0;
  vorbis_info_clear(&vi);
  return comments;
}

part_probe probe_part(const std::string& path) {
  part_probe r;
  r.streams = ogmtest::ffprobe_streams(path, &r.ok);
  const auto packets = ogmtest::ffprobe_packets(path);
  // Stream i's packets are looked up under key i. A later video or subtitle stream overwrites an
  // earlier one's list, while audio keeps the first nonempty stream's first packet.
  for (size_t i = 0; i < r.streams.size(); ++i) {
    const auto it = packets.packets.find(static_cast<int>(i));
    if (it == packets.packets.end()) continue;
    if (r.streams[i].codec_type == "video") r.video_pts = it->second;
    if (r.streams[i].codec_type == "audio" && r.first_audio.empty() && !it->second.empty()) r.first_audio = it->second[0];
    if (r.streams[i].codec_type == "subtitle") r.subtitles = it->second;
  }
  return r;
}

long frame_index(const std::vector<std::string>& all, const std::string& f) {
  // With duplicate packets the earliest position is returned.
  const auto it = std::find(all.begin(), all.end(), f);
  return it == all.end() ? -1 : static_cast<long>(it - all.begin());
}

}  // namespace slicertest
