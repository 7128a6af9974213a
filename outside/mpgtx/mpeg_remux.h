// Cuts and joins of MPEG-1/2 program streams, transport streams and MPEG video elementary
// streams by packet copy (libavformat), with timestamps that run on from 0 and whole frames.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mpegremux {

// Copies the stretch [start, end) of `source` into `output`, times in seconds from the source's
// first frame (an open end runs to the end of the file). The stretch starts at the picture group
// (key frame) at or before `start`, never after it; its pictures end with the last one shown
// before `end`, and the audio frames that start inside the kept pictures' time go with them.
// Timestamps of the result start at 0. MPEG-1/2 pictures of the result start with a sequence
// header even where the source gave it only before an earlier picture group. Empty on success,
// otherwise why not; on failure nothing is left at `output`. An `output` that is the source
// (the same file, by any name) is refused and left as it is.
std::string cut(const std::string& source, double start, std::optional<double> end,
                const std::string& output);

// Joins files of the same stream layout one after another into `output`, each continuing where
// the pictures of the one before it end. Audio frames that would overlap the next file's start
// are left out, so timestamps never step back. Empty on success, otherwise why not; on failure
// nothing is left at `output`. An `output` that is one of the inputs is refused and left as it is.
//
// Both write a private file beside `output` (a short hidden name, whatever the length of
// output's name) and rename it onto `output` once complete; streams that first appear late in a
// file are copied like the others.
std::string join(const std::vector<std::string>& inputs, const std::string& output);

} // namespace mpegremux
