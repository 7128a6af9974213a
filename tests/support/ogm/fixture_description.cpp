// Parses the one-line stream descriptions of the OGM fixture writer ("video:fps=25,frames=250").
#include <stdexcept>
#include <string>

#include "ogm_fixture.h"

namespace ogmfixture {
namespace {

// Accepts a number only when std::stod consumes the whole string. "25" gives 25, while "25x" (2 of
// 3 characters used), "" and anything stod rejects or cannot represent all end in the same
// invalid_argument naming the key.
double to_double(const std::string& key, const std::string& v) {
  size_t used = 0;
  double d = 0;
  try {
    d = std::stod(v, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != v.size() || v.empty()) throw std::invalid_argument("bad number for " + key + ": " + v);
  return d;
}

// Goes through to_double, so any decimal spelling of a whole value passes: "1e3" gives 1000 and
// "2.0" gives 2. "2.5" is rejected because it differs from its truncation to int.
int to_int(const std::string& key, const std::string& v) {
  const double d = to_double(key, v);
  if (d != static_cast<int>(d)) throw std::invalid_argument("not an integer for " + key + ": " + v);
  return static_cast<int>(d);
}

// "start+duration/text;start+duration/text" in seconds.
std::vector<subtitle> parse_subs(const std::string& text) {
  // Items are split on ';' and empty ones, such as after a trailing ';', are skipped. The whole
  // spec is split on ',' before this runs, so subtitle text can hold neither ',' nor ';'. It can
  // hold '+', '/' or '=' after the first '/': "1+2/a/b" gives the text "a/b".
  std::vector<subtitle> subs;
  size_t pos = 0;
  // `<=` lets the last item, which has no ';' after it, be read. std::min turns npos into the
  // string's end.
  while (pos <= text.size()) {
    const size_t end = std::min(text.find(';', pos), text.size());
    const std::string item = text.substr(pos, end - pos);
    if (!item.empty()) {
      const size_t plus = item.find('+');
      const size_t slash = item.find('/');
      // The first '+' and the first '/' split the item, so "1/2+3" is rejected because its slash
      // comes before its plus.
      if (plus == std::string::npos || slash == std::string::npos || slash < plus)
        throw std::invalid_argument("subtitle needs start+duration/text: " + item);
      subs.push_back({to_double("subs", item.substr(0, plus)), to_double("subs", item.substr(plus + 1, slash - plus - 1)),
                      item.substr(slash + 1)});
    }
    pos = end + 1;
  }
  return subs;
}

}  // namespace

// Everything before the first ':' names the type. Without a ':' the whole text does, so "video"
// alone gives every default.
stream_spec parse_stream_spec(const std::string& text) {
  stream_spec s;
  const size_t colon = text.find(':');
  const std::string type = text.substr(0, colon);
  if (type == "video") {
    s.type = stream_type::video;
  } else if (type == "vorbis") {
    s.type = stream_type::vorbis;
  } else if (type == "audio") {
    s.type = stream_type::audio;
    // The defaults for audio and dshow are set before the keys are read, so rate= and channels=
    // still override them.
    s.rate = 8000;
    s.channels = 1;
  } else if (type == "text") {
    s.type = stream_type::text;
  } else if (type == "dshow") {
    s.type = stream_type::dshow;
    s.rate = 8000;
    s.channels = 1;
  } else {
    throw std::invalid_argument("unknown stream type: " + type);
  }
  if (colon == std::string::npos) return s;
  size_t pos = colon + 1;
  // Pairs are separated by ','; empty items such as in "video:,fps=25," are skipped, and a
  // repeated key keeps its last value. The key ends at the first '=', so values may contain '='.
  // Any key is accepted for any type, even where that type ignores it.
  while (pos <= text.size()) {
    const size_t end = std::min(text.find(',', pos), text.size());
    const std::string item = text.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("expected key=value: " + item);
    const std::string key = item.substr(0, eq);
    const std::string v = item.substr(eq + 1);
    if (key == "serial") s.serial = to_int(key, v);
    else if (key == "header") s.header = v;
    else if (key == "type") s.type_text = v;
    else if (key == "chapters") s.chapters = to_int(key, v);
    else if (key == "comment") s.comment = to_int(key, v) != 0;
    else if (key == "badcomment") s.bad_comment = to_int(key, v) != 0;
    else if (key == "fps") s.fps = to_double(key, v);
    else if (key == "frames") s.frames = to_int(key, v);
    else if (key == "key") s.key_interval = to_int(key, v);
    else if (key == "size") s.frame_size = to_int(key, v);
    else if (key == "keysize") s.key_size = to_int(key, v);
    else if (key == "fourcc") s.fourcc = v;
    else if (key == "width") s.width = to_int(key, v);
    else if (key == "height") s.height = to_int(key, v);
    else if (key == "lenbytes") s.length_bytes = to_int(key, v);
    else if (key == "rate") s.rate = to_int(key, v);
    else if (key == "channels") s.channels = to_int(key, v);
    else if (key == "seconds") s.seconds = to_double(key, v);
    else if (key == "tone") s.tone = to_double(key, v);
    else if (key == "quality") s.quality = static_cast<float>(to_double(key, v));
    else if (key == "packet") s.packet_samples = to_int(key, v);
    else if (key == "broken") s.broken = to_int(key, v) != 0;
    else if (key == "subs") s.subs = parse_subs(v);
    else if (key == "fill") s.fill_gaps = to_int(key, v) != 0;
    else if (key == "m4v") s.m4v_file = v;
    else if (key == "pagefill") s.page_fill = to_int(key, v);
    else if (key == "buffersize") s.buffersize = static_cast<int64_t>(to_double(key, v));
    else if (key == "eospage") s.eos_page = to_int(key, v);
    else throw std::invalid_argument("unknown key for " + type + ": " + key);
  }
  // The checks run after all keys, so key order does not matter. lenbytes is limited to 0 to 7
  // because length_bits packs the count into three bits.
  if (s.length_bytes < 0 || s.length_bytes > 7) throw std::invalid_argument("lenbytes must be 0 to 7");
  if (s.header != "normal" && s.header != "short" && s.header != "badflag" && s.header != "timeunit0" &&
      s.header != "spu0")
    throw std::invalid_argument("header must be normal, short, badflag, timeunit0 or spu0");
  return s;
}

}  // namespace ogmfixture
