// ASF reading and writing of trimvale-asfcut. A file is a header object (file properties,
// stream properties, content descriptions, a header extension and more), a data object of
// packets of one fixed size, and optional index objects. Every object starts with a 16-byte GUID
// and a 64-bit size that counts its 24-byte head; all numbers are little-endian.
//
// A data packet is: optional error correction data, length type flags, property flags, the
// packet length, sequence and padding length (each 0, 1, 2 or 4 bytes as the flags say), a
// 32-bit send time and a 16-bit duration (milliseconds), then one payload or a count of them.
// A payload names its stream (high bit: key frame), its media object's number, the offset of the
// fragment in that object and replicated data whose bytes 4-7 are the object's presentation time
// (milliseconds, the preroll included). Replicated data of length 1 marks a compressed payload:
// the offset field is then the presentation time, the byte the time step, and the data a row of
// small objects, each behind a length byte.
#include "asf_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "tool_process.h"
#include "wma_packets.h"

namespace asf {

namespace {

// GUIDs as stored: the first three groups little-endian, the rest as written.
std::string guid(const char* text) {
    // A digit maps to 0-9. OR-ing 0x20 turns an upper-case letter into lower case before its
    // distance from 'a' is taken.
    auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string plain;
    for (const char* p = text; *p; ++p)
        if (*p != '-')
            plain += *p;
    std::string bytes(16, '\0');
    auto byteAt = [&](size_t i) { return char(hex(plain[2 * i]) << 4 | hex(plain[2 * i + 1])); };
    // Bytes 0-3 are stored reversed, then 4-5 and 6-7 each reversed; bytes 8-15 keep their written
    // order.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (size_t i = 0; i < 16; ++i)
        bytes[i] = byteAt(size_t(order[i]));
    return bytes;
}

// Built once when the program starts. Each is compared byte for byte with the first 16 bytes of an
// object or of a stream type field.
const std::string kHeader = guid("75B22630-668E-11CF-A6D9-00AA0062CE6C");
const std::string kData = guid("75B22636-668E-11CF-A6D9-00AA0062CE6C");
const std::string kFileProperties = guid("8CABDCA1-A947-11CF-8EE4-00C00C205365");
const std::string kStreamProperties = guid("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
const std::string kHeaderExtension = guid("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
const std::string kExtendedStreamProperties = guid("14E6A5CB-C672-4332-8399-A96952065B5A");
const std::string kContentDescription = guid("75B22633-668E-11CF-A6D9-00AA0062CE6C");
const std::string kExtendedContentDescription = guid("D2D0A440-E307-11D2-97F0-00A0C95EA850");
const std::string kSimpleIndex = guid("33000890-E5B1-11CF-89F4-00A0C90349CB");
const std::string kAudioMedia = guid("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
const std::string kVideoMedia = guid("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");

// Field offsets from the start of their object.
constexpr size_t kHeadSize = 24, kHeaderHead = 30, kHeaderCount = 24;
// Offsets inside the file properties object. kFpEnd is the least object size checked before any of
// these fields is read or patched.
constexpr size_t kFpFileId = 24, kFpFileSize = 40, kFpPackets = 56, kFpPlay = 64, kFpSend = 72, kFpPreroll = 80,
                 kFpFlags = 88, kFpMinPacket = 92, kFpMaxPacket = 96, kFpEnd = 104;
// Stream properties: the 16-byte type GUID at 24, the type data length at 64, the flags word at 72
// (the stream number in its low seven bits), and the type data from 78.
constexpr size_t kSpType = 24, kSpTypeLength = 64, kSpFlags = 72, kSpTypeData = 78;
// The data object's head is 50 bytes, and its packet count sits at 40 within it.
constexpr size_t kDataHead = 50, kDataPackets = 40;
// 1 << 26 bytes is 64 MiB; a larger stated header is refused before the whole header is read into
// memory.
constexpr uint32_t kMaxHeader = 1u << 26;
constexpr uint32_t kIndexInterval = 1000;  // milliseconds between simple index entries

uint16_t le16(const char* p) {
    return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
}
uint32_t le32(const char* p) {
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}
uint64_t le64(const char* p) {
    return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}
// leN and putN handle widths of 0 to 8 bytes, little-endian. Width 0 reads 0 and writes nothing,
// which is how fields left out by the flags are handled.
uint64_t leN(const char* p, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v |= uint64_t(uint8_t(p[i])) << (8 * i);
    return v;
}
void putN(char* p, size_t width, uint64_t v) {
    for (size_t i = 0; i < width; ++i)
        p[i] = char(v >> (8 * i));
}
void put64(std::string& b, size_t at, uint64_t v) {
    putN(b.data() + at, 8, v);
}
void appendN(std::string& b, size_t width, uint64_t v) {
    char p[8];
    putN(p, width, v);
    b.append(p, width);
}
// Bytes of a field whose length type (two bits of a flags byte) is `type`.
size_t widthOf(unsigned type) {
    // Types 0, 1 and 2 give that many bytes; type 3 gives 4.
    return type == 3 ? 4 : type;
}

// Polled inside the long loops, so that a stop signal ends reading, mending or writing with the
// answer "stopped".
bool stopped() {
    return outside::stopSignal() != 0;
}

// A random-access reader over one file. It remembers where the stream stands, so reads in file
// order skip the seek. After a failed seek or a short read it forgets the position, which forces a
// seek next time.
class Input {
public:
    explicit Input(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
        // The size is taken once, at opening. Any later read that reaches past it is refused
        // without touching the file.
        if (file_ && fseeko(file_, 0, SEEK_END) == 0) {
            off_t end = ftello(file_);
            size_ = end < 0 ? 0 : uint64_t(end);
        }
    }
    ~Input() {
        if (file_)
            std::fclose(file_);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    bool open() const { return file_ != nullptr; }
    uint64_t size() const { return size_; }
    bool read(uint64_t offset, char* into, size_t n) {
        // offset is compared with size_ first, so size_ - offset cannot wrap and offset + n cannot
        // overflow.
        if (!file_ || offset > size_ || n > size_ - offset)
            return false;
        if (offset != position_ && fseeko(file_, off_t(offset), SEEK_SET) != 0) {
            position_ = std::numeric_limits<uint64_t>::max();
            return false;
        }
        size_t got = std::fread(into, 1, n, file_);
        position_ = got == n ? offset + n : std::numeric_limits<uint64_t>::max();
        return got == n;
    }
    // Gives nothing, not a partly filled buffer, when any byte is missing.
    std::optional<std::string> read(uint64_t offset, size_t n) {
        std::string bytes(n, '\0');
        if (!read(offset, bytes.data(), n))
            return std::nullopt;
        return bytes;
    }

private:
    std::FILE* file_;
    uint64_t size_ = 0;
    uint64_t position_ = std::numeric_limits<uint64_t>::max();
};

// A writer that keeps the first failure. After a failed write, every later write is skipped, and
// close() turns all of them into one message naming the output.
class Output {
public:
    Output(const std::string& path, const std::string& name) : file_(std::fopen(path.c_str(), "wb")), name_(name) {
        // A 1 MiB stdio buffer, because packets are handed over one at a time.
        if (file_)
            std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    }
    ~Output() {
        if (file_)
            std::fclose(file_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool write(const std::string& bytes) {
        good_ = good_ && file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
        return good_;
    }
    std::string close() {
        // fclose also flushes the buffer, so a full disk may first show up here. file_ is cleared
        // so that the destructor does not close it a second time.
        bool closed = file_ && std::fclose(file_) == 0;
        file_ = nullptr;
        return good_ && closed ? std::string() : "cannot write " + name_;
    }

private:
    std::FILE* file_;
    std::string name_;
    bool good_ = true;
};

// A header child kept as raw bytes, so children this code does not interpret are written back
// unchanged.
struct Object {
    std::string guid;
    std::string bytes;  // the whole object, head included
};

enum class Kind { Audio, Video, Other };

// One stream as read from stream properties. Joins compare these field by field, and timing and
// mending read them.
struct Stream {
    unsigned number = 0;
    Kind kind = Kind::Other;
    std::string typeData;       // type-specific data: WAVEFORMATEX, or picture size and BITMAPINFOHEADER
    // Audio only, from byte 8 of the type data. Used to turn a last object's bytes into
    // milliseconds when no time step is known.
    uint32_t bytesPerSecond = 0;
    uint16_t formatTag = 0;     // audio: the codec
    // WMA Lossless packets depend on the ones before them, except those that hold a frame
    // decoding can start at (a bit of the codec's own packet head).
    bool seekBitInData() const { return kind == Kind::Audio && formatTag == 0x0163; }
};

// One media object of a payload, or one small object of a compressed payload.
struct Piece {
    size_t unit;      // index into File::units
    size_t dataAt;    // in the packet: where its bytes (its length byte, when compressed) begin
    size_t dataLen;   // bytes, its length byte included when compressed
};

// A payload together with the position of every field the writer patches in place or copies into a
// rebuilt packet.
struct Payload {
    unsigned stream;     // stream number
    bool key;
    bool compressed;
    uint32_t objectNumber;
    uint32_t offset;     // into the object; the presentation time when compressed
    // Positions and widths in the packet bytes; a width of 0 means the field is absent and reads
    // as 0.
    size_t numberAt, numberWidth;
    size_t offsetAt, offsetWidth;
    size_t replAt, replLen;
    size_t dataAt, dataLen;  // the payload's data
    std::vector<Piece> pieces;
};

struct Packet {
    // The packet's byte offset in its input, for reading it again when it is written.
    uint64_t offset;
    uint32_t send;
    uint16_t duration;
    // Where the 32-bit send time sits, so a packet copied whole can have it patched.
    size_t sendAt;
    std::string ec;             // error correction flags and data, as stored
    uint8_t lengthFlags, propertyFlags;
    uint32_t sequence;
    std::vector<Payload> payloads;
};

// A media object: what a decoder gets as one packet.
struct Unit {
    unsigned stream;
    uint32_t pt;       // presentation time, milliseconds with the preroll
    bool key;
    // For a full object, the size its replicated data states. For a small object of a compressed
    // payload, its length without the length byte.
    uint32_t size;     // bytes
    // An index into File::packets; mending and writing locate objects through their pieces, not
    // through this.
    size_t packet;     // the packet of its first fragment
    uint32_t number;   // its media object number as stored
};

struct File {
    std::string path;
    std::vector<Object> objects;   // the header object's children
    std::string dataHead;          // the data object's 50 bytes
    uint64_t dataOffset = 0;
    uint32_t packetSize = 0;
    uint64_t preroll = 0;
    int64_t playSpan = 0;          // milliseconds the file properties give, without the preroll
    std::vector<Stream> streams;
    std::vector<Packet> packets;   // the readable ones, in file order
    // In the order of their first fragment in the file; Piece::unit indexes here.
    std::vector<Unit> units;

    // A linear search that returns the first match. readStream never adds a second stream with the
    // same number.
    const Stream* stream(unsigned number) const {
        for (const Stream& s : streams)
            if (s.number == number)
                return &s;
        return nullptr;
    }
    Object* find(const std::string& id) {
        for (Object& o : objects)
            if (o.guid == id)
                return &o;
        return nullptr;
    }
};

// Adds one stream from a stream properties object. A short object, or one whose type data length
// runs past its end, is skipped without a message. A number already seen keeps its first
// description.
void readStream(File& f, const std::string& sp) {
    if (sp.size() < kSpTypeData)
        return;
    uint32_t typeLength = le32(sp.data() + kSpTypeLength);
    // Checked against the room left after the fixed part, so the substr below stays inside the
    // object.
    if (typeLength > sp.size() - kSpTypeData)
        return;
    Stream s;
    s.number = le16(sp.data() + kSpFlags) & 0x7f;
    const std::string type = sp.substr(kSpType, 16);
    s.kind = type == kAudioMedia ? Kind::Audio : type == kVideoMedia ? Kind::Video : Kind::Other;
    s.typeData = sp.substr(kSpTypeData, typeLength);
    // Twelve bytes are enough to reach the format tag at 0 and the bytes per second at 8.
    if (s.kind == Kind::Audio && s.typeData.size() >= 12) {
        s.formatTag = le16(s.typeData.data());
        s.bytesPerSecond = le32(s.typeData.data() + 8);
    }
    if (!f.stream(s.number))
        f.streams.push_back(s);
}

// The stream properties inside a header extension (behind extended stream properties).
void readExtension(File& f, const std::string& ext) {
    // The extension's fixed part is 46 bytes, with the length of the children that follow stored
    // at 42.
    constexpr size_t kExtData = 46;
    if (ext.size() < kExtData)
        return;
    // A stated length beyond the object is cut back to the object's end.
    size_t end = std::min<size_t>(ext.size(), kExtData + le32(ext.data() + 42));
    for (size_t at = kExtData; end - at >= kHeadSize;) {
        uint64_t size = le64(ext.data() + at + 16);
        // A child of impossible size ends the walk; streams found before it stay.
        if (size < kHeadSize || size > end - at)
            return;
        if (ext.compare(at, 16, kExtendedStreamProperties) == 0 && size >= 88) {
            const char* e = ext.data() + at;
            // After 88 fixed bytes come counted stream names (a 2-byte length at offset 2 of each,
            // 4 + length bytes) and payload extension systems (a 4-byte length at 18, 22 + length
            // bytes). Then an embedded stream properties object may follow. With one 10-byte name
            // and no systems, that object starts at 88 + 4 + 10 = 102.
            size_t p = 88;
            unsigned names = le16(e + 84), systems = le16(e + 86);
            for (unsigned i = 0; i < names && p + 4 <= size; ++i)
                p += 4 + le16(e + p + 2);
            for (unsigned i = 0; i < systems && p + 22 <= size; ++i)
                p += 22 + le32(e + p + 18);
            // Read only when a whole object head fits in what is left of this child.
            if (p + kHeadSize <= size && ext.compare(at + p, 16, kStreamProperties) == 0)
                readStream(f, ext.substr(at + p, size_t(size - p)));
        }
        at += size_t(size);
    }
}

// Parses one packet; false when its layout does not hold together.
bool parsePacket(const std::string& b, uint32_t packetSize, Packet& pk) {
    size_t p = 0;
    // need(n) is true when n more bytes lie between p and the buffer's end; it is written as a
    // subtraction so it cannot overflow.
    auto need = [&](size_t n) { return n <= b.size() - p; };
    if (!need(1))
        return false;
    // A set high bit in the first byte means error correction data follows, its length in the low
    // four bits. A set 0x10 bit makes the packet unreadable here.
    if (uint8_t(b[0]) & 0x80) {
        size_t ecLength = uint8_t(b[0]) & 0x0f;
        if (uint8_t(b[0]) & 0x10 || !need(1 + ecLength))
            return false;
        pk.ec = b.substr(0, 1 + ecLength);
        p = 1 + ecLength;
    }
    if (!need(2))
        return false;
    pk.lengthFlags = uint8_t(b[p]);
    pk.propertyFlags = uint8_t(b[p + 1]);
    p += 2;
    // Length flags: bit 0 means several payloads, bits 1-2 give the sequence type, bits 3-4 the
    // padding type, and bits 5-6 the packet length type.
    const size_t lengthWidth = widthOf(pk.lengthFlags >> 5 & 3), sequenceWidth = widthOf(pk.lengthFlags >> 1 & 3),
                 paddingWidth = widthOf(pk.lengthFlags >> 3 & 3);
    // The 6 is the 32-bit send time and 16-bit duration that always follow.
    if (!need(lengthWidth + sequenceWidth + paddingWidth + 6))
        return false;
    uint64_t length = leN(b.data() + p, lengthWidth);
    p += lengthWidth;
    pk.sequence = uint32_t(leN(b.data() + p, sequenceWidth));
    p += sequenceWidth;
    uint64_t padding = leN(b.data() + p, paddingWidth);
    p += paddingWidth;
    pk.sendAt = p;
    pk.send = le32(b.data() + p);
    pk.duration = le16(b.data() + p + 4);
    p += 6;
    // When no length is stored, the packet fills the fixed size.
    if (lengthWidth == 0 || length == 0)
        length = packetSize;
    if (length > packetSize || padding > length)
        return false;
    // end is where padding begins, and every payload must stop before it: a 3200-byte packet with
    // 200 bytes of padding has end 3000.
    const size_t end = size_t(length - padding);
    if (p > end)
        return false;

    // Property flags: bits 0-1 give the replicated data length type, bits 2-3 the offset type, and
    // bits 4-5 the object number type.
    const size_t replWidth = widthOf(pk.propertyFlags & 3), offsetWidth = widthOf(pk.propertyFlags >> 2 & 3),
                 numberWidth = widthOf(pk.propertyFlags >> 4 & 3);
    const bool multiple = pk.lengthFlags & 1;
    unsigned count = 1;
    size_t payloadLengthWidth = 0;
    if (multiple) {
        if (p + 1 > end)
            return false;
        // The low six bits count the payloads (at most 63). The top two bits give the width of
        // each payload's length field.
        count = uint8_t(b[p]) & 0x3f;
        payloadLengthWidth = widthOf(uint8_t(b[p]) >> 6);
        ++p;
    }
    for (unsigned i = 0; i < count; ++i) {
        Payload pl;
        if (p + 1 + numberWidth + offsetWidth + replWidth > end)
            return false;
        pl.stream = uint8_t(b[p]) & 0x7f;
        pl.key = uint8_t(b[p]) & 0x80;
        ++p;
        pl.numberAt = p;
        pl.numberWidth = numberWidth;
        pl.objectNumber = uint32_t(leN(b.data() + p, numberWidth));
        p += numberWidth;
        pl.offsetAt = p;
        pl.offsetWidth = offsetWidth;
        pl.offset = uint32_t(leN(b.data() + p, offsetWidth));
        p += offsetWidth;
        pl.replLen = size_t(leN(b.data() + p, replWidth));
        p += replWidth;
        pl.replAt = p;
        // Replicated data must be 1 byte (a compressed payload) or at least 8 (object size and
        // time). Lengths 0 and 2 to 7 reject the whole packet.
        if (p + pl.replLen > end || pl.replLen == 0 || (pl.replLen > 1 && pl.replLen < 8))
            return false;
        p += pl.replLen;
        pl.compressed = pl.replLen == 1;
        if (multiple) {
            // A packet of several payloads needs a stored length for each one; width 0 is refused.
            if (payloadLengthWidth == 0 || p + payloadLengthWidth > end)
                return false;
            pl.dataLen = size_t(leN(b.data() + p, payloadLengthWidth));
            p += payloadLengthWidth;
        } else {
            // A single payload runs up to the padding.
            pl.dataLen = end - p;
        }
        pl.dataAt = p;
        if (pl.dataLen > end - p)
            return false;
        p += pl.dataLen;
        pk.payloads.push_back(pl);
    }
    return true;
}

// Fills `f` from the header. With withPackets it also reads every packet and gathers fragments
// into units. Gives empty on success, otherwise a message. A refused packet is left out; a read
// failure ends the whole read.
std::string readFile(Input& in, File& f, bool withPackets) {
    if (!in.open())
        return "cannot read " + f.path;
    const std::string notAsf = f.path + " is not a Windows Media file";
    const std::string damaged = f.path + " has a damaged Windows Media header";
    // 30 bytes: the 24-byte object head, then the 32-bit child count and two more bytes, which is
    // where the children begin.
    std::optional<std::string> head = in.read(0, kHeaderHead);
    if (!head || head->compare(0, 16, kHeader) != 0)
        return notAsf;
    uint64_t headerSize = le64(head->data() + 16);
    // The size is bounded by kMaxHeader and the file's size before the whole header is read.
    if (headerSize < kHeaderHead || headerSize > kMaxHeader || headerSize > in.size())
        return damaged;
    std::optional<std::string> header = in.read(0, size_t(headerSize));
    if (!header)
        return "cannot read " + f.path;
    // Children are walked by their own sizes, not by the stated count. Trailing bytes too few for
    // a head are ignored.
    for (size_t at = kHeaderHead; headerSize - at >= kHeadSize;) {
        uint64_t size = le64(header->data() + at + 16);
        if (size < kHeadSize || size > headerSize - at)
            return damaged;
        f.objects.push_back({header->substr(at, 16), header->substr(at, size_t(size))});
        at += size_t(size);
    }
    Object* fp = f.find(kFileProperties);
    if (!fp || fp->bytes.size() < kFpEnd)
        return damaged;
    f.preroll = le64(fp->bytes.data() + kFpPreroll);
    // The play duration is stored in 100-nanosecond units, so dividing by 10000 gives
    // milliseconds; the preroll is then taken off. 650000000 with a preroll of 3000 gives 65000 -
    // 3000 = 62000 ms.
    f.playSpan = std::max<int64_t>(0, int64_t(le64(fp->bytes.data() + kFpPlay) / 10000) - int64_t(f.preroll));
    // A span beyond 31 bits is treated as unknown (0). Joins then fall back on the objects' own
    // times.
    if (f.playSpan > 0x7fffffff)
        f.playSpan = 0;
    f.packetSize = le32(fp->bytes.data() + kFpMinPacket);
    // Packets are found by index times size, so the minimum and maximum must agree and lie between
    // 24 bytes and 1 MiB.
    if (f.packetSize != le32(fp->bytes.data() + kFpMaxPacket) || f.packetSize < 24 || f.packetSize > (1u << 20))
        return f.path + " has packets of varying size, which cannot be cut";
    // A preroll above 600000 ms (ten minutes) is taken as a damaged header.
    if (f.preroll > 600000)
        return damaged;
    for (const Object& o : f.objects) {
        if (o.guid == kStreamProperties)
            readStream(f, o.bytes);
        else if (o.guid == kHeaderExtension)
            readExtension(f, o.bytes);
    }
    if (f.streams.empty())
        return damaged;

    // The data object is expected to begin right where the header ends.
    f.dataOffset = headerSize;
    std::optional<std::string> data = in.read(f.dataOffset, kDataHead);
    if (!data || data->compare(0, 16, kData) != 0)
        return damaged;
    f.dataHead = *data;
    if (!withPackets)
        return {};

    uint64_t dataSize = le64(data->data() + 16);
    // The data object's own size is used only when it fits in the file; otherwise packets run to
    // the file's end.
    uint64_t available = in.size() - f.dataOffset;
    if (dataSize >= kDataHead && dataSize <= available)
        available = dataSize;
    // Only whole packets count: 1000050 bytes after the header, with 1000-byte packets, gives
    // (1000050 - 50) / 1000 = 1000.
    uint64_t count = (available - kDataHead) / f.packetSize;
    uint64_t stated = le64(data->data() + kDataPackets);
    // A stated count of 0 is taken as unknown; a smaller nonzero count wins.
    if (stated != 0 && stated < count)
        count = stated;

    // Media objects: a fragment at offset 0, or of another number or time, begins a new one.
    std::map<unsigned, size_t> current;  // stream number -> its unit being filled
    std::string bytes(f.packetSize, '\0');
    for (uint64_t n = 0; n < count; ++n) {
        // The stop signal is checked every 4096 packets rather than on each one.
        if (n % 4096 == 0 && stopped())
            return "stopped";
        uint64_t offset = f.dataOffset + kDataHead + n * f.packetSize;
        if (!in.read(offset, bytes.data(), bytes.size()))
            return "cannot read " + f.path;
        Packet pk;
        pk.offset = offset;
        if (!parsePacket(bytes, f.packetSize, pk))
            continue;  // a damaged packet is left out
        // Payloads of streams not described in the header are left out of the packet record, so
        // they are never written.
        std::vector<Payload> known;
        for (Payload& pl : pk.payloads) {
            const Stream* s = f.stream(pl.stream);
            if (!s)
                continue;
            if (pl.compressed) {
                // For a compressed payload, the single replicated byte is the time step and the
                // offset field is the first small object's time. Each small object becomes its own
                // unit, numbered from the payload's object number up. Time 5000 with step 23 gives
                // objects at 5000, 5023 and 5046.
                const uint8_t step = uint8_t(bytes[pl.replAt]);
                uint32_t pt = pl.offset;
                for (size_t p = pl.dataAt; p < pl.dataAt + pl.dataLen;) {
                    size_t len = uint8_t(bytes[p]);
                    // A length byte that claims more than is left ends the row; the small objects
                    // read before it stay.
                    if (len + 1 > pl.dataAt + pl.dataLen - p)
                        break;
                    f.units.push_back({pl.stream, pt, pl.key, uint32_t(len), f.packets.size(),
                                       uint32_t(pl.objectNumber + pl.pieces.size())});
                    pl.pieces.push_back({f.units.size() - 1, p, len + 1});
                    pt += step;
                    p += len + 1;
                }
                // A compressed payload closes any object still being gathered for its stream.
                current.erase(pl.stream);
            } else {
                // Replicated data bytes 0-3 hold the object's size and bytes 4-7 its presentation
                // time.
                const uint32_t size = le32(bytes.data() + pl.replAt), pt = le32(bytes.data() + pl.replAt + 4);
                auto c = current.find(pl.stream);
                // A fragment continues the open unit only when its offset is not 0 and its time,
                // size and number all match. Any mismatch opens a new unit, even when fragments of
                // the old one are missing.
                const bool continues = c != current.end() && pl.offset != 0 && f.units[c->second].pt == pt &&
                                       f.units[c->second].size == size && f.units[c->second].number == pl.objectNumber;
                if (!continues) {
                    // For WMA Lossless, only a fragment at offset 0 can start a key unit, and the
                    // mark is bit 0x08 of its first data byte; the payload's key bit is not used.
                    const bool key = s->seekBitInData() ? pl.offset == 0 && pl.dataLen > 0 && (uint8_t(bytes[pl.dataAt]) & 0x08)
                                                        : pl.key;
                    f.units.push_back({pl.stream, pt, key, size, f.packets.size(), pl.objectNumber});
                    current[pl.stream] = f.units.size() - 1;
                } else if (pl.key && !s->seekBitInData()) {
                    f.units[current[pl.stream]].key = true;
                }
                // Each fragment becomes a piece of the unit it opened or continued; mending and
                // writing find objects through these pieces.
                pl.pieces.push_back({current[pl.stream], pl.dataAt, pl.dataLen});
            }
            known.push_back(pl);
        }
        pk.payloads = std::move(known);
        f.packets.push_back(std::move(pk));
    }
    return {};
}

// UTF-16LE of UTF-8 text, ending in a zero character; bytes that are not UTF-8 are taken as
// Latin-1.
std::string utf16(const std::string& text) {
    std::string out;
    auto unit = [&](uint32_t u) { appendN(out, 2, u); };
    for (size_t i = 0; i < text.size();) {
        uint8_t c = uint8_t(text[i]);
        uint32_t cp = c;
        // The lead byte gives the sequence length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
        // gives 3, 11110xxx gives 4, and anything else gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = n > 0 && i + n <= text.size();
        for (size_t k = 1; valid && k < n; ++k)
            valid = (uint8_t(text[i + k]) & 0xc0) == 0x80;
        if (valid && n > 1) {
            // 0x7f >> n keeps the lead byte's payload bits: 0x1f for n = 2, 0x0f for 3, 0x07 for
            // 4.
            cp = c & (0x7f >> n);
            for (size_t k = 1; k < n; ++k)
                cp = cp << 6 | (uint8_t(text[i + k]) & 0x3f);
        } else {
            n = 1;
        }
        i += n;
        // Code points above the basic plane become a surrogate pair. U+1F600 minus 0x10000 is
        // 0xF600, which gives 0xD83D then 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xd800 | cp >> 10);
            unit(0xdc00 | (cp & 0x3ff));
        } else {
            unit(cp);
        }
    }
    // Every text ends with a zero unit, so even an empty one comes out as two bytes.
    unit(0);
    return out;
}

// The header's children with the content description updated by `attributes` (added after the
// file properties when there was none and some text is set).
std::vector<Object> taggedObjects(const std::vector<Object>& objects, const Attributes& attributes) {
    // Indices 0-4 follow the order of the content description's five lengths and texts.
    const std::string* set[5] = {&attributes.title, &attributes.author, &attributes.copyright,
                                 &attributes.description, &attributes.rating};
    std::vector<Object> out;
    bool placed = false;
    auto description = [&](const std::string* old) {
        std::string texts[5];
        // The old object holds the 24-byte head, five 16-bit lengths, then the five texts back to
        // back. A length that runs past the object stops the reading, and the texts read before it
        // are kept.
        if (old && old->size() >= kHeadSize + 10) {
            size_t p = kHeadSize + 10;
            for (int i = 0; i < 5; ++i) {
                size_t len = le16(old->data() + kHeadSize + 2 * i);
                if (len > old->size() - p)
                    break;
                texts[i] = old->substr(p, len);
                p += len;
            }
        }
        // Only attributes that are set replace a text; an empty one keeps the old text.
        for (int i = 0; i < 5; ++i)
            if (!set[i]->empty())
                texts[i] = utf16(*set[i]);
        std::string o = kContentDescription;
        appendN(o, 8, 0);
        for (const std::string& t : texts)
            appendN(o, 2, std::min<size_t>(t.size(), 0xfffe));
        for (const std::string& t : texts)
            o += t.substr(0, 0xfffe);
        // The size is written last, once the whole object is built.
        put64(o, 16, o.size());
        return o;
    };
    // Extended content entries of the same names (some writers keep the texts there too) get
    // the same values, so that no reader finds the old one.
    // The rating also goes there under its own name when it is set and the entries hold none:
    // readers that skip the content description's rating find it there.
    auto ratingEntry = [&]() {
        // One entry: name length, name, value type 0 (text), value length, value.
        std::string e;
        const std::string name = utf16("Rating"), value = utf16(attributes.rating).substr(0, 0xfffe);
        appendN(e, 2, name.size());
        e += name;
        appendN(e, 2, 0);
        appendN(e, 2, value.size());
        e += value;
        return e;
    };
    auto extended = [&](const std::string& old) {
        static const char* names[5] = {"title", "author", "copyright", "description", "rating"};
        // An object too short to hold an entry count is left as it is.
        if (old.size() < kHeadSize + 2)
            return old;
        bool hasRating = false;
        std::string o = old.substr(0, kHeadSize + 2);
        const unsigned count = le16(old.data() + kHeadSize);
        size_t p = kHeadSize + 2;
        for (unsigned i = 0; i < count; ++i) {
            // If any entry does not fit, the old object goes back unchanged, with none of the
            // edits.
            if (p + 2 > old.size() || p + 2 + le16(old.data() + p) + 4 > old.size())
                return old;
            const size_t nameLen = le16(old.data() + p);
            const size_t valueAt = p + 2 + nameLen + 4;
            const size_t valueLen = le16(old.data() + valueAt - 2);
            if (valueLen > old.size() - valueAt)
                return old;
            std::string entry = old.substr(p, valueAt + valueLen - p);
            std::string name;
            // Names are folded to lower case one byte per UTF-16 unit. A unit with a nonzero high
            // byte gets 0x80 set, so it cannot match an ASCII name.
            for (size_t k = 0; k + 1 < nameLen; k += 2)
                name += char(std::tolower(uint8_t(old[p + 2 + k])) | (old[p + 3 + k] ? 0x80 : 0));
            // The terminating zero units are dropped before the comparison.
            while (!name.empty() && name.back() == '\0')
                name.pop_back();
            const uint16_t type = le16(old.data() + valueAt - 4);
            hasRating = hasRating || name == "rating";
            for (int f = 0; f < 5; ++f) {
                // Only text entries (type 0) whose name matches an attribute that is set are
                // rewritten. The old name length, name and type are kept, and a new length and
                // value follow them.
                if (type != 0 || name != names[f] || set[f]->empty())
                    continue;
                const std::string value = utf16(*set[f]).substr(0, 0xfffe);
                entry = old.substr(p, valueAt - 2 - p);
                appendN(entry, 2, value.size());
                entry += value;
            }
            o += entry;
            p = valueAt + valueLen;
        }
        // The rating entry is added once at the end, and the stored count is raised by one to
        // match.
        if (!hasRating && !attributes.rating.empty()) {
            o += ratingEntry();
            putN(o.data() + kHeadSize, 2, count + 1);
        }
        put64(o, 16, o.size());
        return o;
    };
    bool anySet = false;
    for (const std::string* s : set)
        anySet = anySet || !s->empty();
    bool hasExtended = false;
    for (const Object& o : objects) {
        if (o.guid == kExtendedContentDescription) {
            hasExtended = true;
            out.push_back({o.guid, extended(o.bytes)});
        } else if (o.guid == kContentDescription) {
            // Only the first content description is kept, with the update applied; any later one
            // is dropped.
            if (!placed)
                out.push_back({o.guid, description(&o.bytes)});
            placed = true;
        } else {
            out.push_back(o);
        }
    }
    // With no content description and some attribute set, a new one goes right after the file
    // properties, or at the end when there are none.
    if (!placed && anySet) {
        auto fp = std::find_if(out.begin(), out.end(), [](const Object& o) { return o.guid == kFileProperties; });
        out.insert(fp == out.end() ? out.end() : fp + 1, {kContentDescription, description(nullptr)});
    }
    // When the header had no extended content description, a new one holding only the rating is
    // appended.
    if (!hasExtended && !attributes.rating.empty()) {
        std::string o = kExtendedContentDescription;
        appendN(o, 8, 0);
        appendN(o, 2, 1);
        o += ratingEntry();
        put64(o, 16, o.size());
        out.push_back({kExtendedContentDescription, o});
    }
    return out;
}

// The header object holding `objects`.
std::string headerObject(const std::vector<Object>& objects) {
    // The child count comes from the vector; the two bytes written after it are the header's fixed
    // last bytes.
    std::string h = kHeader;
    appendN(h, 8, 0);
    appendN(h, 4, objects.size());
    h += "\x01\x02";
    for (const Object& o : objects)
        h += o.bytes;
    put64(h, 16, h.size());
    return h;
}

std::string copyBytes(Input& in, const std::string& path, uint64_t from, uint64_t to, Output& out) {
    std::string block;
    while (from < to) {
        if (stopped())
            return "stopped";
        // Copies in blocks of at most 1 MiB, checking for a stop before each block.
        size_t n = size_t(std::min<uint64_t>(1 << 20, to - from));
        block.resize(n);
        if (!in.read(from, block.data(), n))
            return "cannot read " + path;
        if (!out.write(block))
            return {};  // Output::close tells
        from += n;
    }
    return {};
}

// What goes out of one input: the units it keeps.
struct Selection {
    const File* file;
    Input* in;
    std::vector<bool> keep;  // per unit
};

// WMA Pro and Lossless frames run over the codec's packet borders, so where the output puts
// objects of two stretches one after another (each input of a join after the first, objects left
// out within an input) their codec packets are laid out anew (wma_packets.h). The result: the
// rewritten objects by (input, unit), for the writer to put in place of the source's bytes.
// Joints that cannot be mended stay as they are, said on standard error.
using Mended = std::map<std::pair<size_t, size_t>, std::string>;

std::string mendWmaJoints(const std::vector<Selection>& selections, const std::vector<std::vector<bool>>& keep,
                          const std::vector<std::vector<uint8_t>>& state, const std::string& name, Mended& mended) {
    // Only the first input's streams are walked. Inputs of a join have already passed
    // difference(), and a cut has one input. Streams that wma::formatOf does not accept are passed
    // over.
    const File& first = *selections.front().file;
    for (const Stream& s : first.streams) {
        const std::optional<wma::Format> format = s.kind == Kind::Audio ? wma::formatOf(s.typeData) : std::nullopt;
        if (!format)
            continue;
        // The kept objects in the order they are written, and where one does not follow the one
        // before it in its input.
        std::vector<std::pair<size_t, size_t>> order;
        std::vector<bool> joint;
        std::vector<std::vector<size_t>> at(selections.size());  // per unit: its bytes in `data`
        size_t size = 0;
        std::string why;
        for (size_t k = 0; k < selections.size(); ++k) {
            const File& f = *selections[k].file;
            at[k].assign(f.units.size(), std::string::npos);
            // skipped turns true only when an object of this stream was left out after a kept one
            // in the same input; any records whether a kept one has been seen.
            bool skipped = false, any = false;
            for (size_t u = 0; u < f.units.size(); ++u) {
                if (f.units[u].stream != s.number)
                    continue;
                if (!keep[k][u]) {
                    // An object left out before the first kept one of an input makes no gap.
                    skipped = any;
                    continue;
                }
                // One object whose size is not a whole number of codec packets blocks mending for
                // the whole stream; the reason is printed below.
                if (f.units[u].size == 0 || f.units[u].size % format->blockAlign != 0)
                    why = "an object of " + std::to_string(f.units[u].size) + " bytes is no whole number of codec packets";
                // A joint is either the first kept object of a later input or a kept object after
                // a gap. The very first object is never a joint.
                joint.push_back(!order.empty() && (order.back().first != k || skipped));
                order.push_back({k, u});
                at[k][u] = size;
                size += f.units[u].size;
                skipped = false;
                any = true;
            }
        }
        // Without any joint, the stream's objects are written as they are.
        if (std::none_of(joint.begin(), joint.end(), [](bool j) { return j; }))
            continue;
        // All kept objects of the stream, laid end to end in one buffer, each starting at
        // at[k][u].
        std::string data(size, '\0'), bytes(first.packetSize, '\0');
        for (size_t k = 0; k < selections.size() && why.empty(); ++k) {
            const File& f = *selections[k].file;
            for (size_t n = 0; n < f.packets.size() && why.empty(); ++n) {
                // Packets with nothing kept are not read. Once stopped, every remaining packet is
                // passed over, and the check below returns.
                if (!state[k][n] || (n % 1024 == 0 && stopped()))
                    continue;
                if (!selections[k].in->read(f.packets[n].offset, bytes.data(), bytes.size()))
                    return "cannot read " + f.path;
                for (const Payload& pl : f.packets[n].payloads)
                    for (const Piece& pc : pl.pieces) {
                        if (at[k][pc.unit] == std::string::npos)
                            continue;
                        // A compressed piece skips its length byte and fills its small object from
                        // the start. A fragment lands at its offset in its object.
                        const size_t from = pl.compressed ? pc.dataAt + 1 : pc.dataAt;
                        const size_t length = pl.compressed ? pc.dataLen - 1 : pc.dataLen;
                        const size_t offset = pl.compressed ? 0 : pl.offset;
                        if (offset > f.units[pc.unit].size || length > f.units[pc.unit].size - offset)
                            why = "a fragment runs past its object";
                        else
                            data.replace(at[k][pc.unit] + offset, length, bytes, from, length);
                    }
            }
        }
        if (stopped())
            return "stopped";
        std::vector<std::string> notes;
        if (why.empty()) {
            // A joint on each object's first codec packet.
            std::vector<bool> packetJoint;
            // One flag per codec packet of blockAlign bytes, set only on the first codec packet of
            // an object that starts a joint. Objects of 3 and 2 codec packets, with the second a
            // joint, give 0, 0, 0, 1, 0.
            for (size_t i = 0; i < order.size(); ++i) {
                const size_t packets = selections[order[i].first].file->units[order[i].second].size / format->blockAlign;
                for (size_t p = 0; p < packets; ++p)
                    packetJoint.push_back(p == 0 && joint[i]);
            }
            notes = wma::mendJoints(*format, data, packetJoint);
            for (size_t i = 0; i < order.size(); ++i) {
                const auto [k, u] = order[i];
                // Every kept object of the stream gets rewritten bytes, whether or not it lies at
                // a joint.
                mended[{k, u}] = data.substr(at[k][u], selections[k].file->units[u].size);
            }
        } else {
            notes.push_back("codec packets left as they are: " + why);
        }
        for (const std::string& note : notes)
            std::fprintf(stderr, "trimvale-asfcut: %s, stream %u: %s\n", name.c_str(), s.number, note.c_str());
    }
    return {};
}

// The source's bytes of packet `pk` of input `k` with the rewritten objects put in.
void putMended(const Mended& mended, size_t k, const Packet& pk, std::string& bytes) {
    for (const Payload& pl : pk.payloads)
        for (const Piece& pc : pl.pieces) {
            auto it = mended.find({k, pc.unit});
            if (it == mended.end())
                continue;
            // A rewritten small object is unit.size bytes, which equals dataLen - 1, so it
            // replaces the bytes after the length byte without moving anything. A fragment takes
            // its own slice of the rewritten object, starting at its offset.
            if (pl.compressed)
                bytes.replace(pc.dataAt + 1, pc.dataLen - 1, it->second);
            else
                bytes.replace(pc.dataAt, pc.dataLen, it->second, pl.offset, pc.dataLen);
        }
}

// Writes the kept units of all selections, in order, as one file. It places each input on the
// output time line, drops sound that would overlap the next input, and numbers packets and
// objects. Then it writes headers, mends WMA joints, and copies each packet whole or rebuilt with
// only its kept payloads, followed by the simple index.
std::string writeSelections(const std::vector<Selection>& selections, const Attributes& attributes,
                            const std::string& path, const std::string& name) {
    const File& first = *selections.front().file;
    const uint32_t packetSize = first.packetSize;
    const int64_t preroll = int64_t(first.preroll);

    // Where each input begins on the output's time line: the earliest time it keeps plays right
    // after the preroll, the next input where the streams of this one end (the last object of
    // each stream plus the step before it, or its bytes at the stream's rate).
    std::optional<unsigned> pictures;
    // The first video stream, if any, sets the picture times used to line up joined inputs.
    for (const Stream& s : first.streams)
        if (s.kind == Kind::Video && !pictures)
            pictures = s.number;
    std::vector<int64_t> delta(selections.size()), earliestOf(selections.size()), spanOf(selections.size());
    std::vector<int64_t> firstPicture(selections.size(), -1), picturesEnd(selections.size(), -1);
    int64_t timeline = 0;
    for (size_t k = 0; k < selections.size(); ++k) {
        const Selection& sel = selections[k];
        std::optional<uint32_t> earliest;
        // The earliest kept presentation time over all streams.
        for (size_t u = 0; u < sel.file->units.size(); ++u)
            if (sel.keep[u])
                earliest = std::min(earliest.value_or(sel.file->units[u].pt), sel.file->units[u].pt);
        if (!earliest)
            return "the range holds nothing of " + sel.file->path;
        // For each stream: its latest kept time and the gap from the kept time before it. lastSize
        // holds the size of an object at that latest time.
        std::map<unsigned, std::pair<uint32_t, uint32_t>> last;  // stream -> (latest time, step)
        std::map<unsigned, uint32_t> lastSize;
        for (size_t u = 0; u < sel.file->units.size(); ++u) {
            if (!sel.keep[u])
                continue;
            const Unit& unit = sel.file->units[u];
            auto it = last.find(unit.stream);
            if (it == last.end()) {
                last[unit.stream] = {unit.pt, 0};
            } else if (unit.pt > it->second.first) {
                it->second = {unit.pt, unit.pt - it->second.first};
            }
            if (last[unit.stream].first == unit.pt)
                lastSize[unit.stream] = unit.size;
        }
        int64_t span = 0;
        for (const auto& [number, latest] : last) {
            // The last object lasts up to the next one of its stream in the input, when there is one.
            int64_t step = latest.second;
            std::optional<uint32_t> next;
            for (const Unit& unit : sel.file->units)
                if (unit.stream == number && unit.pt > latest.first)
                    next = std::min(next.value_or(unit.pt), unit.pt);
            // The step is the gap to the stream's next object in the input, even a dropped one.
            // With none, an audio stream runs to the file's stated end; otherwise the last gap is
            // used. When that is 0, the last object's bytes are taken at the stream's rate: 4000
            // bytes at 16000 bytes per second gives 250 ms.
            if (next)
                step = int64_t(*next) - int64_t(latest.first);
            else if (const Stream* st = sel.file->stream(number);
                     st && st->kind == Kind::Audio && sel.file->playSpan > 0 &&
                     int64_t(sel.file->preroll) + sel.file->playSpan > int64_t(latest.first))
                step = int64_t(sel.file->preroll) + sel.file->playSpan - int64_t(latest.first);  // sound to the file's end
            const Stream* s = sel.file->stream(number);
            if (step == 0 && s && s->bytesPerSecond)
                step = int64_t(lastSize[number]) * 1000 / s->bytesPerSecond;
            span = std::max(span, int64_t(latest.first) + step - int64_t(*earliest));
            if (pictures && number == *pictures)
                picturesEnd[k] = int64_t(latest.first) + step;
        }
        for (size_t u = 0; u < sel.file->units.size(); ++u)
            if (sel.keep[u] && pictures && sel.file->units[u].stream == *pictures &&
                (firstPicture[k] < 0 || sel.file->units[u].pt < firstPicture[k]))
                firstPicture[k] = sel.file->units[u].pt;
        // A whole input lasts at least what its file properties say.
        if (std::all_of(sel.keep.begin(), sel.keep.end(), [](bool k) { return k; }))
            span = std::max(span, sel.file->playSpan);
        // delta moves this input's earliest kept time to preroll + timeline. With preroll 3000,
        // timeline 10000 and earliest 5000, delta is 8000.
        delta[k] = preroll + timeline - int64_t(*earliest);
        earliestOf[k] = *earliest;
        spanOf[k] = span;
        timeline += span;
    }

    // With pictures, each input's first picture follows the last one before it, and sound of an
    // input that would reach into the next one's (the object holding its end mark) is left out:
    // pictures run on, and sound stays with its pictures.
    std::vector<std::vector<bool>> keep;
    for (const Selection& sel : selections)
        keep.push_back(sel.keep);
    if (selections.size() > 1 && std::all_of(firstPicture.begin(), firstPicture.end(), [](int64_t t) { return t >= 0; })) {
        int64_t next = 0, end = 0;
        for (size_t k = 0; k < selections.size(); ++k) {
            // Each later input's first picture is placed where the previous input's pictures end.
            // It is never placed earlier than where its earliest object would land at the preroll.
            delta[k] = k == 0 ? preroll - earliestOf[0] : next - firstPicture[k];
            delta[k] = std::max(delta[k], preroll - earliestOf[k]);
            next = picturesEnd[k] + delta[k];
            // end is the latest shifted end over all inputs; the time line is recomputed from it.
            end = std::max(end, earliestOf[k] + spanOf[k] + delta[k]);
        }
        timeline = end - preroll;
        // For each pair of inputs, find the earliest shifted time of each non-picture stream in
        // the later input. Objects of that stream in the earlier input at or after that time are
        // dropped.
        for (size_t k = 0; k + 1 < selections.size(); ++k) {
            const File& f = *selections[k].file;
            const File& g = *selections[k + 1].file;
            std::map<unsigned, int64_t> start;
            for (size_t u = 0; u < g.units.size(); ++u) {
                const Unit& unit = g.units[u];
                if (!keep[k + 1][u] || unit.stream == *pictures)
                    continue;
                const int64_t t = int64_t(unit.pt) + delta[k + 1];
                auto it = start.find(unit.stream);
                if (it == start.end() || t < it->second)
                    start[unit.stream] = t;
            }
            for (size_t u = 0; u < f.units.size(); ++u) {
                auto it = start.find(f.units[u].stream);
                if (keep[k][u] && it != start.end() && int64_t(f.units[u].pt) + delta[k] >= it->second)
                    keep[k][u] = false;
            }
        }
    }
    // Every time is written as 32-bit milliseconds, so the end plus preroll must fit.
    if (timeline + preroll > std::numeric_limits<uint32_t>::max())
        return name + " would be too long for a Windows Media file";

    // A first pass numbers the output's packets and media objects and finds the video key
    // frames for the simple index.
    std::optional<unsigned> video;
    for (const Stream& s : first.streams)
        if (s.kind == Kind::Video && !video)
            video = s.number;
    struct KeyEntry {
        uint32_t pt;
        uint32_t packet;
        uint32_t count;
    };
    std::vector<KeyEntry> keys;
    std::vector<std::vector<uint32_t>> numbers(selections.size());
    std::vector<std::vector<uint8_t>> state(selections.size());  // per packet: 0 none, 1 whole, 2 partial
    std::map<unsigned, uint32_t> nextNumber;
    uint64_t packetCount = 0;
    for (size_t k = 0; k < selections.size(); ++k) {
        const Selection& sel = selections[k];
        const File& f = *sel.file;
        numbers[k].assign(f.units.size(), 0);
        state[k].assign(f.packets.size(), 0);
        std::vector<bool> numbered(f.units.size(), false);
        std::map<size_t, size_t> keyAt;  // unit -> index into keys
        // A packet is written when it holds any kept piece: as is when all are kept (state 1),
        // rebuilt when some are (state 2).
        for (size_t n = 0; n < f.packets.size(); ++n) {
            bool any = false, all = true;
            for (const Payload& pl : f.packets[n].payloads)
                for (const Piece& pc : pl.pieces) {
                    any = any || keep[k][pc.unit];
                    all = all && keep[k][pc.unit];
                }
            if (!any)
                continue;
            state[k][n] = all ? 1 : 2;
            for (const Payload& pl : f.packets[n].payloads)
                for (const Piece& pc : pl.pieces) {
                    if (!keep[k][pc.unit])
                        continue;
                    const Unit& unit = f.units[pc.unit];
                    if (!numbered[pc.unit]) {
                        numbered[pc.unit] = true;
                        // Numbers start at 0 for each stream and run across inputs in writing
                        // order, so joined objects never repeat a number.
                        numbers[k][pc.unit] = nextNumber[unit.stream]++;
                        if (video && unit.stream == *video && unit.key) {
                            keyAt[pc.unit] = keys.size();
                            // A key frame entry records the frame's shifted time and the output
                            // packet holding its first fragment.
                            keys.push_back({uint32_t(unit.pt + delta[k]), uint32_t(packetCount), 0});
                        }
                    }
                    auto key = keyAt.find(pc.unit);
                    if (key != keyAt.end())
                        keys[key->second].count = uint32_t(packetCount - keys[key->second].packet + 1);
                }
            ++packetCount;
        }
    }
    if (packetCount == 0)
        return "nothing to write";
    if (packetCount > std::numeric_limits<uint32_t>::max())
        return name + " would be too large for a Windows Media file";

    // Headers: sizes, counts and durations of what is written.
    std::vector<Object> objects = taggedObjects(first.objects, attributes);
    std::string simpleIndex;
    if (video && !keys.empty()) {
        std::string entries;
        uint32_t maxCount = 0, entryCount = 0;
        size_t at = 0;
        // One entry per 1000 ms of output time, from 0 through timeline + preroll. Each points at
        // the last key frame at or before that time, or at the first one when none is.
        for (uint64_t t = 0; t <= uint64_t(timeline + preroll); t += kIndexInterval, ++entryCount) {
            while (at + 1 < keys.size() && keys[at + 1].pt <= t)
                ++at;
            appendN(entries, 4, keys[at].packet);
            appendN(entries, 2, std::min<uint32_t>(keys[at].count, 0xffff));
            maxCount = std::max(maxCount, std::min<uint32_t>(keys[at].count, 0xffff));
        }
        simpleIndex = kSimpleIndex;
        appendN(simpleIndex, 8, 0);
        // The 16 bytes after the data object's head, copied into the index.
        simpleIndex += first.dataHead.substr(kHeadSize, 16);
        // The entry interval in 100-nanosecond units.
        appendN(simpleIndex, 8, uint64_t(kIndexInterval) * 10000);
        appendN(simpleIndex, 4, maxCount);
        appendN(simpleIndex, 4, entryCount);
        simpleIndex += entries;
        put64(simpleIndex, 16, simpleIndex.size());
    }
    // Summed from the retagged children, so changed tags are counted before the file size is set.
    uint64_t headerSize = kHeaderHead;
    for (const Object& o : objects)
        headerSize += o.bytes.size();
    const uint64_t dataSize = kDataHead + packetCount * packetSize;
    for (Object& o : objects) {
        if (o.guid != kFileProperties)
            continue;
        // Patched: file size with the index, packet count, play duration with the preroll, and
        // send duration, the times in 100-nanosecond units.
        put64(o.bytes, kFpFileSize, headerSize + dataSize + simpleIndex.size());
        put64(o.bytes, kFpPackets, packetCount);
        put64(o.bytes, kFpPlay, uint64_t(timeline + preroll) * 10000);
        put64(o.bytes, kFpSend, uint64_t(timeline) * 10000);
    }
    std::string dataHead = first.dataHead;
    put64(dataHead, 16, dataSize);
    put64(dataHead, kDataPackets, packetCount);

    Output out(path, name);
    out.write(headerObject(objects));
    out.write(dataHead);

    Mended mended;
    // Mending reads all kept objects before any packet is written. The header and data head are
    // already in the buffered output.
    if (std::string why = mendWmaJoints(selections, keep, state, name, mended); !why.empty())
        return why;

    std::string bytes(packetSize, '\0');
    int64_t lastSend = 0;
    uint64_t written = 0;
    for (size_t k = 0; k < selections.size(); ++k) {
        const Selection& sel = selections[k];
        const File& f = *sel.file;
        auto newPt = [&](const Unit& unit) { return uint32_t(int64_t(unit.pt) + delta[k]); };
        for (size_t n = 0; n < f.packets.size(); ++n) {
            if (!state[k][n])
                continue;
            if (++written % 1024 == 0 && stopped())
                return "stopped";
            const Packet& pk = f.packets[n];
            if (!sel.in->read(pk.offset, bytes.data(), packetSize))
                return "cannot read " + f.path;
            putMended(mended, k, pk, bytes);
            // Send times never go back: each is at least the previous one and never below 0.
            const int64_t send = std::max(lastSend, std::max<int64_t>(0, int64_t(pk.send) + delta[k]));
            lastSend = send;
            // A packet with every piece kept keeps its layout; only the send time, object numbers
            // and presentation times are overwritten.
            if (state[k][n] == 1) {
                putN(bytes.data() + pk.sendAt, 4, uint64_t(send));
                for (const Payload& pl : pk.payloads) {
                    const Unit& unit = f.units[pl.pieces.front().unit];
                    // Each payload takes the new number of the unit of its first piece.
                    putN(bytes.data() + pl.numberAt, pl.numberWidth, numbers[k][pl.pieces.front().unit]);
                    if (pl.compressed) {
                        // A compressed payload's offset field holds its time. When the field is
                        // narrower than 4 bytes, the new time must fit: a 2-byte field holds at
                        // most 65535.
                        if (pl.offsetWidth < 4 && newPt(unit) >> (8 * pl.offsetWidth))
                            return name + ": a presentation time does not fit its packet";
                        putN(bytes.data() + pl.offsetAt, pl.offsetWidth, newPt(unit));
                    } else {
                        putN(bytes.data() + pl.replAt + 4, 4, newPt(unit));
                    }
                }
                if (!out.write(bytes))
                    return out.close();
                continue;
            }

            // Rebuilt with the payloads it keeps, as a packet of several payloads.
            std::string p = pk.ec;
            const size_t lengthWidth = widthOf(pk.lengthFlags >> 5 & 3), sequenceWidth = widthOf(pk.lengthFlags >> 1 & 3);
            const size_t replWidth = widthOf(pk.propertyFlags & 3);
            // The multiple payloads bit (bit 0) is set and the padding type becomes 2 (two bytes,
            // bits 3-4). The length and sequence types are kept.
            p += char((pk.lengthFlags & ~0x19) | 0x01 | 2 << 3);
            p += char(pk.propertyFlags);
            // The length is written as the fixed packet size; with a length width of 0 nothing is
            // written.
            appendN(p, lengthWidth, packetSize);
            appendN(p, sequenceWidth, pk.sequence);
            // The padding length is filled in once the packet's used size is known.
            const size_t paddingAt = p.size();
            appendN(p, 2, 0);
            appendN(p, 4, uint64_t(send));
            appendN(p, 2, pk.duration);
            const size_t countAt = p.size();
            // The payload count byte is filled in after the loop.
            p += '\0';
            unsigned count = 0;
            for (const Payload& pl : pk.payloads) {
                std::vector<const Piece*> kept;
                for (const Piece& pc : pl.pieces)
                    if (keep[k][pc.unit])
                        kept.push_back(&pc);
                if (kept.empty())
                    continue;
                const Unit& unit = f.units[kept.front()->unit];
                // The payload keeps its stream number and key bit.
                p += char(pl.stream | (pl.key ? 0x80 : 0));
                appendN(p, pl.numberWidth, numbers[k][kept.front()->unit]);
                if (pl.compressed) {
                    if (pl.offsetWidth < 4 && newPt(unit) >> (8 * pl.offsetWidth))
                        return name + ": a presentation time does not fit its packet";
                    appendN(p, pl.offsetWidth, newPt(unit));
                } else {
                    // A fragment keeps its offset into its object.
                    appendN(p, pl.offsetWidth, pl.offset);
                }
                // The replicated data is copied from the source, with the presentation time
                // patched for full objects.
                appendN(p, replWidth, pl.replLen);
                std::string repl = bytes.substr(pl.replAt, pl.replLen);
                if (!pl.compressed)
                    putN(repl.data() + 4, 4, newPt(unit));
                p += repl;
                size_t length = 0;
                for (const Piece* pc : kept)
                    length += pc->dataLen;
                // Each payload length takes 2 bytes, matching the 2 << 6 later written into the
                // count byte.
                appendN(p, 2, length);
                for (const Piece* pc : kept)
                    p.append(bytes, pc->dataAt, pc->dataLen);
                ++count;
            }
            // Each payload now carries a 2-byte length, so a rebuilt packet may outgrow the fixed
            // size. That, or more than 63 payloads, ends the write with a message.
            if (p.size() > packetSize || count > 0x3f)
                return "cannot rebuild a packet of " + f.path;
            p[countAt] = char(count | 2 << 6);
            // The padding fills the rest: 2900 bytes used of 3200 gives 300 zero bytes.
            putN(p.data() + paddingAt, 2, packetSize - p.size());
            p.resize(packetSize, '\0');
            if (!out.write(p))
                return out.close();
        }
    }
    // The index follows the data; it is empty when there is no video or no key frame.
    out.write(simpleIndex);
    return out.close();
}

// How the streams of two files differ; empty when they could be joined.
std::string difference(const File& a, const File& b) {
    if (a.streams.size() != b.streams.size())
        return std::to_string(a.streams.size()) + " and " + std::to_string(b.streams.size()) + " streams";
    // Names the listed audio format tags; any other tag is shown in hex.
    auto codec = [](const std::string& wave) -> std::string {
        uint16_t tag = le16(wave.data());
        switch (tag) {
        case 0x0160: return "WMA v1";
        case 0x0161: return "WMA v2";
        case 0x0162: return "WMA Pro";
        case 0x0163: return "WMA Lossless";
        case 0x000a: return "WMA Voice";
        default: {
            char text[16];
            std::snprintf(text, sizeof text, "0x%04x", tag);
            return text;
        }
        }
    };
    auto kindName = [](Kind k) { return k == Kind::Audio ? "audio" : k == Kind::Video ? "video" : "other"; };
    for (size_t i = 0; i < a.streams.size(); ++i) {
        const Stream &x = a.streams[i], &y = b.streams[i];
        const std::string which = "stream " + std::to_string(i + 1) + " ";
        if (x.number != y.number)
            return which + "numbered " + std::to_string(x.number) + " and " + std::to_string(y.number);
        if (x.kind != y.kind)
            return which + kindName(x.kind) + " and " + kindName(y.kind);
        if (x.typeData == y.typeData)
            continue;
        const std::string &p = x.typeData, &q = y.typeData;
        // Type data compared field by field: format tag at 0, sample rate at 4, channels at 2,
        // bits at 14, and bytes per second at 8 (shown times 8 as a bit rate).
        if (x.kind == Kind::Audio && p.size() >= 16 && q.size() >= 16) {
            if (le16(p.data()) != le16(q.data()))
                return which + "codec " + codec(p) + " and " + codec(q);
            if (le32(p.data() + 4) != le32(q.data() + 4))
                return which + "sample rate " + std::to_string(le32(p.data() + 4)) + " and " + std::to_string(le32(q.data() + 4));
            if (le16(p.data() + 2) != le16(q.data() + 2))
                return which + "channels " + std::to_string(le16(p.data() + 2)) + " and " + std::to_string(le16(q.data() + 2));
            if (le16(p.data() + 14) != le16(q.data() + 14))
                return which + "bits " + std::to_string(le16(p.data() + 14)) + " and " + std::to_string(le16(q.data() + 14));
            if (le32(p.data() + 8) != le32(q.data() + 8))
                return which + "bit rate " + std::to_string(le32(p.data() + 8) * 8) + " and " + std::to_string(le32(q.data() + 8) * 8);
            return which + "codec data";
        }
        // Video type data: width and height at 0 and 4, and the four-character codec code at 11 +
        // 16.
        if (x.kind == Kind::Video && p.size() >= 11 + 20 && q.size() >= 11 + 20) {
            if (p.compare(11 + 16, 4, q, 11 + 16, 4) != 0)
                return which + "codec " + p.substr(27, 4) + " and " + q.substr(27, 4);
            if (p.compare(0, 8, q, 0, 8) != 0)
                return which + "picture size " + std::to_string(le32(p.data())) + "x" + std::to_string(le32(p.data() + 4)) +
                       " and " + std::to_string(le32(q.data())) + "x" + std::to_string(le32(q.data() + 4));
            return which + "codec data";
        }
        return which + "format";
    }
    // Packets are copied byte for byte into one data object, so every input's packet size must
    // match.
    if (a.packetSize != b.packetSize)
        return "packet size " + std::to_string(a.packetSize) + " and " + std::to_string(b.packetSize);
    return {};
}

} // namespace

std::string rewriteTags(const std::string& input, const Attributes& attributes, const std::string& path,
                        const std::string& name) {
    Input in(input);
    File f;
    f.path = input;
    std::string why = readFile(in, f, false);
    if (!why.empty())
        return why;
    std::vector<Object> objects = taggedObjects(f.objects, attributes);
    // Built twice: first to learn the header's size, then with the file size patched in. Patching
    // a fixed field does not change that size.
    std::string header = headerObject(objects);
    const uint64_t size = header.size() + (in.size() - f.dataOffset);
    for (Object& o : objects)
        if (o.guid == kFileProperties)
            put64(o.bytes, kFpFileSize, size);
    header = headerObject(objects);
    Output out(path, name);
    out.write(header);
    why = copyBytes(in, input, f.dataOffset, in.size(), out);
    if (!why.empty())
        return why;
    return out.close();
}

std::string cut(const std::string& input, double start, double end, const Attributes& attributes,
                const std::string& path, const std::string& name) {
    Input in(input);
    File f;
    f.path = input;
    std::string why = readFile(in, f, true);
    if (!why.empty())
        return why;
    const std::string nothing = "the range holds nothing of " + input;
    if (f.units.empty() || !(end > start))
        return nothing;
    // Times count from the earliest object, so start 0 is the file's first object whatever its
    // stored time.
    uint32_t zero = f.units.front().pt;
    for (const Unit& u : f.units)
        zero = std::min(zero, u.pt);
    // Seconds become milliseconds, rounded, with negative values taken as 0: 12.3456 s gives 12346
    // ms.
    const int64_t from = int64_t(zero) + int64_t(std::max(0.0, start) * 1000 + 0.5);
    const int64_t to = int64_t(zero) + int64_t(std::max(0.0, end) * 1000 + 0.5);

    Selection sel{&f, &in, std::vector<bool>(f.units.size(), false)};
    // The stream whose key frames decide the start: the first video stream, else a WMA Lossless
    // one; other audio can start at any media object.
    std::optional<unsigned> video;
    for (bool pictures : {true, false})
        for (const Stream& s : f.streams)
            if (!video && (pictures ? s.kind == Kind::Video : s.seekBitInData()) &&
                std::any_of(f.units.begin(), f.units.end(), [&](const Unit& u) { return u.stream == s.number; }))
                video = s.number;
    if (video) {
        // From the key frame at or before the start (the first one when none is), every stream.
        std::optional<uint32_t> key, firstKey;
        for (const Unit& u : f.units) {
            if (u.stream != *video || !u.key)
                continue;
            firstKey = std::min(firstKey.value_or(u.pt), u.pt);
            // The latest key frame at or before the start; firstKey is the fallback when the start
            // comes before every key frame.
            if (u.pt <= from && (!key || u.pt > *key))
                key = u.pt;
        }
        if (!key)
            key = firstKey;
        if (!key)
            return input + " holds no key frame";
        // The other streams from their object that holds that time, so that sound is there
        // from the first picture on.
        std::map<unsigned, uint32_t> begin;
        // For each other stream, the latest object at or before the key time. A stream with none
        // starts at the key time itself.
        for (const Unit& u : f.units)
            if (u.stream != *video && u.pt <= *key)
                begin[u.stream] = std::max(begin[u.stream], u.pt);
        for (size_t i = 0; i < f.units.size(); ++i) {
            const Unit& u = f.units[i];
            auto b = begin.find(u.stream);
            const uint32_t first = u.stream == *video || b == begin.end() ? *key : b->second;
            // Kept from each stream's start up to, but not including, `to`.
            sel.keep[i] = u.pt >= first && u.pt < to;
        }
    } else {
        // Each stream from its first object at or after the start; when none begins within the
        // range, the one that holds the start.
        for (const Stream& s : f.streams) {
            bool any = false;
            std::optional<size_t> holder;
            for (size_t i = 0; i < f.units.size(); ++i) {
                const Unit& u = f.units[i];
                if (u.stream != s.number)
                    continue;
                sel.keep[i] = u.pt >= from && u.pt < to;
                any = any || sel.keep[i];
                // holder is the latest object at or before the start; on equal times the later
                // unit wins.
                if (u.pt <= from && (!holder || u.pt >= f.units[*holder].pt))
                    holder = i;
            }
            if (!any && holder && f.units[*holder].pt < to) {
                for (size_t i = 0; i < f.units.size(); ++i)
                    if (f.units[i].stream == s.number && f.units[i].pt == f.units[*holder].pt)
                        sel.keep[i] = true;
            }
        }
    }
    if (std::none_of(sel.keep.begin(), sel.keep.end(), [](bool k) { return k; }))
        return nothing;
    return writeSelections({sel}, attributes, path, name);
}

std::string join(const std::vector<std::string>& inputs, const Attributes& attributes, const std::string& path,
                 const std::string& name) {
    std::vector<std::unique_ptr<Input>> ins;
    std::vector<File> files(inputs.size());
    // The first pass reads headers only, so files that differ are refused before any packet is
    // read.
    for (size_t k = 0; k < inputs.size(); ++k) {
        ins.push_back(std::make_unique<Input>(inputs[k]));
        files[k].path = inputs[k];
        std::string why = readFile(*ins[k], files[k], false);
        if (!why.empty())
            return why;
        why = difference(files[0], files[k]);
        if (!why.empty())
            return inputs[0] + " and " + inputs[k] + " differ (" + why + ") and cannot be joined";
    }
    std::vector<Selection> selections;
    for (size_t k = 0; k < inputs.size(); ++k) {
        // Each File is reset and read again with its packets, through the same open Input.
        files[k] = File();
        files[k].path = inputs[k];
        std::string why = readFile(*ins[k], files[k], true);
        if (!why.empty())
            return why;
        if (files[k].units.empty())
            return inputs[k] + " holds no media";
        // Every unit of every input is kept; writeSelections then decides what overlaps.
        selections.push_back({&files[k], ins[k].get(), std::vector<bool>(files[k].units.size(), true)});
    }
    return writeSelections(selections, attributes, path, name);
}

} // namespace asf
