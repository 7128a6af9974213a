// MPEG audio fixtures for the stream and join tests: files made with ffmpeg on first request,
// and a strict frame walk that the files' structure is checked with.
#pragma once

#include "Mp3Stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mp3files {

// The fixture of that name (made once per test process), or "" (and a test failure) when
// ffmpeg could not make it:
//   vbr3, vbr2     3 s / 2 s stereo 44.1 kHz, LAME VBR -q:a 4, Xing and LAME header, ID3v2 with
//                  title "vbr3-title" / "vbr2-title", ID3v1
//   cbr128         2.5 s stereo 44.1 kHz 128 kbit/s, Info header, ID3v2, ID3v1
//   cbr128long     25 s of the same, no header, no tags (longer than the join's read window)
//   cbr192         2 s stereo 44.1 kHz 192 kbit/s, Info header, no tags
//   mono44         1 s mono 44.1 kHz VBR, Xing header
//   mono22a/b      3 s / 2 s mono 22.05 kHz (MPEG-2) VBR, Xing header
//   mono8a/b       2 s / 1.5 s mono 8 kHz (MPEG-2.5) 16 kbit/s, Info header
//   mp2tagged      2 s stereo 48 kHz MP2 192 kbit/s behind vbr3's ID3v2 tag, with an ID3v1 record
//   mp2            1.5 s of the same, bare
std::string file(const std::string& name);

// A path in the fixtures' folder for a file a test writes.
std::string scratch(const std::string& name);

std::string readAll(const std::string& path);

struct Frame {
    uint64_t offset;
    mpegaudio::FrameHeader header;
};

// The frames of `bytes`, one after the other from the end of the leading ID3v2 tags; stops at the
// first position that holds no valid header.
struct Walk {
    uint64_t tagBytes = 0;          // leading ID3v2 tags
    std::vector<Frame> frames;
    uint64_t end = 0;               // where the walk stopped
};
Walk walk(const std::string& bytes);

// The frames of `walk` that carry no length header.
int audioFrames(const std::string& bytes, const Walk& walk);

// Seconds of encoder delay and padding that the LAME extension of the file's Xing/Info header
// names (0 without one): what a gapless reader such as ffmpeg trims from a single file, and what
// stays inside a stream the file is joined into.
double encoderDelayAndPadding(const std::string& path);

// Seconds of audio ffmpeg decodes from `path` (with its gapless trimming), -1 on failure.
double decodedSeconds(const std::string& path);

}  // namespace mp3files
