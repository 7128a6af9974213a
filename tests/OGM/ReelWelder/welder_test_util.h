// Helpers of the ReelWelder tests: running the programs, fixture parts, payloads and ffprobe views.
#pragma once

#include <string>
#include <vector>

#include "ogm_fixture.h"
#include "run_process.h"

namespace weldtest {

testsupport::ProcessResult run_welder(const std::vector<std::string>& args, const std::string& cwd = "");

// A part as the cutter writes it: the streams start at time 0 with their own headers, the title
// and the chapters are the part's own (chapters on the video stream).
void write_part(const std::string& path, const std::vector<std::string>& streams, const std::string& title,
                const std::vector<ogmfixture::chapter>& chapters);

// Plain Ogg Vorbis from Debian's oggenc: a sine of `seconds` at rate/channels, quality 0.
bool write_oggenc(const std::string& dir, const std::string& name, int rate, int channels, double seconds,
                  int serial);

// Non-empty data packets (payload bytes) of every stream, streams in order of their first pages;
// header packets (OGM packets with bit 0 set, the three Vorbis headers) are left out.
std::vector<std::vector<std::string>> data_packets(const std::string& path);

// Comments of the first comment header of each stream, streams in order of first pages.
std::vector<std::vector<std::string>> stream_comments(const std::string& path);

// What ffprobe reads: streams, per-stream packet times in file order, chapters.
struct probe_view {
  bool ok = false;
  std::vector<std::string> codec_types;
  std::vector<std::string> codec_names;
  std::vector<std::vector<std::pair<double, double>>> packets;  // (pts, duration) in seconds
  struct chapter {
    double start = 0;
    std::string title;
  };
  std::vector<chapter> chapters;

  // Largest pts + duration of a stream.
  double end_of(size_t stream) const;
  // Pts never decreases within a stream.
  bool monotonic(size_t stream) const;
};
probe_view probe(const std::string& path);

}  // namespace weldtest
