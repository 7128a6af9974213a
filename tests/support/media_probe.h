// Media fixtures made with Debian's ffmpeg and sox, and ffprobe as an independent reader.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Runs ffmpeg with `args` after "-v error -y"; true when it exited 0.
bool ffmpeg(const std::vector<std::string>& args, const std::string& cwd = "");
// Runs sox with `args`; true when it exited 0.
bool sox(const std::vector<std::string>& args, const std::string& cwd = "");

// What "ffmpeg -v error" says decoding the whole file to nothing: empty for a file it reads to
// its end without a complaint.
std::string decoderComplaints(const std::string& path);

// Container duration in seconds, or -1 when ffprobe cannot read the file.
double probeDuration(const std::string& path);
// Frames decoded from the first video stream, or -1.
int probeVideoFrames(const std::string& path);
// Sizes of the first video stream's packets, in file order (empty when ffprobe cannot read it).
std::vector<int> probeVideoPacketSizes(const std::string& path);

// The audio of `path` decoded to 44.1 kHz mono signed 16-bit samples (empty when ffmpeg cannot);
// `inputFormat` goes before "-i" (for headerless PCM).
std::string decodeMono44k(const std::string& path, const std::vector<std::string>& inputFormat = {});
// Seconds of such samples.
double monoSeconds(const std::string& pcm);
// The tone between two times of such samples, from its zero crossings; -1 when the stretch is
// empty.
double toneAt(const std::string& pcm, double from, double to);

// Names in `folder`, sorted, hidden ones included.
std::vector<std::string> folderListing(const std::string& folder);

} // namespace testsupport
