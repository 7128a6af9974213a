// MPEG audio frame headers, the tags around the audio, and length-header frames.
#include "Mp3Stream.h"

#include <cstring>

namespace mpegaudio {

namespace {

// Bit rates in kbit/s by bit rate index 1..14 (0 is free format, 15 is invalid).
constexpr int kBitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 layers II, III
};

// The row is the Version's integer value, as parseFrameHeader indexes it.
constexpr int kSampleRates[3][3] = {
    {44100, 48000, 32000},  // MPEG-1
    {22050, 24000, 16000},  // MPEG-2
    {11025, 12000, 8000},   // MPEG-2.5
};

// Example: MPEG-2 layer III gives row 4, and MPEG-1 layer II gives row 1.
int bitRateRow(FrameHeader::Version version, int layer)
{
    if (version == FrameHeader::Version::Mpeg1)
        return layer - 1;
    return layer == 1 ? 3 : 4;
}

int frameLength(FrameHeader::Version version, int layer, int bitRate, int sampleRate, bool padding)
{
    if (layer == 1)
        return (12 * bitRate / sampleRate + (padding ? 1 : 0)) * 4;
    // MPEG-2 and 2.5 layer III frames carry 576 samples, half of MPEG-1's, hence 72.
    const int slots = (layer == 3 && version != FrameHeader::Version::Mpeg1) ? 72 : 144;
    return slots * bitRate / sampleRate + (padding ? 1 : 0);
}

uint32_t bigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t littleEndian32(const unsigned char* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void putBigEndian32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Xing/Info header fields; 4 (tag) + 4 (flags) + 4 (frames) + 4 (bytes) + 100 (TOC).
constexpr int kXingBytes = 116;
// Flag bits saying which optional fields follow, in this order.
constexpr uint32_t kXingFrames = 0x1, kXingBytesFlag = 0x2, kXingToc = 0x4;

// `at` is where the tag is looked for. A field that would run past `size` stops the reading, and
// the header is returned with the fields read before it.
std::optional<LengthHeader> readXing(const unsigned char* frame, size_t size, size_t at)
{
    if (at + 8 > size)
        return std::nullopt;
    const unsigned char* p = frame + at;
    LengthHeader header;
    if (std::memcmp(p, "Xing", 4) == 0)
        header.kind = LengthHeader::Kind::Xing;
    else if (std::memcmp(p, "Info", 4) == 0)
        header.kind = LengthHeader::Kind::Info;
    else
        return std::nullopt;
    const uint32_t flags = bigEndian32(p + 4);
    size_t field = at + 8;
    if (flags & kXingFrames) {
        if (field + 4 > size)
            return header;
        header.frames = bigEndian32(frame + field);
        field += 4;
    }
    if (flags & kXingBytesFlag) {
        if (field + 4 > size)
            return header;
        header.bytes = bigEndian32(frame + field);
        field += 4;
    }
    // The table is taken only when all 100 bytes fit.
    if ((flags & kXingToc) && field + 100 <= size) {
        std::array<uint8_t, 100> toc;
        std::memcpy(toc.data(), frame + field, toc.size());
        header.toc = toc;
    }
    return header;
}

}  // namespace

std::optional<FrameHeader> parseFrameHeader(const unsigned char* b)
{
    // The 11 sync bits must all be set.
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int bitRateIndex = b[2] >> 4;
    const int sampleRateIndex = (b[2] >> 2) & 3;
    // Reserved version, reserved layer, free-format and invalid bit rates, reserved sample rate
    // and reserved emphasis are all refused.
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 || sampleRateIndex == 3
        || (b[3] & 3) == 2)
        return std::nullopt;
    FrameHeader h;
    h.version = versionBits == 3 ? FrameHeader::Version::Mpeg1
        : versionBits == 2       ? FrameHeader::Version::Mpeg2
                                 : FrameHeader::Version::Mpeg25;
    // Layer bits 3 mean layer I, and 1 means layer III.
    h.layer = 4 - layerBits;
    // A clear protection bit means a 16-bit CRC follows the header.
    h.crc = (b[1] & 1) == 0;
    h.bitRate = kBitRates[bitRateRow(h.version, h.layer)][bitRateIndex] * 1000;
    h.sampleRate = kSampleRates[static_cast<int>(h.version)][sampleRateIndex];
    h.padding = (b[2] >> 1) & 1;
    h.mode = static_cast<FrameHeader::Mode>(b[3] >> 6);
    h.frameBytes = frameLength(h.version, h.layer, h.bitRate, h.sampleRate, h.padding);
    h.samples = h.layer == 1 ? 384 : (h.layer == 3 && h.version != FrameHeader::Version::Mpeg1) ? 576 : 1152;
    // The raw bits are kept so lengthHeaderFrame can build a header of the same stream.
    h.raw = bigEndian32(b);
    return h;
}

// These side-info bytes sit between the header and the main data, and a Xing or Info tag follows
// them.
int sideInfoBytes(const FrameHeader& h)
{
    if (h.layer != 3)
        return 0;
    if (h.version == FrameHeader::Version::Mpeg1)
        return h.mono() ? 17 : 32;
    return h.mono() ? 9 : 17;
}

uint64_t id3v2TagBytes(const unsigned char* b, size_t size)
{
    if (size < 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3' || b[3] < 2 || b[3] > 4 || b[4] == 0xFF)
        return 0;
    // The size is synchsafe: each byte carries 7 bits, so a set top bit is refused.
    if ((b[6] | b[7] | b[8] | b[9]) & 0x80)
        return 0;
    // Example: size bytes 00 00 02 01 give 2 << 7 | 1 = 257, so the tag is 267 bytes.
    const uint64_t body = uint64_t(b[6]) << 21 | uint64_t(b[7]) << 14 | uint64_t(b[8]) << 7 | b[9];
    const bool footer = b[3] == 4 && (b[5] & 0x10);
    return 10 + body + (footer ? 10 : 0);
}

// Trailing tags are peeled off in any order until none matches, never going below `audioStart`. A
// failed read counts as no tag there.
uint64_t audioEnd(const ReadAt& read, uint64_t fileSize, uint64_t audioStart)
{
    uint64_t end = fileSize;
    for (;;) {
        const uint64_t room = end > audioStart ? end - audioStart : 0;
        unsigned char tail[32];
        // An ID3v1 record is 128 bytes beginning with "TAG".
        if (room >= 128 && read(end - 128, tail, 3) && std::memcmp(tail, "TAG", 3) == 0) {
            end -= 128;
            continue;
        }
        if (room >= 32 && read(end - 32, tail, 32) && std::memcmp(tail, "APETAGEX", 8) == 0) {
            // The size counts the items and this footer; a header, when flagged, comes on top.
            const uint64_t size = littleEndian32(tail + 12);
            const uint64_t whole = size + ((littleEndian32(tail + 20) & 0x80000000u) ? 32 : 0);
            if (size >= 32 && whole <= room) {
                end -= whole;
                continue;
            }
        }
        // Lyrics3 v2 ends in six digits plus "LYRICS200". The digits count the bytes from
        // "LYRICSBEGIN" up to them. Example: "000020" gives a block of 35 bytes.
        if (room >= 15 && read(end - 15, tail, 15) && std::memcmp(tail + 6, "LYRICS200", 9) == 0) {
            uint64_t size = 0;
            bool digits = true;
            for (int i = 0; i < 6; ++i) {
                digits = digits && tail[i] >= '0' && tail[i] <= '9';
                size = size * 10 + (tail[i] - '0');
            }
            unsigned char begin[11];
            const uint64_t whole = size + 15;
            if (digits && whole <= room && read(end - whole, begin, 11) && std::memcmp(begin, "LYRICSBEGIN", 11) == 0) {
                end -= whole;
                continue;
            }
        }
        // An ID3v2.4 footer is "3DI" with version 4 and the footer flag set.
        if (room >= 20 && read(end - 10, tail, 10) && std::memcmp(tail, "3DI", 3) == 0 && tail[3] == 4
            && (tail[5] & 0x10)) {
            // The footer repeats the header, so the same reading gives the tag's whole size.
            std::memcpy(tail, "ID3", 3);
            const uint64_t whole = id3v2TagBytes(tail, 10);
            unsigned char head[3];
            // The whole tag includes both its 10-byte header and its footer, hence at least 20
            // bytes. It must begin with "ID3".
            if (whole >= 20 && whole <= room && read(end - whole, head, 3) && std::memcmp(head, "ID3", 3) == 0) {
                end -= whole;
                continue;
            }
        }
        return end;
    }
}

std::optional<LengthHeader> readLengthHeader(const unsigned char* frame, size_t size, const FrameHeader& h)
{
    if (h.layer != 3)
        return std::nullopt;
    const size_t plain = 4 + static_cast<size_t>(sideInfoBytes(h));
    // With a CRC, the tag is looked for after the 2 CRC bytes first, then without them.
    if (auto xing = readXing(frame, size, plain + (h.crc ? 2 : 0)))
        return xing;
    if (h.crc)
        if (auto xing = readXing(frame, size, plain))
            return xing;
    // VBRI: tag, version, delay and quality (2 bytes each), then bytes and frames.
    constexpr size_t vbri = 4 + 32;
    // VBRI sits at a fixed 36 bytes, whatever the side info. The 18 bytes cover the fields read.
    if (vbri + 18 <= size && std::memcmp(frame + vbri, "VBRI", 4) == 0) {
        LengthHeader header;
        header.kind = LengthHeader::Kind::Vbri;
        header.bytes = bigEndian32(frame + vbri + 10);
        header.frames = bigEndian32(frame + vbri + 14);
        return header;
    }
    return std::nullopt;
}

// The stream's own bit rate is kept when its frame holds the tag. Otherwise the lowest bit-rate
// index whose frame is large enough is used.
std::optional<FrameHeader> lengthHeaderFrame(const FrameHeader& first)
{
    if (first.layer != 3)
        return std::nullopt;
    // Example: MPEG-1 stereo needs 4 + 32 + 116 = 152 bytes, which a 417-byte frame at 128 kbit/s
    // holds.
    const int needed = 4 + sideInfoBytes(first) + kXingBytes;
    const auto withIndex = [&first](int index) {
        // No CRC (protection bit set), no padding, private bit clear; the rest as the stream's.
        const uint32_t raw = (first.raw | 0x00010000u) & ~0x0000F300u;
        const uint32_t bits = raw | uint32_t(index) << 12;
        const unsigned char b[4] = {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                                    static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
        return parseFrameHeader(b);
    };
    const int firstIndex = static_cast<int>((first.raw >> 12) & 0xF);
    if (auto same = withIndex(firstIndex); same && same->frameBytes >= needed)
        return same;
    // Example: MPEG-2 mono at 22050 Hz needs 129 bytes. 8 kbit/s gives 26 bytes and 32 kbit/s
    // gives 104, so index 5 (40 kbit/s, 130 bytes) is chosen.
    for (int index = 1; index < 15; ++index)
        if (auto h = withIndex(index); h && h->frameBytes >= needed)
            return h;
    return std::nullopt;
}

std::vector<unsigned char> writeLengthHeader(const FrameHeader& frame, const LengthHeaderFields& fields)
{
    const size_t at = 4 + static_cast<size_t>(sideInfoBytes(frame));
    // An empty result when the frame cannot hold the tag where readLengthHeader looks for it.
    if (frame.layer != 3 || frame.crc || at + kXingBytes > static_cast<size_t>(frame.frameBytes))
        return {};
    std::vector<unsigned char> bytes(static_cast<size_t>(frame.frameBytes), 0);
    // Every other byte stays zero, side info included.
    putBigEndian32(bytes.data(), frame.raw);
    std::memcpy(bytes.data() + at, fields.variableBitRate ? "Xing" : "Info", 4);
    uint32_t flags = 0;
    // Fields are packed in flag order, and absent ones take no room.
    size_t field = at + 8;
    if (fields.frames) {
        flags |= kXingFrames;
        putBigEndian32(bytes.data() + field, *fields.frames);
        field += 4;
    }
    if (fields.bytes) {
        flags |= kXingBytesFlag;
        putBigEndian32(bytes.data() + field, *fields.bytes);
        field += 4;
    }
    if (fields.toc) {
        flags |= kXingToc;
        std::memcpy(bytes.data() + field, fields.toc->data(), fields.toc->size());
    }
    // The flags are written once it is known which fields went in.
    putBigEndian32(bytes.data() + at + 4, flags);
    return bytes;
}

}  // namespace mpegaudio
