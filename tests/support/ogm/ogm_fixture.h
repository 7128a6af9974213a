// Writes deterministic Ogg Media test files (OGM video/audio/text, Vorbis, old DirectShow streams).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ogmfixture {

enum class stream_type { video, vorbis, audio, text, dshow };

struct subtitle {
  double start = 0;     // seconds
  double duration = 0;  // seconds
  std::string text;
};

// One stream of the file. Only the fields of its type matter.
struct stream_spec {
  stream_type type = stream_type::video;
  int serial = -1;  // -1: chosen from the stream's index (deliberately not 0, 1, 2 ...)

  // OGM stream header variants: "normal", "short" (40-byte header packet), "badflag" (first byte 5),
  // "timeunit0" (time unit 0), "spu0" (samples per unit 0); type_text replaces the header's stream type (e.g. "foo").
  std::string header = "normal";
  std::string type_text;
  int chapters = -1;  // 1: this stream's comment header carries the chapters; -1: default choice
  bool comment = true;  // write a comment header (OGM streams)
  bool bad_comment = false;  // that comment header is cut short after its vendor text: libvorbis refuses it
  int64_t buffersize = -1;   // OGM streams: the stream header's buffer size field (-1: the type's usual value)

  // video
  double fps = 25.0;        // 25 or 23.976 (time unit 400000 or 417083)
  int frames = 250;
  int key_interval = 25;    // a key frame every K frames, from frame 0
  int frame_size = 2000;    // bytes of a non-key frame (varies by a few bytes)
  int key_size = 6000;      // bytes of a key frame
  std::string fourcc = "XVID";
  int width = 320;
  int height = 240;
  int length_bytes = 1;     // length bytes per data packet (0 to 7)
  // An MPEG-4 Part 2 elementary stream (e.g. made by ffmpeg -c:v mpeg4 -f m4v): its pictures become
  // the frames, so that readers can decode them; frames, key_interval and the sizes are then unused.
  std::string m4v_file;

  // vorbis, audio, dshow
  int rate = 44100;
  int channels = 2;
  double seconds = 10.0;
  double tone = 440.0;
  float quality = 0.1f;     // vorbis
  int packet_samples = 1024;  // audio, dshow
  bool broken = false;      // vorbis: an identification header libvorbis refuses

  // text
  std::vector<subtitle> subs;  // empty: one line every 3 s, lasting 1.5 s, over `seconds`
  bool fill_gaps = true;       // empty packets cover the time between subtitles

  // every stream: pages are closed once they hold this many bytes (0: libogg's own choice, about 4 KiB);
  // large values give long pages holding many packets
  int page_fill = 0;
  // every stream: the page of this stream with this sequence number (0 is its first page) carries the
  // end-of-stream flag although more pages follow, as in a damaged file (-1: none)
  int eos_page = -1;
};

struct chapter {
  std::string time;  // "HH:MM:SS.mmm"
  std::string name;
};

struct corruption {
  int64_t offset = 0;
  int64_t length = 0;
};

struct description {
  std::vector<stream_spec> streams;
  std::string title;  // TITLE= in every comment header when not empty
  std::vector<chapter> chapters;
  std::vector<corruption> corrupt;  // byte stretches overwritten after writing
};

// What was written, per stream, for tests to compare with.
struct stream_summary {
  int serial = 0;
  int64_t data_packets = 0;
  int64_t header_packets = 0;
  int64_t last_granule = 0;
  int64_t pages = 0;
};

struct summary {
  std::vector<stream_summary> streams;
  int64_t bytes = 0;
};

// Writes the file; throws std::runtime_error when it cannot.
summary write_file(const description& desc, const std::string& path);

// "video:fps=25,frames=250" and the like (see ogmfixture --help); throws std::invalid_argument.
stream_spec parse_stream_spec(const std::string& text);

}  // namespace ogmfixture
