// Cutting a stretch out of an Ogg Vorbis file without re-encoding: the three header packets as
// they are, the audio packets that cover the stretch, granule positions that start the part at 0.
#pragma once

#include <string>

namespace oggcut {

struct Result {
    bool ok = false;
    std::string message;  // why nothing was written
};

// Writes the stretch [startSeconds, endSeconds) of the first Vorbis stream of `source` into
// `target` (created or replaced). The part starts at the block boundary nearest the start (at
// most half a Vorbis block away) and its last page's granule position ends it at the asked end
// (or the source's end when that comes first). Every comment of the source is kept.
Result cutVorbis(const std::string& source, double startSeconds, double endSeconds, const std::string& target);

// "mm.ss.hh" (minutes, seconds, hundredths; minutes may pass 59) or "mm.ss"; negative when the
// text is not such a time.
double pointSeconds(const std::string& text);

} // namespace oggcut
