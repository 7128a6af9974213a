// WAV byte builders for tests.
#include "wav_writer.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

std::string le16(std::uint16_t v) {
    // Low byte first: 0x1234 gives the bytes 0x34, 0x12.
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string le32(std::uint32_t v) {
    // Low 16-bit half first, each half itself low byte first, so 0x00010002 gives 02 00 01 00.
    return le16(static_cast<std::uint16_t>(v & 0xFFFF)) + le16(static_cast<std::uint16_t>(v >> 16));
}

std::string chunkWithSize(const std::string& id, std::uint32_t size, const std::string& payload) {
    // The size field is written as given, so a caller can make it disagree with the payload and
    // build a broken header.
    std::string c = id + le32(size) + payload;
    // Chunks are word-aligned: a 5-byte payload gives 8 + 5 + 1 = 14 bytes, with the pad byte not
    // counted in the size field.
    if (payload.size() % 2)
        c += '\0';
    return c;
}

std::string chunk(const std::string& id, const std::string& payload) {
    return chunkWithSize(id, static_cast<std::uint32_t>(payload.size()), payload);
}

std::string fmtChunk(const WavSpec& s) {
    if (s.extensible) {
        // The sub-format GUID {0000tttt-0000-0010-8000-00AA00389B71} of the plain format tag.
        const std::string guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
        // Forty bytes of body: the 16 standard fields, cbSize 22, the valid bits, the channel
        // mask, then the 16-byte GUID made of formatTag and the fixed tail. With 2 channels of 24
        // bits, blockAlign is 2 * 3 = 6 and the byte rate is 44100 * 6 = 264600.
        return chunk("fmt ", le16(0xFFFE) + le16(s.channels) + le32(s.sampleRate) +
                                 le32(s.sampleRate * s.blockAlign()) + le16(s.blockAlign()) +
                                 le16(s.bitsPerSample) + le16(22) +
                                 le16(s.validBits != 0 ? s.validBits : s.bitsPerSample) +
                                 le32(s.channelMask) + le16(s.formatTag) + guidTail);
    }
    std::string body = le16(s.formatTag) + le16(s.channels) + le32(s.sampleRate) +
                       le32(s.sampleRate * s.blockAlign()) + le16(s.blockAlign()) +
                       le16(s.bitsPerSample);
    // A fmtSize of 16 or less keeps the plain 16-byte body. A fmtSize of 18 adds cbSize = 0. A
    // fmtSize of 20 adds cbSize = 2 followed by two zero bytes.
    if (s.fmtSize > 16) {
        body += le16(static_cast<std::uint16_t>(s.fmtSize - 18));
        body.resize(s.fmtSize, '\0');
    }
    return chunk("fmt ", body);
}

std::string listInfo(std::initializer_list<std::pair<std::string, std::string>> items) {
    std::string body = "INFO";
    for (const auto& [id, text] : items)
        body += chunk(id, text + '\0');
    return chunk("LIST", body);
}

std::string id3Chunk(const std::string& id, const std::string& title) {
    // Text frame: encoding 0 (Latin-1), the text. Sizes of ID3v2.3 frames are plain 32-bit
    // big-endian; the tag's size is syncsafe (7 bits a byte).
    const std::string text = std::string(1, '\0') + title;
    // ID3 sizes are big-endian, unlike the RIFF sizes built by le32.
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // A frame header is the id, the size of the encoding byte plus the text, and two zero flag
    // bytes. The title "Hi" makes a 3-byte text and a 13-byte frame.
    const std::string frame = "TIT2" + be32(static_cast<std::uint32_t>(text.size())) +
                              std::string(2, '\0') + text;
    const auto n = static_cast<std::uint32_t>(frame.size());
    // The syncsafe size keeps 7 bits in each of four bytes. The 13-byte frame gives 00 00 00 0D; a
    // frame of 200 bytes gives 00 00 01 48.
    const std::string size{static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
                           static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
    // The tag header is "ID3", version 3.0, no flags, then the size. That size counts the frame
    // but not the 10-byte header.
    return chunk(id, std::string("ID3\x03\x00\x00", 6) + size + frame);
}

std::string bextChunk(const std::string& description, std::uint64_t timeReference) {
    // Fields sit at fixed offsets in a zeroed body. The description starts at 0. The 64-bit time
    // reference is written at 338 as its low 32-bit word, then its high word.
    std::string body(602, '\0');
    body.replace(0, description.size(), description);
    body.replace(256, 9, "Trimvale\0", 9);       // originator
    body.replace(320, 10, "2026-12-14");           // origination date
    body.replace(330, 8, "05:30:00");              // and time
    body.replace(338, 8, le32(static_cast<std::uint32_t>(timeReference)) +
                             le32(static_cast<std::uint32_t>(timeReference >> 32)));
    body.replace(346, 2, le16(1));                 // version
    return chunk("bext", body);
}

std::string riffWave(std::initializer_list<std::string> chunks) {
    std::string body = "WAVE";
    for (const std::string& c : chunks)
        body += c;
    // The RIFF size counts "WAVE" and every chunk, not the 8 bytes of "RIFF" and the size itself.
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string canonicalWav(const WavSpec& wav, const std::string& samples) {
    WavSpec s = wav;
    // Forcing fmtSize to 16 gives a 12 + 24 + 8 = 44-byte header. An extensible spec ignores
    // fmtSize, though, and still gets its 40-byte format chunk.
    s.fmtSize = 16;
    return riffWave({fmtChunk(s), chunk("data", samples)});
}

std::string patternBytes(std::size_t count, std::uint32_t seed) {
    std::string out(count, '\0');
    // Multiplying and adding one spreads nearby seeds apart, and it keeps seed 0 from starting
    // xorshift at a zero state, which would stay zero.
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Each byte is the low byte of the 32-bit xorshift state after one step (shifts 13, 17,
        // 5).
        out[i] = static_cast<char>(x & 0xFF);
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // The whole file is read in binary, so CR/LF and zero bytes come back unchanged.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checking the stream after the write catches both a file that could not be opened and a write
    // that failed.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace testsupport
