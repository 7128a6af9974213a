// What a reader makes of a media file we wrote: every audio and video stream decoded to its end
// through libavformat and libavcodec, with every complaint the decoders and the demuxer make,
// and how long the audio and the pictures last.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace mediainfo {

struct DecodeReport {
    bool opened = false;               // the file was read as media at all
    std::vector<std::string> problems; // what the demuxer or a decoder said at error level, and
                                       // timestamps of a stream that step back; empty = clean
    bool hasAudio = false;
    bool hasVideo = false;
    double audioSeconds = 0;           // decoded samples of the first audio stream / its rate
    double audioFrameSeconds = 0;      // the longest audio frame decoded, or time between two
                                       // packets (a media object of several frames)
    double videoSeconds = 0;           // first picture's time to the last one's end
    double videoFrameSeconds = 0;      // one picture at the stream's rate
    long long videoPictures = 0;       // pictures decoded
};

// Decodes `path` to its end. `cancel`, when given and set, ends the reading early (the report
// then has opened = false).
// Streams named in `skip` ("video0", "audio1": kind and number among the decodable streams of
// that kind) are not decoded.
DecodeReport decodeWhole(const std::string& path, const std::atomic<bool>* cancel = nullptr,
                         const std::vector<std::string>& skip = {});

// The streams of `path` that give nothing from their first few hundred packets (no decoder for
// them, or data their decoder cannot read), named as `skip` takes them: a part cut from such a
// source cannot be asked to decode them either.
std::vector<std::string> unreadableStreams(const std::string& path);

// The judgement of a report against the length a result was meant to have: nothing when the file
// decoded without a complaint and its audio (when it has audio) and its pictures (when it has
// pictures, unless they are a still beside the sound) last `expectedSeconds` within one frame of each of the `pieces` cuts it was made of
// (and `extraSlack` seconds more); otherwise why not, in one English line.
// `framesPerPiece` widens that to so many frames at each cut (an MP3 part carries the frame
// before its start, whose bits the first one may lean on).
std::optional<std::string> judge(const DecodeReport& report, double expectedSeconds, int pieces,
                                 double extraSlack = 0, int framesPerPiece = 1);
// The same with the sound and the pictures each held to a length of its own (a join, whose
// inputs' sound and pictures need not end together).
std::optional<std::string> judge(const DecodeReport& report, double expectedAudio, double expectedVideo, int pieces,
                                 double extraSlack, int framesPerPiece);

// Playing time of `path` summed from its packets' durations (first audio stream, else first
// video stream), without decoding; 0 when unknown. For joins, whose inputs need not be decoded
// to know what their sum must be.
double packetSeconds(const std::string& path);

// The longest audio packet of `path` (its duration, or the time to the next packet): the grain a
// copy of its audio is cut at. A part holding a single media object of several frames cannot
// tell it; its source can. 0 when unknown. Reads packet headers only.
double audioGrain(const std::string& path);

}  // namespace mediainfo
