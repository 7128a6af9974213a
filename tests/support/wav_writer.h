// Builds WAV files byte by byte for tests: canonical ones, and ones with longer or extensible
// format chunks, tag and description chunks, chunks before or after the data, or broken headers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <string>

namespace testsupport {

struct WavSpec {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 2;
    std::uint32_t sampleRate = 44100;
    std::uint16_t bitsPerSample = 16;
    // Bytes after the 16 standard format fields: a size field and zeros (18 means cbSize = 0).
    std::uint32_t fmtSize = 16;
    // WAVE_FORMAT_EXTENSIBLE: a 40-byte format chunk with tag 0xFFFE whose sub-format GUID stands
    // for `formatTag` (fmtSize is then not used).
    bool extensible = false;
    std::uint16_t validBits = 0;     // 0: bitsPerSample
    std::uint32_t channelMask = 0;

    std::uint16_t blockAlign() const { return channels * ((bitsPerSample + 7) / 8); }
};

std::string le16(std::uint16_t v);
std::string le32(std::uint32_t v);

// One chunk: id, little-endian size, payload, and a pad byte when the payload is odd.
std::string chunk(const std::string& id, const std::string& payload);
// The chunk with an explicit size field that may disagree with the payload.
std::string chunkWithSize(const std::string& id, std::uint32_t size, const std::string& payload);
std::string fmtChunk(const WavSpec& wav);
// A LIST chunk of type INFO with these items (id, text), each text ended by a zero byte.
std::string listInfo(std::initializer_list<std::pair<std::string, std::string>> items);
// An ID3v2.3 tag holding a TIT2 (title) frame, in a chunk named `id` ("id3 " or "ID3 ").
std::string id3Chunk(const std::string& id, const std::string& title);
// A broadcast-wave description chunk (version 1, 602 bytes) with this description and time
// reference (samples since midnight).
std::string bextChunk(const std::string& description, std::uint64_t timeReference);
// "RIFF", the size of what follows, "WAVE", then the chunks in order.
std::string riffWave(std::initializer_list<std::string> chunks);
// The canonical 44-byte layout followed by `samples`.
std::string canonicalWav(const WavSpec& wav, const std::string& samples);

// Deterministic, non-repeating bytes (no two frames of a short file alike).
std::string patternBytes(std::size_t count, std::uint32_t seed);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

} // namespace testsupport
