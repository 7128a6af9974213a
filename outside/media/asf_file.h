// Windows Media (ASF) files read and written by trimvale-asfcut itself, so that every data
// packet reaches the output as the source holds it, whatever its codecs (WMA Pro and Lossless
// included): a tag rewrite copies the whole file around a new content description; a cut or a
// join copies whole packets, changing only their send times, the presentation times and media
// object numbers of their payloads, and the counts, sizes and durations of the headers. A packet
// that holds media objects from both sides of a cut is rebuilt without the ones left out.
//
// Each function writes `path` (the caller's temporary name of the output) and returns an empty
// string on success, otherwise one line saying why not; a failure may leave `path` half written.
// `name` is the output as the user knows it, for those messages. Between blocks of work each
// looks for a stop signal (outside::stopSignal) and gives up with "stopped".
#pragma once

#include <string>
#include <vector>

namespace asf {

// The texts of the content description. A non-empty text replaces the source's own; an empty
// one leaves the source's text as it is. Everything else the source's headers carry (extended
// content such as album titles and pictures, metadata) is kept.
struct Attributes {
    std::string title, author, copyright, description, rating;
};

// The whole input with its content description updated by `attributes`, everything else copied.
std::string rewriteTags(const std::string& input, const Attributes& attributes, const std::string& path,
                        const std::string& name);

// The media objects from `start` to before `end` (seconds from the file's first presentation
// time, as a player shows them). With video, from the video key frame at or before `start`, every
// stream from that time on; WMA Lossless likewise from its last packet at or before `start` that
// decoding can begin at; other audio from the first media object at or after `start` (the one
// that holds `start` when none begins in the range). The earliest kept object plays first,
// right after the preroll. Index objects are not copied; a simple index is built for video.
std::string cut(const std::string& input, double start, double end, const Attributes& attributes,
                const std::string& path, const std::string& name);

// The headers of the first input, then the packets of each input in turn, each input's times
// shifted to begin where the ones before it end; with video, each input's first picture follows
// the last picture before it, and a sound object that would reach into the next input's sound is
// left out. WMA Pro and Lossless frames run over the codec's packet borders: where objects of two
// stretches meet, their codec packets are laid out anew so that decoding runs on without a lost
// packet (at most the frame cut at each side is left out; see wma_packets.h). The inputs must
// hold the same streams (kind, codec, rate, channels, bits, codec data, picture size) in the same
// order and the same packet size; otherwise nothing is written and the message names the two
// files and how they differ.
std::string join(const std::vector<std::string>& inputs, const Attributes& attributes, const std::string& path,
                 const std::string& name);

} // namespace asf
