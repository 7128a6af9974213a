// WAV byte builders for tests.
#include "wav_writer.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

std::string le16(std::uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string le32(std::uint32_t v) {
    return le16(static_cast<std::uint16_t>(v & 0xFFFF)) + le16(static_cast<std::uint16_t>(v >> 16));
}

std::string chunkWithSize(const std::string& id, std::uint32_t size, const std::string& payload) {
    std::string c = id + le32(size) + payload;
    if (payload.size() % 2)
        c += '\0';
    return c;
}

std::string chunk(const std::string& id, const std::string& payload) {
    return chunkWithSize(id, static_cast<std::uint32_t>(payload.size()), payload);
}

std::string fmtChunk(const WavSpec& s) {
    std::string body = le16(s.formatTag) + le16(s.channels) + le32(s.sampleRate) +
                       le32(s.sampleRate * s.blockAlign()) + le16(s.blockAlign()) +
                       le16(s.bitsPerSample);
    if (s.fmtSize > 16) {
        body += le16(static_cast<std::uint16_t>(s.fmtSize - 18));
        body.resize(s.fmtSize, '\0');
    }
    return chunk("fmt ", body);
}

std::string riffWave(std::initializer_list<std::string> chunks) {
    std::string body = "WAVE";
    for (const std::string& c : chunks)
        body += c;
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string canonicalWav(const WavSpec& wav, const std::string& samples) {
    WavSpec s = wav;
    s.fmtSize = 16;
    return riffWave({fmtChunk(s), chunk("data", samples)});
}

std::string patternBytes(std::size_t count, std::uint32_t seed) {
    std::string out(count, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x & 0xFF);
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace testsupport
