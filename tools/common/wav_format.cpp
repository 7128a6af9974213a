// RIFF chunk walk and the header of the WAV files that riffclip and riffjoin write.
#include "wav_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace smalltools {

void putLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t getLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t getLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

namespace {

// The sub-format GUIDs of WAVE_FORMAT_EXTENSIBLE that stand for a plain format tag are
// {0000tttt-0000-0010-8000-00AA00389B71}: the tag in the first two bytes, then these 14.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Offsets into the format chunk's body.
constexpr std::size_t kValidBitsAt = 18;
constexpr std::size_t kSubFormatAt = 24;
constexpr std::size_t kExtensibleBody = 40;

// Chunks that describe the recording as a whole, and so any stretch of it: tags (LIST INFO,
// ID3), broadcast and production descriptions, XMP, a display title. Chunks that count samples
// or point at them (fact, PEAK, cue, smpl, LIST adtl) are not among them: a cut or a join would
// make them false.
bool keptId(const char* id) {
    static const char* const kIds[] = {"LIST", "id3 ", "ID3 ", "bext", "iXML",
                                       "axml", "_PMX", "cart", "DISP"};
    return std::any_of(std::begin(kIds), std::end(kIds),
                       [id](const char* k) { return std::memcmp(id, k, 4) == 0; });
}

bool printableId(const std::uint8_t* id) {
    return std::all_of(id, id + 4, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// Records the chunk whose 8-byte header `chunk` was just read at `pos` when it is one to carry
// along and lies whole inside a file of `length` bytes (-1: unknown). The file stands at the
// chunk's body.
void considerChunk(RawFile& file, const std::uint8_t* chunk, std::int64_t pos, std::int64_t length,
                   WavLayout& layout) {
    const char* id = reinterpret_cast<const char*>(chunk);
    const std::uint32_t size = getLe32(chunk + 4);
    if (!keptId(id) || size > kMaxKeptChunk || (length >= 0 && pos + 8 + size > length))
        return;
    std::uint64_t held = 0;
    for (const KeptChunk& k : layout.kept)
        held += k.size;
    if (held + size > kMaxKeptTotal)
        return;
    if (std::memcmp(id, "LIST", 4) == 0) {
        char type[4];
        if (size < 4 || file.readFull(type, 4) != 4 || std::memcmp(type, "INFO", 4) != 0)
            return;
    }
    KeptChunk k;
    std::memcpy(k.id.data(), id, 4);
    k.offset = pos + 8;
    k.size = size;
    layout.kept.push_back(k);
}

void readFormat(const std::vector<std::uint8_t>& body, WavFormat& fmt) {
    const std::uint8_t* f = body.data();
    fmt.formatTag = getLe16(f);
    fmt.channels = getLe16(f + 2);
    fmt.sampleRate = getLe32(f + 4);
    fmt.byteRate = getLe32(f + 8);
    fmt.blockAlign = getLe16(f + 12);
    fmt.bitsPerSample = getLe16(f + 14);
    fmt.subFormatTag = 0;
    fmt.validBits = 0;
    if (fmt.formatTag == kFormatExtensible && body.size() >= kExtensibleBody) {
        fmt.validBits = getLe16(f + kValidBitsAt);
        if (std::memcmp(f + kSubFormatAt + 2, kGuidTail, sizeof kGuidTail) == 0)
            fmt.subFormatTag = getLe16(f + kSubFormatAt);
    }
    fmt.chunkBody = body;
}

// The chunks after the data chunk, from `pos` on: the walk stops at the end of the file or at
// anything that does not look like a chunk (a data chunk whose size is wrong leads into samples).
// A format chunk is taken there when none came before the data.
void scanAfterData(RawFile& file, std::int64_t pos, std::int64_t length, WavLayout& layout,
                   bool& haveFormat) {
    while (pos + 8 <= length) {
        std::uint8_t chunk[8];
        if (!file.seek(pos) || file.readFull(chunk, sizeof chunk) != sizeof chunk ||
            !printableId(chunk))
            return;
        const std::uint32_t size = getLe32(chunk + 4);
        if (pos + 8 + size > length)
            return;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::vector<std::uint8_t> body(std::min(size, kMaxFormatBody));
            if (!haveFormat && size >= 16 &&
                file.readFull(body.data(), body.size()) == static_cast<std::int64_t>(body.size())) {
                readFormat(body, layout.format);
                haveFormat = true;
            }
        } else {
            considerChunk(file, chunk, pos, length, layout);
        }
        pos += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
}

} // namespace

std::uint16_t WavFormat::plainFormatTag() const {
    return formatTag == kFormatExtensible && subFormatTag != 0 ? subFormatTag : formatTag;
}

SampleCoding WavFormat::coding() const {
    switch (plainFormatTag()) {
    case kFormatPcm:
        return SampleCoding::Pcm;
    case kFormatFloat:
        return SampleCoding::Float;
    default:
        return SampleCoding::Compressed;
    }
}

bool WavFormat::sameSamples(const WavFormat& other) const {
    const auto valid = [](const WavFormat& f) { return f.validBits != 0 ? f.validBits : f.bitsPerSample; };
    return plainFormatTag() == other.plainFormatTag() && channels == other.channels &&
           sampleRate == other.sampleRate && bitsPerSample == other.bitsPerSample &&
           blockAlign == other.blockAlign && valid(*this) == valid(other);
}

std::vector<std::uint8_t> WavFormat::outputBody() const {
    const bool plain = formatTag == kFormatPcm || chunkBody.size() < 16 ||
                       (formatTag == kFormatExtensible && chunkBody.size() < kExtensibleBody);
    std::vector<std::uint8_t> body = plain ? std::vector<std::uint8_t>(16) : chunkBody;
    putLe16(body.data(), plain ? plainFormatTag() : formatTag);
    putLe16(body.data() + 2, channels);
    putLe32(body.data() + 4, sampleRate);
    putLe32(body.data() + 8, byteRate);
    putLe16(body.data() + 12, blockAlign);
    putLe16(body.data() + 14, bitsPerSample);
    return body;
}

std::string WavFormat::describe() const {
    char text[64];
    switch (coding()) {
    case SampleCoding::Pcm:
        if (validBits != 0 && validBits != bitsPerSample)
            std::snprintf(text, sizeof text, "%u-bit PCM in %u bits", validBits, bitsPerSample);
        else
            std::snprintf(text, sizeof text, "%u-bit PCM", bitsPerSample);
        break;
    case SampleCoding::Float:
        std::snprintf(text, sizeof text, "%u-bit floating point", bitsPerSample);
        break;
    case SampleCoding::Compressed:
        std::snprintf(text, sizeof text, "compressed, format 0x%04X", plainFormatTag());
        break;
    }
    return text;
}

WavScan scanWav(RawFile& file, WavLayout& layout) {
    layout.kept.clear();
    std::uint8_t head[12];
    if (!file.seek(0) || file.readFull(head, sizeof head) != sizeof head ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return WavScan::NotWav;

    const std::int64_t length = file.length();
    bool haveFormat = false;
    std::int64_t pos = 12;
    for (;;) {
        std::uint8_t chunk[8];
        std::int64_t got = file.readFull(chunk, sizeof chunk);
        if (got >= 4 && std::memcmp(chunk, "data", 4) == 0 && got < 8)
            return haveFormat ? WavScan::DataSizeCut : WavScan::NotWav;
        if (got < 8)
            return haveFormat ? WavScan::NoDataChunk : WavScan::NotWav;
        std::uint32_t size = getLe32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            layout.dataOffset = pos + 8;
            layout.dataSize = size;
            // Some writers put their tags after the samples, and a few the format chunk too.
            const std::int64_t next = layout.dataOffset + size + (size & 1);
            if (length >= 0)
                scanAfterData(file, next, length, layout, haveFormat);
            if (!haveFormat)
                return WavScan::NotWav;
            return file.seek(layout.dataOffset) ? WavScan::Ok : WavScan::NotWav;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::vector<std::uint8_t> body(std::min(size, kMaxFormatBody));
            if (size < 16 ||
                file.readFull(body.data(), body.size()) != static_cast<std::int64_t>(body.size()))
                return WavScan::NotWav;
            readFormat(body, layout.format);
            haveFormat = true;
        } else {
            considerChunk(file, chunk, pos, length, layout);
        }
        // Chunk bodies are padded to an even length.
        pos += 8 + static_cast<std::int64_t>(size) + (size & 1);
        if (!file.seek(pos))
            return haveFormat ? WavScan::NoDataChunk : WavScan::NotWav;
    }
}

bool readKeptChunks(RawFile& file, const WavLayout& layout, std::vector<std::uint8_t>& chunks) {
    chunks.clear();
    for (const KeptChunk& k : layout.kept) {
        const std::size_t at = chunks.size();
        chunks.resize(at + 8 + k.size + (k.size & 1), 0);
        std::memcpy(chunks.data() + at, k.id.data(), 4);
        putLe32(chunks.data() + at + 4, k.size);
        if (!file.seek(k.offset) || file.readFull(chunks.data() + at + 8, k.size) != k.size)
            return false;
    }
    return true;
}

void shiftBextTimeReference(std::vector<std::uint8_t>& chunks, std::uint64_t frames) {
    // The time reference: a 64-bit count of samples since midnight, after the description (256),
    // originator (32), its reference (32), date (10) and time (8).
    constexpr std::size_t kTimeReferenceAt = 338;
    std::size_t pos = 0;
    while (pos + 8 <= chunks.size()) {
        std::uint8_t* c = chunks.data() + pos;
        const std::uint32_t size = getLe32(c + 4);
        if (std::memcmp(c, "bext", 4) == 0 && size >= kTimeReferenceAt + 8 &&
            pos + 8 + size <= chunks.size()) {
            std::uint8_t* t = c + 8 + kTimeReferenceAt;
            std::uint64_t ref = getLe32(t) | static_cast<std::uint64_t>(getLe32(t + 4)) << 32;
            ref += frames;
            putLe32(t, static_cast<std::uint32_t>(ref));
            putLe32(t + 4, static_cast<std::uint32_t>(ref >> 32));
        }
        pos += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
}

WavHead::WavHead(const WavFormat& format, std::vector<std::uint8_t> keptChunks)
    : format_(format), fmtBody_(format.outputBody()), kept_(std::move(keptChunks)) {}

std::size_t WavHead::size() const {
    return 12 + 8 + fmtBody_.size() + (fmtBody_.size() & 1) + (hasFact() ? 12 : 0) +
           kept_.size() + 8;
}

std::uint32_t WavHead::riffSizeFor(std::uint32_t dataSize) const {
    const std::uint64_t riff = size() - 8 + std::uint64_t{dataSize} + (dataSize & 1);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(riff, 0xFFFFFFFFu));
}

std::vector<std::uint8_t> WavHead::bytes(std::uint32_t riffSize, std::uint32_t dataSize) const {
    std::vector<std::uint8_t> h(size(), 0);
    std::uint8_t* p = h.data();
    std::memcpy(p, "RIFF", 4);
    putLe32(p + 4, riffSize);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    putLe32(p + 16, static_cast<std::uint32_t>(fmtBody_.size()));
    std::memcpy(p + 20, fmtBody_.data(), fmtBody_.size());
    p += 20 + fmtBody_.size() + (fmtBody_.size() & 1);
    if (hasFact()) {
        std::memcpy(p, "fact", 4);
        putLe32(p + 4, 4);
        putLe32(p + 8, format_.blockAlign != 0 ? dataSize / format_.blockAlign : 0);
        p += 12;
    }
    if (!kept_.empty())
        std::memcpy(p, kept_.data(), kept_.size());
    p += kept_.size();
    std::memcpy(p, "data", 4);
    putLe32(p + 4, dataSize);
    return h;
}

} // namespace smalltools
