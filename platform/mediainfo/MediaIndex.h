// Key frames and chapters of a media file, read through libavformat without decoding.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mediainfo {

// Times are seconds from the container's start time (the zero the player shows), except where
// said otherwise.
struct KeyFrameIndex {
    std::vector<double> keys;      // presentation times of the first video stream's key frames, rising
    double firstPicture = 0;       // the earliest presentation time of any picture
    double frameSeconds = 0.04;    // one frame at the stream's rate
    bool hasVideo = false;
    // Stretches longer than a second in which no new picture comes (a still menu, a slide
    // show), as [end of the picture before, next picture's time); the last one runs to the end
    // of the file when the pictures stop well before it (its end is then infinity).
    std::vector<std::pair<double, double>> stills;
};

struct Chapter {
    double start = 0;
    double end = 0;
    std::string title;  // UTF-8; empty when the file names none
};

// Reads every packet header of the file once. No value when the file cannot be opened as media
// or `cancel` became true while reading; a file without video gives an index without keys.
std::optional<KeyFrameIndex> readKeyFrames(const std::string& path, const std::atomic<bool>* cancel = nullptr);

// The container's chapters (Matroska, MP4, Ogg CHAPTERxx comments …), in time order. No value
// when the file cannot be opened as media.
std::optional<std::vector<Chapter>> readChapters(const std::string& path);

}  // namespace mediainfo
