// The codec packets of a WMA Pro or WMA Lossless stream made continuous where a cut or a join
// puts packets of different stretches of sound one after another.
//
// Such a stream is a row of codec packets of one size (the format's block align). Each begins
// with a head: a 4-bit sequence number, a bit saying a frame decoding can begin at starts in it,
// a splice bit, and the number of bits at its start that finish a frame begun in the packet
// before (a field of log2(block align) + 4 bits). Then come whole frames, each led by its own
// length in bits in a field of that width (the length counts the whole frame; its last bit says
// whether another frame begins after it in the packet), and last the start of a frame that the
// next packet finishes. A decoder reports lost packets when a sequence number is not the one
// before plus 1, and mends a frame from the bits a packet claims to finish it; so packets of two
// stretches put together make it report a loss and decode a frame made of two halves that do
// not belong together.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wma {

// What a stream's format (WAVEFORMATEX, codec data included) says about its codec packets.
struct Format {
    uint32_t blockAlign = 0;   // bytes of a codec packet
    unsigned lengthBits = 0;   // width of a frame length and of the bits-of-the-previous-frame field
    bool lengthPrefix = false; // frames carry their length (decode flag 0x40)
    bool lossless = false;
};

// The format of a WMA Pro (0x0162) or WMA Lossless (0x0163) stream; nullopt for other codecs or
// a format too short to say.
std::optional<Format> formatOf(const std::string& waveFormat);

// Rewrites `packets` (whole codec packets of `format.blockAlign` bytes each, in the order they
// are written) so that a decoder reads them as one stream: `joint[i]` says packet i does not
// follow packet i - 1 in one source (a break in the source's own sequence numbers counts as one
// too). The packets before the first joint stay as they are. Each stretch from a joint on is
// laid out anew in the same number of packets: the bits at its start that end a frame whose
// start is not there and a frame its last packet leaves unfinished are dropped, the whole frames
// follow one another, each packet gets a sequence number following the packet before it and the
// count of bits that finish a frame as the new layout has them, and the space after the last
// frame is zero. Without length prefixes frames cannot be found; a stretch whose first packet
// starts with a frame then only gets new sequence numbers.
//
// A stretch that cannot be read so (a length that runs past the data, a count of bits of the
// previous frame that does not match the frames, frames that do not fit) is left as it is; the
// returned lines say which and why.
std::vector<std::string> mendJoints(const Format& format, std::string& packets, const std::vector<bool>& joint);

} // namespace wma
