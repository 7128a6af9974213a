// RealMedia files (the ".RMF" chunk format) read and written by trimvale-rmeditor itself, so
// that every packet reaches the output byte for byte as the source holds it: a tag rewrite
// copies the whole file around a new content chunk, a cut or a join copies whole packets and
// changes only their timestamps and the counts and durations of the headers.
//
// Each function writes `path` (the caller's temporary name of the output) and returns an empty
// string on success, otherwise one line saying why not; a failure may leave `path` half written.
// `name` is the output as the user knows it, for those messages. Between blocks of work each
// looks for a stop signal (outside::stopSignal) and gives up with "stopped".
#pragma once

#include <string>
#include <vector>

namespace rm {

// The texts of the content chunk (CONT). The inputs' own texts are never carried over.
struct Tags {
    std::string title, author, copyright, comment;
    bool empty() const { return title.empty() && author.empty() && copyright.empty() && comment.empty(); }
};

// The whole input with its content chunk replaced by one holding `tags` (added just before the
// DATA chunk when it had none; none added when every text is empty), everything else copied,
// with every offset set in the new layout wherever the chunk that holds it stands (an INDX chunk
// among the headers included): PROP's data and index offsets, the links of the DATA and INDX
// chunks read (a link that leads to no chunk read becomes 0) and the index entries.
std::string rewriteTags(const std::string& input, const Tags& tags, const std::string& path,
                        const std::string& name);

// The packets from the video key frame at or before `start` (without video, from the audio
// packet at or before it) up to the last one before `end`, the earliest of them at time 0.
// Seconds; `end` must be after `start`. The index is left out (index offset 0).
std::string cut(const std::string& input, double start, double end, const Tags& tags,
                const std::string& path, const std::string& name);

// The headers of the first input, then the packets of each input in turn, each input's shifted
// to begin where the ones before it end. The inputs must hold the same streams (stream numbers,
// types and codec data of their MDPR chunks), in the same order.
std::string join(const std::vector<std::string>& inputs, const Tags& tags, const std::string& path,
                 const std::string& name);

} // namespace rm
