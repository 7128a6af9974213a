// Bits are numbered from the most significant bit of each byte on, as the codec reads them.
#include "wma_packets.h"

#include <algorithm>

namespace wma {

namespace {

// `n` (at most 32) bits of `b` from bit `pos` on.
uint32_t bitsAt(const std::string& b, uint64_t pos, unsigned n) {
    uint64_t v = 0;
    while (n > 0) {
        const unsigned off = unsigned(pos & 7), take = std::min(8 - off, n);
        const unsigned bits = (uint8_t(b[size_t(pos >> 3)]) >> (8 - off - take)) & ((1u << take) - 1);
        v = v << take | bits;
        pos += take;
        n -= take;
    }
    return uint32_t(v);
}

// Writes the low `n` (at most 32) bits of `v` into `b` at bit `pos`.
void putBits(std::string& b, uint64_t pos, uint32_t v, unsigned n) {
    while (n > 0) {
        const unsigned off = unsigned(pos & 7), take = std::min(8 - off, n);
        const unsigned bits = (v >> (n - take)) & ((1u << take) - 1);
        const unsigned mask = ((1u << take) - 1) << (8 - off - take);
        char& byte = b[size_t(pos >> 3)];
        byte = char((uint8_t(byte) & ~mask) | bits << (8 - off - take));
        pos += take;
        n -= take;
    }
}

void copyBits(std::string& to, uint64_t toPos, const std::string& from, uint64_t fromPos, uint64_t n) {
    while (n > 0) {
        const unsigned take = unsigned(std::min<uint64_t>(n, 32));
        putBits(to, toPos, bitsAt(from, fromPos, take), take);
        toPos += take;
        fromPos += take;
        n -= take;
    }
}

// A row of bits that grows at its end.
class Bits {
public:
    void append(const std::string& from, uint64_t pos, uint64_t n) {
        bytes_.resize(size_t((size_ + n + 7) / 8), '\0');
        copyBits(bytes_, size_, from, pos, n);
        size_ += n;
    }
    uint64_t size() const { return size_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    uint64_t size_ = 0;
};

struct Frame {
    uint64_t at;      // in Walk::bits
    uint64_t length;  // bits, the length field and the last bit included
    bool seekable;    // the first frame to begin in a packet that says decoding can begin there
};

struct Walk {
    Bits bits;  // the frames one after another
    std::vector<Frame> frames;
};

unsigned sequenceOf(const std::string& packets, uint64_t packetBits, size_t i) {
    return bitsAt(packets, i * packetBits, 4);
}

// The whole frames of packets [first, last), the way a decoder that starts at `first` finds
// them: the bits that end a frame begun before `first` are passed over, and so is a frame that
// `last` leaves unfinished. Empty on success, otherwise why the packets cannot be read so.
std::string walk(const Format& format, const std::string& packets, size_t first, size_t last, Walk& w) {
    const unsigned widthL = format.lengthBits;
    const uint64_t packetBits = uint64_t(format.blockAlign) * 8, head = 6 + widthL, room = packetBits - head;
    Bits tail;               // the start of a frame the next packet is to finish
    bool tailSeekable = false;
    bool orphan = true;      // still in the bits of a frame whose start was not kept
    bool held = false;       // WMA Lossless: `tail` is a whole frame that ended with its packet
    for (size_t i = first; i < last; ++i) {
        const uint64_t base = i * packetBits;
        const auto where = [i] { return "codec packet " + std::to_string(i + 1); };
        const bool seekable = bitsAt(packets, base + 4, 1);
        const uint64_t previous = bitsAt(packets, base + 6, widthL);
        const uint64_t take = std::min(previous, room);
        uint64_t pos = head + take;
        if (orphan) {
            if (previous >= room)
                continue;
            orphan = false;
        } else if (held) {
            // A WMA Lossless decoder decodes a frame that ended with its packet once the next
            // packet claims some bits for it (which it passes over), and drops it otherwise.
            held = false;
            if (previous >= room)
                return where() + " claims all its bits for a frame that has ended";
            if (previous > 0) {
                w.frames.push_back({w.bits.size(), tail.size(), tailSeekable});
                w.bits.append(tail.bytes(), 0, tail.size());
            }
            tail = Bits();
        } else if (previous > 0) {
            if (tail.size() == 0)
                return where() + " finishes a frame that no packet began";
            tail.append(packets, base + head, take);
            if (tail.size() < widthL) {
                if (previous < room)
                    return where() + " finishes a frame too short to hold its length";
                continue;
            }
            const uint64_t length = bitsAt(tail.bytes(), 0, widthL);
            if (length <= widthL || length < tail.size() || (length > tail.size() && previous < room))
                return where() + " finishes a frame of " + std::to_string(length) + " bits with " +
                       std::to_string(tail.size()) + " bits";
            if (length > tail.size())
                continue;  // it goes on in the next packet
            if (previous >= room && format.lossless) {
                held = true;
                continue;
            }
            w.frames.push_back({w.bits.size(), length, tailSeekable});
            w.bits.append(tail.bytes(), 0, length);
            tail = Bits();
            if (previous >= room)
                continue;
        } else {
            tail = Bits();  // a frame left unfinished, which a decoder drops as well
        }
        bool firstHere = true;
        for (;;) {
            const uint64_t left = packetBits - pos;
            if (left <= widthL)
                break;
            const uint64_t length = bitsAt(packets, base + pos, widthL);
            if (length == 0 || length > left)
                break;
            if (length <= widthL)
                return where() + " holds a frame of " + std::to_string(length) + " bits";
            w.frames.push_back({w.bits.size(), length, firstHere && seekable});
            w.bits.append(packets, base + pos, length);
            firstHere = false;
            pos += length;
            if (!bitsAt(packets, base + pos - 1, 1))
                break;  // no frame follows in this packet
        }
        tail = Bits();
        tail.append(packets, base + pos, packetBits - pos);
        tailSeekable = firstHere && seekable;
    }
    return {};
}

// Lays the frames of `w` out in `count` packets whose sequence numbers follow `sequenceBefore`.
// Empty on success, otherwise why not.
std::string layOut(const Format& format, const Walk& w, size_t count, unsigned sequenceBefore, std::string& out) {
    const unsigned widthL = format.lengthBits;
    const uint64_t packetBits = uint64_t(format.blockAlign) * 8, head = 6 + widthL, room = packetBits - head;
    // Where each frame begins in the packets' room laid end to end. A WMA Pro decoder takes the
    // bits a packet finishes as the frame's whole end when they fill the packet, so a frame that
    // would run through a whole packet and on, though it could fit in two, begins in the next
    // packet instead (the rest of this one empty). A WMA Lossless decoder decodes a frame that
    // ends with a packet it did not begin in only when the next packet claims some bits for it,
    // so that packet gives it one (a zero bit the decoder passes over).
    std::vector<uint64_t> start(w.frames.size());
    std::vector<bool> spare(count, false);  // packets whose first bit is such a claimed bit
    uint64_t at = 0;
    for (size_t i = 0; i < w.frames.size(); ++i) {
        const uint64_t length = w.frames[i].length, left = room - at % room;
        if (!format.lossless && left < room && length > left + room && length <= 2 * room)
            at += left;
        start[i] = at;
        at += length;
        if (format.lossless && length > left && at % room == 0 && i + 1 < w.frames.size() && at / room < count) {
            spare[size_t(at / room)] = true;
            at += 1;
        }
    }
    if (at > count * room)
        return "its frames do not fit in its packets";

    out.assign(size_t(count * format.blockAlign), '\0');
    std::vector<uint64_t> previous(count, 0);
    std::vector<bool> seekable(count, false), begun(count, false);
    for (size_t j = 0; j < count; ++j)
        if (spare[j])
            previous[j] = 1;
    for (size_t i = 0; i < w.frames.size(); ++i) {
        const uint64_t end = start[i] + w.frames[i].length;
        for (uint64_t j = start[i] / room + 1; j * room < end; ++j)
            previous[j] = std::min(end - j * room, room);
        const size_t j = size_t(start[i] / room);
        if (!begun[j])
            seekable[j] = w.frames[i].seekable;
        begun[j] = true;
        // The frame itself, a piece in each packet it reaches.
        for (uint64_t g = start[i], from = w.frames[i].at; g < end;) {
            const uint64_t k = g / room, off = g % room, n = std::min(end - g, room - off);
            copyBits(out, k * packetBits + head + off, w.bits.bytes(), from, n);
            g += n;
            from += n;
        }
        // Its last bit: whether another frame begins after it in the packet it ends in.
        const uint64_t last = end - 1;
        const bool more = i + 1 < w.frames.size() && start[i + 1] / room == last / room;
        putBits(out, (last / room) * packetBits + head + last % room, more ? 1 : 0, 1);
    }
    for (size_t j = 0; j < count; ++j) {
        putBits(out, j * packetBits, (sequenceBefore + 1 + j) & 15, 4);
        putBits(out, j * packetBits + 4, seekable[j] ? 1 : 0, 1);
        putBits(out, j * packetBits + 5, 0, 1);
        putBits(out, j * packetBits + 6, uint32_t(previous[j]), widthL);
    }
    return {};
}

} // namespace

std::optional<Format> formatOf(const std::string& waveFormat) {
    // WAVEFORMATEX: tag, channels, rate, bytes per second, block align, bits, codec data size;
    // the codec data (18 bytes for both codecs) holds the decode flags at its byte 14.
    if (waveFormat.size() < 18 + 16)
        return std::nullopt;
    auto le16 = [&](size_t at) { return unsigned(uint8_t(waveFormat[at]) | uint8_t(waveFormat[at + 1]) << 8); };
    const unsigned tag = le16(0);
    if (tag != 0x0162 && tag != 0x0163)
        return std::nullopt;
    Format f;
    f.blockAlign = le16(12);
    if (f.blockAlign == 0)
        return std::nullopt;
    unsigned log2 = 0;
    while ((f.blockAlign >> (log2 + 1)) != 0)
        ++log2;
    f.lengthBits = log2 + 4;
    f.lengthPrefix = le16(18 + 14) & 0x40;
    f.lossless = tag == 0x0163;
    return f;
}

std::vector<std::string> mendJoints(const Format& format, std::string& packets, const std::vector<bool>& joint) {
    const uint64_t packetBits = uint64_t(format.blockAlign) * 8;
    if (format.blockAlign == 0 || packets.size() % format.blockAlign != 0 || packetBits <= 6 + format.lengthBits ||
        format.lengthBits > 32)
        return {"codec packets of an unexpected size"};
    const size_t count = packets.size() / format.blockAlign;
    // Where a stretch begins: the joints given, and breaks in the source's own numbering.
    std::vector<size_t> starts;
    for (size_t i = 1; i < count; ++i)
        if ((i < joint.size() && joint[i]) ||
            sequenceOf(packets, packetBits, i) != ((sequenceOf(packets, packetBits, i - 1) + 1) & 15))
            starts.push_back(i);
    starts.push_back(count);

    std::vector<std::string> notes;
    for (size_t r = 0; r + 1 < starts.size(); ++r) {
        const size_t first = starts[r], last = starts[r + 1];
        const unsigned before = sequenceOf(packets, packetBits, first - 1);
        std::string why;
        if (format.lengthPrefix) {
            Walk w;
            std::string laid;
            why = walk(format, packets, first, last, w);
            if (why.empty())
                why = layOut(format, w, last - first, before, laid);
            if (why.empty())
                packets.replace(size_t(first * format.blockAlign), laid.size(), laid);
        } else if (bitsAt(packets, first * packetBits + 6, format.lengthBits) != 0) {
            why = "its frames carry no length and its first packet does not begin with a frame";
        } else {
            for (size_t j = first; j < last; ++j)
                putBits(packets, j * packetBits, (before + 1 + unsigned(j - first)) & 15, 4);
        }
        if (!why.empty())
            notes.push_back("codec packets " + std::to_string(first + 1) + " to " + std::to_string(last) +
                            " left as they are: " + why);
    }
    return notes;
}

} // namespace wma
