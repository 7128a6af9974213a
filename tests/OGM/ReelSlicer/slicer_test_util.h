// Helpers of the ReelSlicer tests: running the program, fixtures, and what its part files hold.
#pragma once

#include <string>
#include <vector>

#include "ogm_test_util.h"
#include "run_process.h"

namespace slicertest {

// Runs ReelSlicer with args in dir (the fixture's folder).
testsupport::ProcessResult run_slicer(const std::vector<std::string>& args, const std::string& dir);

// A fixture of video (25 fps, a key frame every 25 frames) with the given extra streams, title and
// chapters at 0 s ("Intro"), 4 s ("Middle") and 8 s ("End").
void make_movie(const std::string& path, const std::vector<std::string>& streams, const std::string& title = "Show");

// Data packets of the file's OGM video stream, in order.
std::vector<std::string> video_frames(const std::string& path);
// Data packet count of every stream, in order of first pages (headers left out).
std::vector<size_t> data_packet_counts(const std::string& path);
// The comments of the video stream's comment header ("NAME=value").
std::vector<std::string> video_comments(const std::string& path);

// ffprobe's view of one part: it parses, its streams, and every stream's first packet at 0.
struct part_probe {
  bool ok = false;
  std::vector<ogmtest::probe_stream> streams;
  std::vector<std::string> video_pts;  // "pts,duration" per video packet
  std::string first_audio;             // first audio packet "pts,duration"
  std::vector<std::string> subtitles;  // "pts,duration" per subtitle packet
};
part_probe probe_part(const std::string& path);

// Position of frame `f` (a packet) in `all`, -1 when absent.
long frame_index(const std::vector<std::string>& all, const std::string& f);

}  // namespace slicertest
