// Header arithmetic of riffjoin.
#include "join_header.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace riffjoin {

// Only blockAlign and byteRate are derived here; every other field comes from a
// default-constructed WavFormat.
smalltools::WavFormat defaultJoinFormat() {
    return joinFormat(smalltools::WavFormat{}, 4);
}

smalltools::WavFormat joinFormat(const smalltools::WavFormat& format, std::uint32_t frameBytes) {
    smalltools::WavFormat f = format;
    // inspect refuses frames above 0xFFFF bytes, so this 16-bit cast loses nothing for merged
    // inputs.
    f.blockAlign = static_cast<std::uint16_t>(frameBytes);
    // For example, 48,000 Hz with 6-byte frames declares 288,000 bytes a second.
    f.byteRate = format.sampleRate * frameBytes;
    return f;
}

std::vector<std::uint8_t> joinHeader(const smalltools::WavHead& head, std::uint64_t totalFrames) {
    // Computed in floating point so that the saturation test sees the true size.
    const double limit = kUnknownSize;
    // For the first header, kUnknownFrames times a 4-byte frame is about 17 billion, past the
    // limit, so both sizes saturate to kUnknownSize.
    const double x = static_cast<double>(totalFrames) * head.format().blockAlign;
    // The RIFF size counts everything after its own 8-byte id and size field. For example, a
    // 44-byte header with 1,000 frames of 4 bytes gives a riff of 4,036 and a data size of 4,000.
    const double rest = static_cast<double>(head.size() - 8);
    std::uint32_t riff = x + rest < limit ? static_cast<std::uint32_t>(x + rest) : kUnknownSize;
    std::uint32_t data = x < limit ? static_cast<std::uint32_t>(x) : kUnknownSize;
    return head.bytes(riff, data);
}

namespace {

// {0000tttt-0000-0010-8000-00AA00389B71}: the sub-format GUID of WAVE_FORMAT_EXTENSIBLE that
// stands for format tag tttt, after its first two bytes.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Rounds bits up to whole bytes: 12 bits give 2, 24 give 3 and 0 gives 0.
unsigned sampleBytes(const smalltools::WavFormat& f) {
    return (f.bitsPerSample + 7u) / 8u;
}

// Reads `bytes` bytes as a little-endian unsigned value, lowest byte first.
std::uint64_t getLe(const std::uint8_t* p, unsigned bytes) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// Appends the low `bytes` bytes of v, lowest first. A negative sample cast to uint64 thus writes
// its two's complement at the output width.
void putLe(std::vector<std::uint8_t>& out, std::uint64_t v, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

} // namespace

std::optional<smalltools::WavFormat> widenedFormat(const std::vector<smalltools::WavFormat>& inputs) {
    using smalltools::SampleCoding;
    if (inputs.empty())
        return std::nullopt;
    const smalltools::WavFormat& first = inputs.front();
    unsigned intBytes = 0;
    bool anyFloat = false, anyDouble = false;
    for (const smalltools::WavFormat& f : inputs) {
        // Every input must share the first one's channel count and rate. Zero channels are
        // refused, since frames would have no size.
        if (f.channels != first.channels || f.sampleRate != first.sampleRate || f.channels == 0)
            return std::nullopt;
        switch (f.coding()) {
        case SampleCoding::Pcm:
            if (sampleBytes(f) < 1 || sampleBytes(f) > 4)
                return std::nullopt;
            // intBytes ends as the widest integer container seen among the inputs.
            intBytes = std::max(intBytes, sampleBytes(f));
            break;
        case SampleCoding::Float:
            if (f.bitsPerSample != 32 && f.bitsPerSample != 64)
                return std::nullopt;
            anyFloat = true;
            anyDouble = anyDouble || f.bitsPerSample == 64;
            break;
        case SampleCoding::Compressed:
            return std::nullopt;
        }
    }
    const std::uint16_t tag = anyFloat ? smalltools::kFormatFloat : smalltools::kFormatPcm;
    // For example, 16- and 24-bit PCM give 24-bit PCM. 24-bit PCM with 32-bit float gives 32-bit
    // float. 32-bit PCM with any float gives 64, since a float's 24-bit mantissa cannot hold it.
    const unsigned bits = !anyFloat ? 8 * intBytes : (anyDouble || intBytes > 3) ? 64 : 32;

    smalltools::WavFormat f;
    f.channels = first.channels;
    f.sampleRate = first.sampleRate;
    f.bitsPerSample = static_cast<std::uint16_t>(bits);
    f.blockAlign = static_cast<std::uint16_t>(f.channels * (bits / 8));
    f.byteRate = f.sampleRate * f.blockAlign;
    const bool extensible = f.channels > 2 || (!anyFloat && bits > 16);
    if (extensible) {
        f.formatTag = smalltools::kFormatExtensible;
        f.subFormatTag = tag;
        f.validBits = f.bitsPerSample;
        std::uint32_t mask = 0;
        // The channel mask sits at offset 20 of an extensible chunk body. It is kept only when the
        // first input has a full 40-byte one, else it is 0.
        if (first.formatTag == smalltools::kFormatExtensible && first.chunkBody.size() >= 40)
            mask = smalltools::getLe32(first.chunkBody.data() + 20);
        // The body is 40 bytes: 16 standard fields, cbSize 22, valid bits, mask, then the
        // sub-format GUID whose first two bytes are the tag and whose rest is kGuidTail.
        f.chunkBody.assign(40, 0);
        smalltools::putLe16(f.chunkBody.data() + 16, 22);
        smalltools::putLe16(f.chunkBody.data() + 18, f.validBits);
        smalltools::putLe32(f.chunkBody.data() + 20, mask);
        smalltools::putLe16(f.chunkBody.data() + 24, tag);
        std::copy(std::begin(kGuidTail), std::end(kGuidTail), f.chunkBody.begin() + 26);
    } else {
        f.formatTag = tag;
        if (anyFloat)
            f.chunkBody.assign(18, 0);   // a cbSize of 0 after the 16 standard fields
    }
    return f;
}

void convertFrames(const smalltools::WavFormat& from, const smalltools::WavFormat& to,
                   const std::uint8_t* in, std::size_t frames, std::vector<std::uint8_t>& out) {
    const unsigned inBytes = sampleBytes(from), outBytes = sampleBytes(to);
    const bool inFloat = from.coding() == smalltools::SampleCoding::Float;
    const bool outFloat = to.coding() == smalltools::SampleCoding::Float;
    // Counts samples with from's channels; widenedFormat guarantees `to` has the same count.
    const std::size_t samples = frames * from.channels;
    out.reserve(out.size() + samples * outBytes);
    for (std::size_t i = 0; i < samples; ++i, in += inBytes) {
        const std::uint64_t raw = getLe(in, inBytes);
        if (inFloat) {
            // Floats only ever go to floats of at least their own size.
            const double x = inBytes == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)))
                                          : std::bit_cast<double>(raw);
            if (outBytes == 4)
                putLe(out, std::bit_cast<std::uint32_t>(static_cast<float>(x)), 4);
            else
                putLe(out, std::bit_cast<std::uint64_t>(x), 8);
            continue;
        }
        // The signed value of the integer sample: 8-bit samples are unsigned around 128.
        const unsigned inBits = 8 * inBytes;
        // Sign-extends by shifting up and back arithmetically. A 24-bit 0xFFFFFF becomes -1, and
        // an 8-bit 0x00 becomes -128.
        const std::int64_t v = inBytes == 1 ? static_cast<std::int64_t>(raw) - 128
                                            : static_cast<std::int64_t>(raw << (64 - inBits)) >> (64 - inBits);
        if (outFloat) {
            // Exact: the integer has at most 24 bits for a float, 32 for a double.
            const double x = std::ldexp(static_cast<double>(v), -static_cast<int>(inBits - 1));
            if (outBytes == 4)
                putLe(out, std::bit_cast<std::uint32_t>(static_cast<float>(x)), 4);
            else
                putLe(out, std::bit_cast<std::uint64_t>(x), 8);
        } else {
            // Widening multiplies by 2^(outBits-inBits). A 16-bit 0x1234 becomes 0x123400 in 24
            // bits, and 8-bit -128 becomes -32768 in 16 bits.
            const std::int64_t w = v * (std::int64_t{1} << (8 * outBytes - inBits));
            // The output is 8-bit only when the input is too. The +128 restores the unsigned
            // coding.
            putLe(out, static_cast<std::uint64_t>(outBytes == 1 ? w + 128 : w), outBytes);
        }
    }
}

} // namespace riffjoin
