// The MPEG audio frame library: headers, ID3v2 sizes, the end of the audio before trailing
// tags, and length headers as encoders write them and as we write them.
#include "Mp3Stream.h"
#include "Mp3TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

using mpegaudio::FrameHeader;
using mpegaudio::LengthHeader;

namespace {

// Turns each int into one char, so byte values above 127, such as 0xFF, can be written inline in
// the byte tables.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// The library takes unsigned bytes. This views the string's own buffer as such, so the string must
// outlive the pointer.
const unsigned char* u(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Parses four header bytes the test expects to be valid. On failure the expectation fails and a
// default FrameHeader is returned, so the calling test can go on.
FrameHeader header(std::initializer_list<int> four)
{
    const std::string b = bytes(four);
    const auto h = mpegaudio::parseFrameHeader(u(b));
    EXPECT_TRUE(h.has_value());
    return h.value_or(FrameHeader{});
}

TEST(Mp3Stream, FrameHeadersOfEveryVersionAndLayer)
{
    using V = FrameHeader::Version;
    using M = FrameHeader::Mode;
    const struct {
        const char* name;
        std::string raw;
        V version;
        int layer, bitRate, sampleRate;
        M mode;
        bool crc;
        int frameBytes, samples;
    } cases[] = {
        {"MPEG-1 III 128k 44.1k joint", bytes({0xFF, 0xFB, 0x90, 0x64}), V::Mpeg1, 3, 128000, 44100, M::JointStereo, false, 417, 1152},
        {"the same padded", bytes({0xFF, 0xFB, 0x92, 0x64}), V::Mpeg1, 3, 128000, 44100, M::JointStereo, false, 418, 1152},
        {"MPEG-1 III 192k mono with CRC", bytes({0xFF, 0xFA, 0xB0, 0xC4}), V::Mpeg1, 3, 192000, 44100, M::Mono, true, 626, 1152},
        {"MPEG-1 III 320k 32k", bytes({0xFF, 0xFB, 0xE8, 0x00}), V::Mpeg1, 3, 320000, 32000, M::Stereo, false, 1440, 1152},
        {"MPEG-1 II 192k 48k", bytes({0xFF, 0xFD, 0xA4, 0x04}), V::Mpeg1, 2, 192000, 48000, M::Stereo, false, 576, 1152},
        {"MPEG-1 I 288k 44.1k", bytes({0xFF, 0xFF, 0x90, 0x80}), V::Mpeg1, 1, 288000, 44100, M::DualChannel, false, 312, 384},
        {"MPEG-1 I padded (4-byte slot)", bytes({0xFF, 0xFF, 0x92, 0x80}), V::Mpeg1, 1, 288000, 44100, M::DualChannel, false, 316, 384},
        {"MPEG-2 III 56k 22.05k mono", bytes({0xFF, 0xF3, 0x70, 0xC0}), V::Mpeg2, 3, 56000, 22050, M::Mono, false, 182, 576},
        {"MPEG-2 II 64k 24k", bytes({0xFF, 0xF5, 0x84, 0x00}), V::Mpeg2, 2, 64000, 24000, M::Stereo, false, 384, 1152},
        {"MPEG-2 I 256k 16k", bytes({0xFF, 0xF7, 0xE8, 0x00}), V::Mpeg2, 1, 256000, 16000, M::Stereo, false, 768, 384},
        {"MPEG-2.5 III 64k 8k", bytes({0xFF, 0xE3, 0x88, 0x40}), V::Mpeg25, 3, 64000, 8000, M::JointStereo, false, 576, 576},
        {"MPEG-2.5 III 8k 11.025k padded", bytes({0xFF, 0xE3, 0x12, 0xC0}), V::Mpeg25, 3, 8000, 11025, M::Mono, false, 53, 576},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto h = mpegaudio::parseFrameHeader(u(c.raw));
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->version, c.version);
        EXPECT_EQ(h->layer, c.layer);
        EXPECT_EQ(h->bitRate, c.bitRate);
        EXPECT_EQ(h->sampleRate, c.sampleRate);
        EXPECT_EQ(h->mode, c.mode);
        EXPECT_EQ(h->crc, c.crc);
        EXPECT_EQ(h->frameBytes, c.frameBytes);
        EXPECT_EQ(h->samples, c.samples);
    }

    const struct {
        const char* name;
        std::string raw;
    } refused[] = {
        {"no sync", bytes({0xFF, 0x7B, 0x90, 0x64})},
        {"free format", bytes({0xFF, 0xFB, 0x00, 0x64})},
        {"bit rate index 15", bytes({0xFF, 0xFB, 0xF0, 0x64})},
        {"reserved sample rate", bytes({0xFF, 0xFB, 0x9C, 0x64})},
        {"reserved version", bytes({0xFF, 0xEB, 0x90, 0x64})},
        {"reserved layer", bytes({0xFF, 0xF9, 0x90, 0x64})},
        {"reserved emphasis", bytes({0xFF, 0xFB, 0x90, 0x66})},
        {"text", std::string("TAGx")},
    };
    // Each refused header except the text one changes a single byte of the first valid case, in
    // the field its name gives. The text case checks that the start of an ID3v1 record is not
    // taken for a frame.
    for (const auto& c : refused)
        EXPECT_FALSE(mpegaudio::parseFrameHeader(u(c.raw)).has_value()) << c.name;
}

TEST(Mp3Stream, Id3v2TagSizes)
{
    const struct {
        const char* name;
        std::string head;
        uint64_t size;
    } cases[] = {
        {"v2.3, syncsafe 257", bytes({'I', 'D', '3', 3, 0, 0, 0, 0, 2, 1}), 10 + 257},
        {"v2.4 with footer", bytes({'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 5}), 10 + 5 + 10},
        {"v2.3 knows no footer flag", bytes({'I', 'D', '3', 3, 0, 0x10, 0, 0, 0, 5}), 10 + 5},
        {"largest size", bytes({'I', 'D', '3', 2, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}), 10 + 0x0FFFFFFF},
        {"size byte not syncsafe", bytes({'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 0}), 0},
        {"unknown version", bytes({'I', 'D', '3', 5, 0, 0, 0, 0, 0, 5}), 0},
        {"revision 0xFF", bytes({'I', 'D', '3', 3, 0xFF, 0, 0, 0, 0, 5}), 0},
        {"too short", bytes({'I', 'D', '3', 3, 0, 0, 0, 0, 5}), 0},
        {"an ID3v1 record", std::string("TAG title and more"), 0},
    };
    // ID3v2 sizes are syncsafe, with 7 bits in each of four bytes. So 0,0,2,1 gives 2 × 128 + 1 =
    // 257, and four 0x7F bytes give 0x0FFFFFFF. The 10-byte header is added, and a v2.4 footer
    // flag adds 10 more. A zero result marks anything that is not a usable tag: a size byte with
    // its top bit set, an unknown version such as 5, revision 0xFF, fewer than 10 bytes, or no
    // "ID3" at all.
    for (const auto& c : cases)
        EXPECT_EQ(mpegaudio::id3v2TagBytes(u(c.head), c.head.size()), c.size) << c.name;
}

// Writes a 32-bit value least significant byte first, the byte order of APE tags.
std::string le32(uint32_t v)
{
    return bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
}

// Builds an APEv2 tag around `items` filler bytes. It always has a 32-byte footer, and with
// withHeader also a 32-byte header of the same shape before the items. Each part holds "APETAGEX",
// version 2000, a size of items + 32 (items and footer, not the header), an item count, flags and
// 8 zero bytes. Flag bit 31 says a header exists, and bit 29 marks the header itself.
std::string apeTag(size_t items, bool withHeader)
{
    const auto part = [items, withHeader](bool isHeader) {
        const uint32_t flags = (withHeader ? 0x80000000u : 0) | (isHeader ? 0x20000000u : 0);
        return std::string("APETAGEX") + le32(2000) + le32(uint32_t(items + 32)) + le32(1) + le32(flags)
            + std::string(8, '\0');
    };
    return (withHeader ? part(true) : "") + std::string(items, 'i') + part(false);
}

TEST(Mp3Stream, AudioEndsBeforeTheTrailingTags)
{
    const std::string audio(1000, '\x55');
    const std::string id3v1 = "TAG" + std::string(125, 't');
    // The six-digit decimal size counts the 23 bytes from "LYRICSBEGIN" through "text here", and
    // "LYRICS200" closes the block.
    const std::string lyrics = "LYRICSBEGININDtext here" + std::string("000023") + "LYRICS200";
    // An ID3v2.4 tag with the footer flag set: a 10-byte header, the 7-byte body its size gives,
    // and a 10-byte footer beginning "3DI", which lets the tag be found from the end of the file.
    const std::string appended = bytes({'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 7}) + "body..." + bytes({'3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 7});
    const struct {
        const char* name;
        std::string file;
        uint64_t start;
        uint64_t end;
    } cases[] = {
        {"no tags", audio, 0, 1000},
        {"ID3v1", audio + id3v1, 0, 1000},
        {"APE with header, then ID3v1", audio + apeTag(50, true) + id3v1, 0, 1000},
        {"APE without header", audio + apeTag(50, false), 0, 1000},
        {"ID3v1, then APE", audio + id3v1 + apeTag(10, true), 0, 1000},
        {"Lyrics3 v2, then ID3v1", audio + lyrics + id3v1, 0, 1000},
        {"appended ID3v2.4, then ID3v1", audio + appended + id3v1, 0, 1000},
        {"APE size beyond the start is no tag", audio.substr(0, 10) + apeTag(50, false).substr(50), 0, 42},
        {"a record that would begin before the audio's start", "ID3x" + id3v1, 5, 132},
    };
    // In "APE size beyond the start", the 32-byte footer follows 10 bytes of audio but claims 82
    // bytes, which would reach before offset 0, so all 42 bytes stay audio. In the last case the
    // "TAG" record sits at offset 4, before the start offset 5, so all 132 bytes count as audio.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& file = c.file;
        // audioEnd reads the file in pieces through this callback. A read past the end returns
        // false and copies nothing, so a tag size pointing outside the file only makes that read
        // fail.
        const auto read = [&file](uint64_t offset, unsigned char* out, size_t size) {
            if (offset + size > file.size())
                return false;
            std::memcpy(out, file.data() + offset, size);
            return true;
        };
        EXPECT_EQ(mpegaudio::audioEnd(read, file.size(), c.start), c.end);
    }
}

// Length headers of encoded files: the kind, and counts that agree with the frames the file
// holds (the header frame is not counted among the frames, but among the bytes).
TEST(Mp3Stream, ReadsTheLengthHeadersEncodersWrite)
{
    const struct {
        const char* name;
        std::optional<LengthHeader::Kind> kind;
    } cases[] = {
        {"vbr3", LengthHeader::Kind::Xing},     // MPEG-1 stereo: after 32 bytes of side information
        {"mono44", LengthHeader::Kind::Xing},   // MPEG-1 mono: 17
        {"cbr128", LengthHeader::Kind::Info},
        {"mono22a", LengthHeader::Kind::Xing},  // MPEG-2 mono: 9
        {"mono8a", LengthHeader::Kind::Info},   // MPEG-2.5 mono: 9
        {"cbr128long", std::nullopt},
        {"mp2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = mp3files::readAll(mp3files::file(c.name));
        const mp3files::Walk w = mp3files::walk(data);
        ASSERT_GT(w.frames.size(), 10u);
        const auto read = [&data](uint64_t offset, unsigned char* out, size_t size) {
            if (offset + size > data.size())
                return false;
            std::memcpy(out, data.data() + offset, size);
            return true;
        };
        EXPECT_EQ(w.end, mpegaudio::audioEnd(read, data.size(), w.tagBytes)) << "frames from the tag to the end";
        const mp3files::Frame& first = w.frames.front();
        const auto found = mpegaudio::readLengthHeader(u(data) + first.offset, first.header.frameBytes, first.header);
        ASSERT_EQ(found.has_value(), c.kind.has_value());
        // Every frame but the header frame is audio. cbr128long and mp2 have no header frame, so
        // all of their frames count.
        EXPECT_EQ(mp3files::audioFrames(data, w), int(w.frames.size()) - (c.kind ? 1 : 0)) << "one header frame only";
        if (!found)
            continue;
        EXPECT_EQ(found->kind, *c.kind);
        // The frame count leaves out the header frame itself: a walk of 100 frames must read 99.
        // The byte count runs from the header frame's first byte to the end of the audio.
        EXPECT_EQ(found->frames, uint32_t(w.frames.size() - 1));
        EXPECT_EQ(found->bytes, uint32_t(w.end - first.offset));
        EXPECT_TRUE(found->toc.has_value());
    }

    // A VBRI header, 32 bytes after the frame header; and an Xing header behind a CRC.
    std::string vbri(417, '\0');
    vbri.replace(0, 4, bytes({0xFF, 0xFB, 0x90, 0x64}));
    // The VBRI header starts 36 bytes in, after the 4-byte frame header and 32 bytes of MPEG-1
    // stereo side information. Its version, delay and quality fields are followed by the
    // big-endian byte count and frame count, here 12345 and 300.
    vbri.replace(36, 18, "VBRI" + bytes({0, 1, 0x04, 0x81, 0, 75}) + bytes({0, 0, 0x30, 0x39}) + bytes({0, 0, 0x01, 0x2C}));
    auto found = mpegaudio::readLengthHeader(u(vbri), vbri.size(), header({0xFF, 0xFB, 0x90, 0x64}));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->kind, LengthHeader::Kind::Vbri);
    EXPECT_EQ(found->bytes, 12345u);
    EXPECT_EQ(found->frames, 300u);

    std::string crc(417, '\0');
    crc.replace(0, 4, bytes({0xFF, 0xFA, 0x90, 0x64}));
    // With the CRC bit set, two check bytes follow the frame header, which moves "Xing" to offset
    // 38. Its flags set only the frames bit, so the count of 9 is read and the byte count stays
    // absent.
    crc.replace(38, 12, "Xing" + bytes({0, 0, 0, 1, 0, 0, 0, 9}));
    found = mpegaudio::readLengthHeader(u(crc), crc.size(), header({0xFF, 0xFA, 0x90, 0x64}));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->frames, 9u);
    EXPECT_FALSE(found->bytes.has_value());

    // The same bytes in a layer II frame are audio.
    std::string layer2 = crc;
    layer2.replace(0, 4, bytes({0xFF, 0xFD, 0x90, 0x64}));
    // Layer II frames carry no side information and no length header, so the same "Xing" bytes are
    // taken as audio.
    EXPECT_FALSE(mpegaudio::readLengthHeader(u(layer2), layer2.size(), header({0xFF, 0xFD, 0x90, 0x64})));
}

// The header frame we write: the stream's version, sample rate and channel mode, no CRC, the
// stream's bit rate when it holds the header, and fields that read back as written.
TEST(Mp3Stream, WrittenLengthHeadersReadBack)
{
    const struct {
        const char* name;
        std::string first;
        int bitRate;   // of the header frame
    } cases[] = {
        {"MPEG-1 stereo 128k keeps its rate", bytes({0xFF, 0xFB, 0x90, 0x64}), 128000},
        {"MPEG-1 stereo with CRC, padded", bytes({0xFF, 0xFA, 0x92, 0x44}), 128000},
        {"MPEG-1 stereo 32k at 48k is too small", bytes({0xFF, 0xFB, 0x14, 0x00}), 56000},
        {"MPEG-1 mono 32k at 48k", bytes({0xFF, 0xFB, 0x14, 0xC0}), 48000},
        {"MPEG-2 mono 8k at 24k", bytes({0xFF, 0xF3, 0x14, 0xC0}), 48000},
        {"MPEG-2.5 stereo 8k at 8k", bytes({0xFF, 0xE3, 0x18, 0x00}), 16000},
    };
    // The entries 0, 2, …, 198 are all distinct, so an entry written or read at the wrong place
    // cannot compare equal.
    std::array<uint8_t, 100> toc;
    for (size_t i = 0; i < toc.size(); ++i)
        toc[i] = uint8_t(i * 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stream = mpegaudio::parseFrameHeader(u(c.first));
        ASSERT_TRUE(stream.has_value());
        const auto frame = mpegaudio::lengthHeaderFrame(*stream);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->version, stream->version);
        EXPECT_EQ(frame->layer, 3);
        EXPECT_EQ(frame->sampleRate, stream->sampleRate);
        EXPECT_EQ(frame->mode, stream->mode);
        EXPECT_FALSE(frame->crc);
        EXPECT_FALSE(frame->padding);
        // The header frame must hold the fields written into it. Where the stream's own bit rate
        // gives too small a frame, a higher rate is expected (56000 instead of 32000 for stereo at
        // 48 kHz). The stream's padding and CRC are never copied.
        EXPECT_EQ(frame->bitRate, c.bitRate);

        for (const bool vbr : {true, false}) {
            // The fields given are the VBR flag, frame count, byte count and TOC; the flag alone
            // decides between an Xing and an Info tag.
            const auto written = mpegaudio::writeLengthHeader(*frame, {vbr, 1234u, 567890u, toc});
            ASSERT_EQ(written.size(), size_t(frame->frameBytes));
            const auto again = mpegaudio::parseFrameHeader(written.data());
            ASSERT_TRUE(again.has_value());
            // Parsing the written bytes must give back exactly the chosen header, bit for bit.
            EXPECT_EQ(again->raw, frame->raw);
            const auto read = mpegaudio::readLengthHeader(written.data(), written.size(), *again);
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->kind, vbr ? LengthHeader::Kind::Xing : LengthHeader::Kind::Info);
            EXPECT_EQ(read->frames, 1234u);
            EXPECT_EQ(read->bytes, 567890u);
            EXPECT_EQ(read->toc, toc);
        }
        // A default field set still writes a header that reads as one, with no frame count, byte
        // count or TOC.
        const auto empty = mpegaudio::writeLengthHeader(*frame, {});
        const auto read = mpegaudio::readLengthHeader(empty.data(), empty.size(), *frame);
        ASSERT_TRUE(read.has_value());
        EXPECT_FALSE(read->frames || read->bytes || read->toc);
    }
    // Only Layer III streams get a header frame.
    EXPECT_FALSE(mpegaudio::lengthHeaderFrame(header({0xFF, 0xFD, 0xA4, 0x04}))) << "layer II";
    EXPECT_FALSE(mpegaudio::lengthHeaderFrame(header({0xFF, 0xFF, 0x90, 0x80}))) << "layer I";
}

}  // namespace
