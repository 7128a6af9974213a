// KeyFrames: each video tool's choice of its first picture, and the index it chooses from.
#include "cut/KeyFrames.h"

#include "cut/CutPlanner.h"
#include "cut/TimeText.h"

#include "MediaIndex.h"

#include <algorithm>
#include <cmath>

namespace {

// The seconds a tool reads from the start text the planner writes (hundredths, cut down).
double toolSeconds(double seconds)
{
    float s = float(std::max(0.0, seconds));
    TimeText::formatSeconds(s, 2, 2);
    return double(s);
}

} // namespace

std::optional<KeyFrameTimes> KeyFrameTimes::read(const QString &path, const std::atomic<bool> *cancel)
{
    const std::optional<mediainfo::KeyFrameIndex> index = mediainfo::readKeyFrames(path.toStdString(), cancel);
    if (!index || !index->hasVideo || index->keys.empty())
        return std::nullopt;
    KeyFrameTimes times;
    times.keys.reserve(qsizetype(index->keys.size()));
    for (double k : index->keys)
        times.keys << k;
    times.firstPicture = index->firstPicture;
    times.frameSeconds = index->frameSeconds;
    for (const auto &still : index->stills)
        times.stills << still;
    return times;
}

bool KeyFrameTimes::inStill(double seconds) const
{
    for (const auto &[from, to] : stills)
        if (seconds - from > 1.0 && seconds < to)
            return true;
    return false;
}

std::optional<double> KeyFrameTimes::atOrBefore(double seconds, double slack) const
{
    const auto it = std::upper_bound(keys.cbegin(), keys.cend(), seconds + slack + 1e-9);
    if (it == keys.cbegin())
        return std::nullopt;
    return *std::prev(it);
}

bool KeyFrames::startsAtKeyFrames(ToolFamily family)
{
    switch (family) {
    case ToolFamily::OggMedia:
    case ToolFamily::Mpeg:
    case ToolFamily::WindowsMedia:
    case ToolFamily::RealMedia:
        return true;
    default:
        return false;
    }
}

double KeyFrames::realStart(ToolFamily family, [[maybe_unused]] const QString &ext, double markedStart,
                            const KeyFrameTimes &times)
{
    if (!startsAtKeyFrames(family) || times.keys.isEmpty())
        return markedStart;
    const double first = std::min(times.firstPicture, times.keys.first());
    switch (family) {
    case ToolFamily::Mpeg: {
        // The MPEG cutter counts from the first picture, keeps the whole file's beginning for a
        // start of a tenth of a second or less, and lets a start a little short of a picture's
        // time name that picture.
        const double s = toolSeconds(markedStart);
        if (s <= 0.1)
            return first;
        // A start inside a still (no picture for the second before it) starts right there.
        if (times.inStill(times.firstPicture + s))
            return times.firstPicture + s;
        return times.atOrBefore(times.firstPicture + s, 0.4 * times.frameSeconds).value_or(first);
    }
    case ToolFamily::WindowsMedia: {
        // The Windows Media tool copies from the key frame at or before the start it is handed;
        // a start at zero copies from the beginning.
        const double s = toolSeconds(markedStart);
        if (s <= 0)
            return first;
        return times.atOrBefore(s).value_or(first);
    }
    case ToolFamily::RealMedia: {
        const double ms = std::floor(toolSeconds(markedStart) * 1000 + 0.5);
        return times.atOrBefore(ms / 1000.0).value_or(first);
    }
    default:
        return times.atOrBefore(toolSeconds(markedStart)).value_or(first);
    }
}
