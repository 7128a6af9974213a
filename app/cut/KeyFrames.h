// KeyFrames: where a cut of the open file really begins. The tools of the video families copy
// whole pictures without re-encoding, so a kept stretch starts at a key frame at or before its
// marked start; the rule of each tool is kept here, next to the file's key frame times.
#pragma once

#include "core/MediaCatalogue.h"

#include <QList>
#include <QString>

#include <atomic>
#include <optional>

struct KeyFrameTimes
{
    QList<double> keys;          // seconds in the player's time, rising
    double firstPicture = 0;     // the earliest picture's time
    double frameSeconds = 0.04;
    // Stretches of more than a second without a new picture (a still), [from, to); the last may
    // run to infinity.
    QList<std::pair<double, double>> stills;

    // The still that `seconds` lies in, more than a second after its last picture: a cut that
    // starts there has no picture group to start from.
    bool inStill(double seconds) const;

    // Reads the file's packet headers (no decoding). None when the file is not readable media,
    // has no video, or `cancel` became true.
    static std::optional<KeyFrameTimes> read(const QString &path, const std::atomic<bool> *cancel = nullptr);

    // The last key frame at or before `seconds` (with `slack` of leeway); none before the first.
    std::optional<double> atOrBefore(double seconds, double slack = 0) const;
};

class KeyFrames
{
public:
    // Whether the family's tool starts what it keeps at a key frame: Ogg Media, MPEG, Windows
    // Media and RealMedia with pictures. MP3/MP2, WAV, Vorbis, MIDI and elementary audio are cut
    // at their own frame grain.
    static bool startsAtKeyFrames(ToolFamily family);

    // The time where the result of a segment marked from `markedStart` begins, in the player's
    // seconds: what the family's tool does with the start time the planner hands it. The marked
    // start itself for families that cut at their own grain.
    static double realStart(ToolFamily family, const QString &ext, double markedStart,
                            const KeyFrameTimes &times);
};
