// WAV layout: finding the format and data chunks, and the metadata chunks worth carrying along,
// by walking the RIFF chunks; and the header that riffclip and riffjoin write in front of the
// samples.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "raw_file.h"

namespace smalltools {

inline constexpr std::uint16_t kFormatPcm = 1;
inline constexpr std::uint16_t kFormatFloat = 3;
inline constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// How the samples are stored: the tools copy whole frames, which only uncompressed data allows.
enum class SampleCoding { Pcm, Float, Compressed };

struct WavFormat {
    std::uint16_t formatTag = kFormatPcm;
    std::uint16_t channels = 2;
    std::uint32_t sampleRate = 44100;
    std::uint32_t byteRate = 176400;
    std::uint16_t blockAlign = 4;
    std::uint16_t bitsPerSample = 16;
    // For WAVE_FORMAT_EXTENSIBLE: the format tag that the sub-format GUID stands for (1 PCM,
    // 3 float, ...), 0 when the GUID is not one of the standard ones.
    std::uint16_t subFormatTag = 0;
    // For WAVE_FORMAT_EXTENSIBLE: the bits of each sample that hold signal; 0 when not given.
    std::uint16_t validBits = 0;
    // The format chunk's body as read (at most kMaxFormatBody bytes); empty for a format that
    // was not read from a file.
    std::vector<std::uint8_t> chunkBody;

    // The tag a 16-byte format chunk must carry to describe the same samples.
    std::uint16_t plainFormatTag() const;
    SampleCoding coding() const;
    // Same coding, channels, rate, sample size and frame size: data that can follow one another.
    bool sameSamples(const WavFormat& other) const;
    // The body of the format chunk written for this format: 16 bytes for plain PCM, otherwise the
    // body as read (the extensible fields kept), with the 16 standard fields from this object.
    std::vector<std::uint8_t> outputBody() const;
    // "24-bit PCM", "20-bit PCM in 24 bits", "32-bit floating point", "compressed, format 0x0002".
    std::string describe() const;
};

enum class WavScan {
    Ok,            // format and data chunk found
    NotWav,        // not "RIFF"/"WAVE", or no usable format chunk (before the data chunk, or
                   // after it inside the file)
    NoDataChunk,   // the file ended before a data chunk
    DataSizeCut,   // the file ended inside the data chunk's size field
};

// A chunk of a source file to be copied into what the tools write: the tags (LIST INFO, id3)
// and the other descriptions of a recording that stay true for any stretch of it.
struct KeptChunk {
    std::array<char, 4> id{};
    std::int64_t offset = 0;   // of the body
    std::uint32_t size = 0;    // of the body, without the pad byte
};

inline constexpr std::uint32_t kMaxFormatBody = 1024;
// Larger metadata chunks (a picture tag of many megabytes) are left behind rather than held,
inline constexpr std::uint32_t kMaxKeptChunk = 16u << 20;
// and so is every chunk beyond this many bytes of them in all.
inline constexpr std::uint64_t kMaxKeptTotal = 64u << 20;

struct WavLayout {
    WavFormat format;
    std::int64_t dataOffset = 0;   // first sample byte
    std::uint32_t dataSize = 0;    // as declared by the data chunk
    // Chunks to carry along, in file order: those before the data chunk, and those after it when
    // the data chunk ends inside the file.
    std::vector<KeptChunk> kept;
};

// Walks the chunks from the start of `file`; on Ok the file is positioned at dataOffset.
WavScan scanWav(RawFile& file, WavLayout& layout);

// Reads the kept chunks of `layout` from `file` as whole chunks (id, size, body, pad byte), ready
// to be written after the format chunk. False on a read error or a chunk cut short by the end of
// the file. The file's position is left anywhere.
bool readKeptChunks(RawFile& file, const WavLayout& layout, std::vector<std::uint8_t>& chunks);

// Moves the time reference of the broadcast-wave chunks among `chunks` (as readKeptChunks gives
// them) on by `frames`: the time of the first sample of a stretch that begins that far into the
// recording.
void shiftBextTimeReference(std::vector<std::uint8_t>& chunks, std::uint64_t frames);

// What precedes the samples of a WAV that the tools write: "RIFF", the RIFF size, "WAVE", the
// format chunk, a fact chunk for every format tag other than plain PCM (the frame count that
// such formats must declare), the kept chunks, and the data chunk's id and size. The data chunk
// comes last, so that the file ends with its samples (and their pad byte).
class WavHead {
public:
    WavHead() = default;
    WavHead(const WavFormat& format, std::vector<std::uint8_t> keptChunks = {});

    const WavFormat& format() const { return format_; }
    bool hasFact() const { return format_.formatTag != kFormatPcm; }
    // Bytes before the first sample.
    std::size_t size() const;
    // The RIFF size of a file that holds `dataSize` sample bytes after this head (and the pad
    // byte of an odd size), at most 0xFFFFFFFF.
    std::uint32_t riffSizeFor(std::uint32_t dataSize) const;
    // The head with these sizes; the fact chunk counts the whole frames of `dataSize`.
    std::vector<std::uint8_t> bytes(std::uint32_t riffSize, std::uint32_t dataSize) const;

private:
    WavFormat format_;
    std::vector<std::uint8_t> fmtBody_ = format_.outputBody();
    std::vector<std::uint8_t> kept_;
};

void putLe16(std::uint8_t* p, std::uint16_t v);
void putLe32(std::uint8_t* p, std::uint32_t v);
std::uint16_t getLe16(const std::uint8_t* p);
std::uint32_t getLe32(const std::uint8_t* p);

} // namespace smalltools
