// Whether an MP3 or MP2 part that mp3splt wrote holds every frame of the stretch it was asked
// for. mp3splt copies whole frames of the source as they are; a part cut short (a full disk, a
// failed write mp3splt did not report) ends early or inside a frame, which this check finds.
#pragma once

#include <string>

namespace mp3check {

struct Verdict {
    bool ok = false;
    std::string message;   // why the part is not whole
};

// True when the audio frames of `part` are a run of the audio frames of `source`, byte for byte
// (length-header frames, tags and bytes between frames that are no frame aside), that begins no later than the frame holding `startSeconds` (and at most
// three frames before it) and ends no earlier than the frame holding the last instant before
// `endSeconds`, or with the source's last frame. A last frame cut short is accepted only where
// the source's own last frame is cut short the same way.
Verdict checkPart(const std::string& source, const std::string& part, double startSeconds, double endSeconds);

// True when a tool's output holds a line that reports an error ("error: ...", as mp3splt
// writes it, with or without leading blanks).
bool reportsError(const std::string& output);

} // namespace mp3check
