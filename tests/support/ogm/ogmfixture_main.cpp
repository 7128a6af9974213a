// ogmfixture: writes a deterministic Ogg Media file from command-line stream descriptions.
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ogm_fixture.h"

namespace {
// Printed for -h or --help, and to stderr when -o or every stream is missing.
const char kUsage[] =
    "Usage: ogmfixture -o FILE [--title TEXT] [--chapter HH:MM:SS.mmm=NAME]... [--corrupt OFFSET:LENGTH]... STREAM...\n"
    "STREAM is TYPE or TYPE:key=value,key=value...\n"
    "  video   fps=25 frames=250 key=25 size=2000 keysize=6000 fourcc=XVID width=320 height=240 lenbytes=1\n"
    "          m4v=FILE   (the pictures of an MPEG-4 Part 2 elementary stream, in place of made-up frames)\n"
    "  vorbis  rate=44100 channels=2 seconds=10 tone=440 quality=0.1 broken=0\n"
    "  audio   rate=8000 channels=1 seconds=10 tone=440 packet=1024   (OGM PCM audio)\n"
    "  text    seconds=10 subs=START+DURATION/TEXT;... fill=1          (times in seconds)\n"
    "  dshow   rate=8000 channels=1 seconds=10 packet=1024            (old DirectShow header)\n"
    "  every stream: serial=N comment=1 badcomment=0|1 chapters=0|1 pagefill=BYTES (long pages)\n"
    "                eospage=N (page N of the stream, 0 the first, wrongly flagged end of stream)\n"
    "  OGM streams: header=normal|short|badflag|timeunit0|spu0 type=TEXT buffersize=N\n"
    "Prints one line per stream: serial, header packets, data packets, last granule, pages.\n";
}

// Exit status is 0 on success or help, 1 on any exception from parsing or writing, and 2 when -o
// or every stream is missing.
int main(int argc, char** argv) {
  ogmfixture::description desc;
  std::string out;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      // Consumes the next argument and advances i so the loop skips it. Throws when the option
      // comes last.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
        return argv[++i];
      };
      // Returns at once, leaving later arguments unread; earlier ones have already been parsed,
      // and their errors would have come first.
      if (a == "-h" || a == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
      } else if (a == "-o") {
        out = value();
      } else if (a == "--title") {
        desc.title = value();
      } else if (a == "--chapter") {
        const std::string v = value();
        const size_t eq = v.find('=');
        // Splits at the first '=', so a name may contain '='. The time is not checked.
        if (eq == std::string::npos) throw std::invalid_argument("--chapter needs TIME=NAME");
        desc.chapters.push_back({v.substr(0, eq), v.substr(eq + 1)});
      } else if (a == "--corrupt") {
        const std::string v = value();
        const size_t colon = v.find(':');
        if (colon == std::string::npos) throw std::invalid_argument("--corrupt needs OFFSET:LENGTH");
        // std::stoll reads a leading number, so "10x:5" gives offset 10. A non-number throws,
        // which the catch below turns into exit status 1.
        desc.corrupt.push_back({std::stoll(v.substr(0, colon)), std::stoll(v.substr(colon + 1))});
      } else {
        // Any argument that is not an option is taken as a stream. A misspelled option therefore
        // fails as an unknown stream type.
        desc.streams.push_back(ogmfixture::parse_stream_spec(a));
      }
    }
    if (out.empty() || desc.streams.empty()) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    // Streams are written in command-line order, and the printed lines follow that order.
    const ogmfixture::summary sum = ogmfixture::write_file(desc, out);
    for (const auto& s : sum.streams)
      std::printf("stream %d headers %lld packets %lld granule %lld pages %lld\n", s.serial,
                  static_cast<long long>(s.header_packets), static_cast<long long>(s.data_packets),
                  static_cast<long long>(s.last_granule), static_cast<long long>(s.pages));
    std::printf("bytes %lld\n", static_cast<long long>(sum.bytes));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ogmfixture: %s\n", e.what());
    return 1;
  }
  return 0;
}
