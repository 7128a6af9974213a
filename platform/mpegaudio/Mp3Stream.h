// MPEG audio streams byte by byte (MPEG 1, 2 and 2.5; layers I, II and III): frame headers, the
// tags around the audio (ID3v2 in front; ID3v1, APE, Lyrics3 v2 and an appended ID3v2 behind),
// the length-header frames (Xing, Info, VBRI) and the writing of an Xing/Info frame.
// Pure C++ with no decoder: it reads headers, never audio samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mpegaudio {

// One frame header (the first four bytes of a frame).
struct FrameHeader {
    enum class Version { Mpeg1, Mpeg2, Mpeg25 };
    enum class Mode { Stereo, JointStereo, DualChannel, Mono };

    Version version = Version::Mpeg1;
    int layer = 3;          // 1, 2 or 3
    int bitRate = 0;        // bits per second
    int sampleRate = 0;     // samples per second
    bool padding = false;   // one slot more (4 bytes in layer I, 1 byte otherwise)
    bool crc = false;       // a 16-bit CRC follows the header
    Mode mode = Mode::Stereo;
    int frameBytes = 0;     // the whole frame, header included
    int samples = 0;        // per channel in this frame
    uint32_t raw = 0;       // the four bytes, big-endian

    bool mono() const { return mode == Mode::Mono; }
    // Same version, layer and sample rate: frames a decoder plays as one stream without change.
    bool sameStream(const FrameHeader& other) const
    {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
    }
};

// The header at `bytes` (4 bytes), or nothing when they are no valid header: no sync, a reserved
// version, layer, sample rate or emphasis, a bad bit rate, or free format (bit rate index 0),
// which is refused because its frame length cannot be told from the header.
std::optional<FrameHeader> parseFrameHeader(const unsigned char* bytes);

// Size of the layer III side information, which follows the header (and its CRC, if any):
// 32 or 17 bytes for MPEG-1 stereo or mono, 17 or 9 for MPEG-2 and 2.5. 0 for layers I and II.
int sideInfoBytes(const FrameHeader& header);

// Whole size of the ID3v2 tag starting at `bytes` (10-byte header, the syncsafe size, and the
// 10-byte footer an ID3v2.4 tag may flag), or 0 when the `size` bytes there start no valid tag.
// At least 10 bytes are needed.
uint64_t id3v2TagBytes(const unsigned char* bytes, size_t size);

// Reads `size` bytes at `offset` into `out`; false when they cannot all be read.
using ReadAt = std::function<bool(uint64_t offset, unsigned char* out, size_t size)>;

// Where the audio of a file of `fileSize` bytes ends: before the tags that sit behind it, in any
// order and nesting — an ID3v1 record (the last 128 bytes, starting "TAG"), an APE tag (found by
// its "APETAGEX" footer, with its header when flagged), a Lyrics3 v2 block ("LYRICS200") and an
// ID3v2 tag appended with a footer ("3DI"). Never below `audioStart`.
uint64_t audioEnd(const ReadAt& read, uint64_t fileSize, uint64_t audioStart = 0);

// A length header read from the first frame of a stream.
struct LengthHeader {
    enum class Kind { Xing, Info, Vbri };
    Kind kind = Kind::Xing;
    std::optional<uint32_t> frames;   // audio frames, the header's own frame not counted
    std::optional<uint32_t> bytes;    // the stream's bytes, the header's own frame counted
    std::optional<std::array<uint8_t, 100>> toc;   // Xing/Info only
};

// The Xing, Info or VBRI header that the frame at `frame` (`size` bytes, a whole frame whose
// header is `header`) carries, or nothing when it is an audio frame. Xing and Info are looked
// for after the side information of a layer III frame (with or without a CRC before it), VBRI
// 32 bytes after the header.
std::optional<LengthHeader> readLengthHeader(const unsigned char* frame, size_t size, const FrameHeader& header);

// Frame that carries the length header of a layer III stream whose first audio frame is
// `firstAudio`: the same version, layer, sample rate and channel mode, no CRC, no padding, and
// the stream's bit rate when a frame of that rate holds the header (so a reader that estimates
// the length from the first frame's bit rate is right for a constant bit rate), else the lowest
// that holds it. Nothing for layers I and II.
std::optional<FrameHeader> lengthHeaderFrame(const FrameHeader& firstAudio);

// What a written length header says.
struct LengthHeaderFields {
    bool variableBitRate = true;    // "Xing"; false writes "Info"
    std::optional<uint32_t> frames;
    std::optional<uint32_t> bytes;
    std::optional<std::array<uint8_t, 100>> toc;
};

// The whole frame (`frame.frameBytes` bytes) carrying a Xing or Info header with the given
// fields; its side information is zero, so a decoder that plays it plays one frame of silence.
// No LAME extension is written.
std::vector<unsigned char> writeLengthHeader(const FrameHeader& frame, const LengthHeaderFields& fields);

}  // namespace mpegaudio
