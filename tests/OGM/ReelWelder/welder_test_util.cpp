// Helpers of the ReelWelder tests: running the programs, fixture parts, payloads and ffprobe views.
#include "welder_test_util.h"

#include <algorithm>
#include <sstream>

#include "media_probe.h"
#include "ogm_test_util.h"

namespace weldtest {

// Runs the welder binary with `args`, using `cwd` as the working directory.
testsupport::ProcessResult run_welder(const std::vector<std::string>& args, const std::string& cwd) {
  return testsupport::runProcess(REELWELDER_PATH, args, {cwd, ""});
}

// Builds a fixture description from stream spec strings, using the given title and chapters. The
// summary that write_file returns is dropped. Unlike make_fixture, this never adds default
// chapters or corruption.
void write_part(const std::string& path, const std::vector<std::string>& streams, const std::string& title,
                const std::vector<ogmfixture::chapter>& chapters) {
  ogmfixture::description d;
  for (const auto& s : streams) d.streams.push_back(ogmfixture::parse_stream_spec(s));
  d.title = title;
  d.chapters = chapters;
  ogmfixture::write_file(d, path);
}

// Writes a 16-bit sine WAV with sox, then encodes it with oggenc at quality 0 under the given
// serial. A sox failure returns false before oggenc runs. The WAV stays in `dir` next to
// `name`.ogg.
bool write_oggenc(const std::string& dir, const std::string& name, int rate, int channels, double seconds,
                  int serial) {
  const std::string wav = dir + "/" + name + ".wav";
  if (!testsupport::sox({"-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", wav, "synth",
                         std::to_string(seconds), "sine", "330"}))
    return false;
  const auto r = testsupport::runProcess("/usr/bin/oggenc", {"-Q", "-q", "0", "-s", std::to_string(serial), "-o",
                                                             dir + "/" + name + ".ogg", wav});
  return r.exitCode == 0;
}

namespace {
// Only the first packet is checked: it must be longer than seven bytes, and bytes 1 to 6 must read
// "vorbis", after the packet type byte.
bool is_vorbis(const std::vector<std::string>& packets) {
  return !packets.empty() && packets[0].size() > 7 && packets[0].compare(1, 6, "vorbis") == 0;
}
}  // namespace

std::vector<std::vector<std::string>> data_packets(const std::string& path) {
  const ogmtest::stream_packets all = ogmtest::read_packets(path);
  std::vector<std::vector<std::string>> result;
  // Streams come in the order their first pages appeared, so result[0] belongs to the first serial
  // met in the file.
  for (int serial : all.serial_order) {
    const auto& packets = all.packets.at(serial);
    std::vector<std::string> data;
    const bool vorbis = is_vorbis(packets);
    for (size_t i = 0; i < packets.size(); ++i) {
      const std::string& p = packets[i];
      // Empty packets are dropped before p[0] is read, so the flag test below never reads past an
      // empty string.
      if (p.empty()) continue;
      // Vorbis headers are recognised by position (the first three packets). Any other stream's
      // headers are recognised by bit 0 of their first byte, so a packet starting 0x01 is skipped
      // and one starting 0x08 is kept.
      if (vorbis ? i < 3 : (static_cast<unsigned char>(p[0]) & 1)) continue;
      data.push_back(p);
    }
    result.push_back(std::move(data));
  }
  return result;
}

// Only the first three packets of each stream are searched, and the first comment packet found
// wins. A stream with none gets an empty list, so the outer vector still has one entry per stream.
std::vector<std::vector<std::string>> stream_comments(const std::string& path) {
  const ogmtest::stream_packets all = ogmtest::read_packets(path);
  std::vector<std::vector<std::string>> result;
  for (int serial : all.serial_order) {
    std::vector<std::string> comments;
    const auto& packets = all.packets.at(serial);
    for (size_t i = 0; i < packets.size() && i < 3; ++i) {
      const std::string& p = packets[i];
      // A comment packet is type byte 3 followed by "vorbis". Its body is little-endian 32-bit
      // lengths: the vendor length and string, the comment count, then one length-prefixed string
      // per comment.
      if (p.size() < 7 || p[0] != 3 || p.compare(1, 6, "vorbis") != 0) continue;
      auto le32 = [&](size_t at) {
        uint32_t v = 0;
        // The value is assembled from the highest byte down, so bytes 10 00 00 00 give 16.
        for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(p[at + k]);
        return static_cast<size_t>(v);
      };
      size_t at = 7;
      at += 4 + le32(at);  // vendor
      const size_t count = le32(at);
      at += 4;
      // The loop also stops when the next length field would not fit in the packet. substr clamps
      // a length that runs past the end.
      for (size_t c = 0; c < count && at + 4 <= p.size(); ++c) {
        const size_t len = le32(at);
        comments.push_back(p.substr(at + 4, len));
        at += 4 + len;
      }
      break;
    }
    result.push_back(std::move(comments));
  }
  return result;
}

// Returns 0 for a stream index ffprobe never reported or for a stream without packets. For packets
// (0, 0.5) and (0.5, 0.5), the result is 1.0.
double probe_view::end_of(size_t stream) const {
  double end = 0;
  if (stream < packets.size())
    for (const auto& [pts, dur] : packets[stream]) end = std::max(end, pts + dur);
  return end;
}

// Equal neighbouring pts still count as monotonic, and an unknown stream counts as monotonic too.
bool probe_view::monotonic(size_t stream) const {
  if (stream >= packets.size()) return true;
  for (size_t i = 1; i < packets[stream].size(); ++i)
    if (packets[stream][i].first < packets[stream][i - 1].first) return false;
  return true;
}

namespace {
// The key is searched with its leading '|', so "index" cannot match inside "|stream_index=". The
// section name at the start of the line is never taken for a key. A missing key gives "".
std::string field(const std::string& line, const std::string& key) {
  const std::string k = "|" + key + "=";
  const size_t at = line.find(k);
  if (at == std::string::npos) return "";
  const size_t start = at + k.size();
  const size_t end = line.find('|', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
// An empty text, "N/A" or text stod cannot parse all give 0.0, so a packet without a duration adds
// nothing to end_of.
double number(const std::string& text) {
  try {
    return text.empty() || text == "N/A" ? 0.0 : std::stod(text);
  } catch (...) {
    return 0.0;
  }
}
}  // namespace

// In ffprobe's compact output, each line begins with its section name ("stream|", "packet|",
// "chapter|"), and the lines are dispatched on that. `ok` reflects only the exit code; whatever
// output there is gets parsed either way.
probe_view probe(const std::string& path) {
  const auto r = testsupport::runProcess(
      FFPROBE_PATH, {"-v", "error", "-show_entries",
                     "stream=index,codec_type,codec_name:packet=stream_index,pts_time,duration_time:chapter=start_time:"
                     "chapter_tags=title",
                     "-of", "compact", path});
  probe_view view;
  view.ok = r.exitCode == 0;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("stream|", 0) == 0) {
      view.codec_types.push_back(field(line, "codec_type"));
      view.codec_names.push_back(field(line, "codec_name"));
    } else if (line.rfind("packet|", 0) == 0) {
      // The packet lists grow to the highest index seen. A stream whose packets come later still
      // gets an empty list at its own index first.
      const size_t index = static_cast<size_t>(std::stoi(field(line, "stream_index")));
      if (view.packets.size() <= index) view.packets.resize(index + 1);
      view.packets[index].emplace_back(number(field(line, "pts_time")), number(field(line, "duration_time")));
    } else if (line.rfind("chapter|", 0) == 0) {
      // Chapter tags appear in compact output with a "tag:" prefix, hence the "tag:title" key.
      view.chapters.push_back({number(field(line, "start_time")), field(line, "tag:title")});
    }
  }
  return view;
}

}  // namespace weldtest
