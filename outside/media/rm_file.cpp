// RealMedia reading and writing of trimvale-rmeditor. A file is a ".RMF" chunk, header chunks
// (PROP, MDPR per stream, CONT, others), one or more DATA chunks of packets and optional INDX
// chunks. Every chunk starts with a four-letter tag, a 32-bit size that counts the 10-byte chunk
// head, and a 16-bit version; all numbers are big-endian.
//
// Packets are what a decoder gets: a RealVideo frame may be split over several packets, and
// only a packet that carries the key-frame flag and begins a frame can start a stream's piece of
// a cut.
//
// The chunks are walked once, front to back, so that reading costs what the file is long
// whatever its links say. A DATA chunk's packets are read while their heads are sound, up to its
// packet count and within its declared size (cut at the file's end, where writers that get the
// size wrong leave it; a size below the chunk head's own counts up to where the packets end).
// The next DATA chunk is followed by its link only when that points past the end of the current
// one: never back, never into an area already read, so a chunk head planted inside a packet
// (which a reader that walks packets never sees) is never taken for a chunk, and no packet is
// read twice. INDX chunks are followed likewise, each within its own size, and taken only as
// chunks of their own: a header chunk among the headers, or outside every DATA chunk.
#include "rm_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "tool_process.h"

namespace rm {

namespace {

constexpr uint32_t tagOf(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}
constexpr uint32_t kRMF = tagOf(".RMF"), kPROP = tagOf("PROP"), kMDPR = tagOf("MDPR"), kCONT = tagOf("CONT"),
                   kDATA = tagOf("DATA"), kINDX = tagOf("INDX");

// Field offsets from the start of their chunk.
constexpr size_t kRmfHeaders = 14;                        // .RMF num_headers
constexpr size_t kPropMaxRate = 10, kPropAvgRate = 14, kPropMaxPacket = 18, kPropAvgPacket = 22,
                 kPropPackets = 26, kPropDuration = 30, kPropIndex = 38, kPropData = 42, kPropSize = 50;
constexpr size_t kMdprNumber = 10, kMdprDuration = 36, kMdprName = 40;
constexpr size_t kDataPackets = 10, kDataNext = 14, kDataSize = 18;
constexpr size_t kIndxEntries = 10, kIndxNext = 16, kIndxSize = 20, kIndxEntry = 14, kIndxEntryOffset = 6;

// The largest header chunk read into memory; anything bigger is taken for damage.
constexpr uint32_t kMaxHeaderChunk = 1u << 24;
constexpr uint64_t kNoOffset = std::numeric_limits<uint64_t>::max();

uint16_t be16(const char* p) {
    return uint16_t(uint8_t(p[0]) << 8 | uint8_t(p[1]));
}
uint32_t be32(const char* p) {
    return uint32_t(uint8_t(p[0])) << 24 | uint32_t(uint8_t(p[1])) << 16 | uint32_t(uint8_t(p[2])) << 8 |
           uint32_t(uint8_t(p[3]));
}
uint32_t be32(const std::string& b, size_t at) {
    return be32(b.data() + at);
}
void put16(char* p, uint16_t v) {
    p[0] = char(v >> 8);
    p[1] = char(v);
}
void put32(char* p, uint32_t v) {
    p[0] = char(v >> 24);
    p[1] = char(v >> 16);
    p[2] = char(v >> 8);
    p[3] = char(v);
}
void put32(std::string& b, size_t at, uint32_t v) {
    put32(b.data() + at, v);
}
void append16(std::string& b, uint16_t v) {
    char p[2];
    put16(p, v);
    b.append(p, 2);
}
void append32(std::string& b, uint32_t v) {
    char p[4];
    put32(p, v);
    b.append(p, 4);
}

uint32_t clamp32(uint64_t v) {
    return uint32_t(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
}

// A file read at offsets; a read that follows the previous one needs no seek.
class Input {
public:
    explicit Input(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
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

    // False when the file ends before `n` bytes or cannot be read.
    bool read(uint64_t offset, char* into, size_t n) {
        if (offset > size_ || n > size_ - offset)
            return false;
        if (offset != position_ && fseeko(file_, off_t(offset), SEEK_SET) != 0) {
            position_ = kNoOffset;
            return false;
        }
        size_t got = std::fread(into, 1, n, file_);
        position_ = got == n ? offset + n : kNoOffset;
        return got == n;
    }
    std::optional<std::string> read(uint64_t offset, size_t n) {
        std::string bytes(n, '\0');
        if (!read(offset, bytes.data(), n))
            return std::nullopt;
        return bytes;
    }

private:
    std::FILE* file_;
    uint64_t size_ = 0;
    uint64_t position_ = kNoOffset;
};

// The output, written in order, with corrections written back at earlier places at the end.
class Output {
public:
    Output(const std::string& path, const std::string& name)
        : file_(std::fopen(path.c_str(), "wb")), name_(name) {
        if (file_)
            std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    }
    ~Output() {
        if (file_)
            std::fclose(file_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool write(const char* bytes, size_t n) {
        good_ = good_ && file_ && std::fwrite(bytes, 1, n, file_) == n;
        return good_;
    }
    bool write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }
    bool writeAt(uint64_t offset, const std::string& bytes) {
        good_ = good_ && file_ && fseeko(file_, off_t(offset), SEEK_SET) == 0;
        return write(bytes);
    }
    // Empty when everything reached the file.
    std::string close() {
        bool closed = file_ && std::fclose(file_) == 0;
        file_ = nullptr;
        return good_ && closed ? std::string() : "cannot write " + name_;
    }

private:
    std::FILE* file_;
    std::string name_;
    bool good_ = true;
};

struct Header {
    uint64_t offset;  // in its file; kNoOffset for a chunk made here
    uint32_t tag;
    std::string bytes;
};

struct Stream {
    uint16_t number;    // as its packets name it
    size_t header;      // its MDPR among File::headers
    bool video;
    std::string layout; // stream number, MIME type and codec data: what a join must find alike
    bool keyed = false; // some packet of it carries the key-frame flag
};

struct Packet {
    uint64_t offset;    // of its head
    uint32_t timestamp; // milliseconds
    uint16_t length;    // head included
    uint32_t stream;    // index into File::streams
    bool key;           // carries the key-frame flag
    bool frameStart;    // begins a frame (always, for streams other than video)
};

struct DataChunk {
    uint64_t offset;
    uint64_t end;       // its declared end within the file, or where its packets end
    uint32_t next;      // the link to the next DATA chunk as stored
};

struct IndexChunk {
    uint64_t offset;
    uint32_t entries;   // those that lie within its size
    uint32_t next;      // the link to the next INDX chunk as stored
};

struct File {
    std::string path;
    std::string rmf;              // the .RMF chunk
    std::vector<Header> headers;  // the chunks between it and the first DATA chunk
    std::vector<DataChunk> data;     // the first DATA chunk and those it links to
    std::vector<IndexChunk> index;   // the INDX chunks PROP links to, those that could be read
    std::vector<Stream> streams;
    std::vector<int32_t> streamOf;  // by the number packets give: the first stream of it, or -1
    std::vector<Packet> packets;    // of known streams, in file order

    const Header& prop() const {
        return *std::find_if(headers.begin(), headers.end(), [](const Header& h) { return h.tag == kPROP; });
    }
    // Whether decoding of its stream can begin at the packet.
    bool startPoint(const Packet& p) const {
        const Stream& s = streams[p.stream];
        return (p.key || !s.keyed) && p.frameStart;
    }
};

bool stopped() {
    return outside::stopSignal() != 0;
}

// A RealVideo packet begins a frame when it holds whole frames (kinds 1 and 3) or is the first
// piece of one (sequence number 1 in the low bits of its second byte).
bool beginsFrame(const char* payload, size_t n) {
    if (n == 0)
        return false;
    unsigned kind = uint8_t(payload[0]) >> 6;
    if (kind & 1)
        return true;
    return n >= 2 && (uint8_t(payload[1]) & 0x7f) == 1;
}

std::string readStream(File& f, size_t at) {
    const std::string& b = f.headers[at].bytes;
    const std::string damaged = f.path + " has a damaged stream header";
    if (b.size() < kMdprName + 1)
        return damaged;
    size_t p = kMdprName;
    size_t nameLength = uint8_t(b[p]);
    p += 1 + nameLength;
    if (p + 1 > b.size())
        return damaged;
    size_t mimeLength = uint8_t(b[p]);
    std::string mime = b.substr(p + 1, mimeLength);
    p += 1 + mimeLength;
    if (p + 4 > b.size())
        return damaged;
    uint32_t dataLength = be32(b, p);
    p += 4;
    if (dataLength > b.size() - p)
        return damaged;
    std::string codecData = b.substr(p, dataLength);
    Stream s;
    s.number = be16(b.data() + kMdprNumber);
    s.header = at;
    s.video = mime.find("video") != std::string::npos ||
              (codecData.size() >= 8 && codecData.compare(4, 4, "VIDO") == 0);
    s.layout = b.substr(kMdprNumber, 2) + '\0' + mime + '\0' + codecData;
    f.streams.push_back(s);
    return {};
}

// Reads the packets of the DATA chunk at `offset`, which may hold `count` of them (0: any number)
// and ends at `end` at the latest, into f.packets when `keep`. `last` is set to where the
// packets read end.
std::string readPackets(Input& in, File& f, uint64_t offset, uint64_t end, uint32_t count, bool keep,
                        uint64_t& last) {
    uint64_t p = offset + kDataSize;
    last = p;
    char head[15];
    for (uint32_t n = 0; (count == 0 || n < count) && p < end && end - p >= 12; ++n) {
        if (n % 4096 == 0 && stopped())
            return "stopped";
        size_t want = size_t(std::min<uint64_t>(sizeof head, end - p));
        if (!in.read(p, head, want))
            return "cannot read " + f.path;
        uint16_t version = be16(head), length = be16(head + 2);
        size_t headSize = version == 0 ? 12 : 13;
        if (version > 1 || length < headSize || length > end - p)
            break;
        const int32_t stream = f.streamOf[be16(head + 4)];
        if (keep && stream >= 0) {
            Stream& s = f.streams[size_t(stream)];
            Packet packet;
            packet.offset = p;
            packet.timestamp = be32(head + 6);
            packet.length = length;
            packet.stream = uint32_t(stream);
            packet.key = (uint8_t(head[headSize - 1]) & 2) != 0;
            packet.frameStart = !s.video || beginsFrame(head + headSize, std::min<size_t>(want, length) - headSize);
            s.keyed = s.keyed || packet.key;
            f.packets.push_back(packet);
        }
        p += length;
        last = p;
    }
    return {};
}

// Reads the headers of `f.path`, and its packets when `withPackets`.
std::string readFile(Input& in, File& f, bool withPackets) {
    if (!in.open())
        return "cannot read " + f.path;
    const std::string notRealMedia = f.path + " is not a RealMedia file";
    const std::string damaged = f.path + " has a damaged RealMedia header";
    std::optional<std::string> head = in.read(0, 8);
    if (!head || be32(*head, 0) != kRMF)
        return notRealMedia;
    uint32_t rmfSize = be32(*head, 4);
    if (rmfSize < 10 || rmfSize > 1024 || !(head = in.read(0, rmfSize)))
        return damaged;
    f.rmf = *head;

    uint64_t at = rmfSize;
    for (;;) {
        head = in.read(at, 10);
        if (!head)
            return damaged;
        uint32_t tag = be32(*head, 0), size = be32(*head, 4);
        if (tag == kDATA)
            break;
        if (size < 10 || size > kMaxHeaderChunk || size > in.size() - at)
            return damaged;
        std::optional<std::string> bytes = in.read(at, size);
        if (!bytes)
            return "cannot read " + f.path;
        f.headers.push_back({at, tag, *bytes});
        at += size;
    }
    // One PROP chunk, whole: cuts, joins and tag rewrites write its fields in place.
    const auto props = std::count_if(f.headers.begin(), f.headers.end(), [](const Header& h) { return h.tag == kPROP; });
    auto prop = std::find_if(f.headers.begin(), f.headers.end(), [](const Header& h) { return h.tag == kPROP; });
    if (props != 1 || prop->bytes.size() < kPropSize)
        return damaged;
    for (size_t i = 0; i < f.headers.size(); ++i) {
        if (f.headers[i].tag != kMDPR)
            continue;
        std::string why = readStream(f, i);
        if (!why.empty())
            return why;
    }
    f.streamOf.assign(size_t(1) << 16, -1);
    for (size_t s = f.streams.size(); s-- > 0;)
        f.streamOf[f.streams[s].number] = int32_t(s);

    // The DATA chunks, each link followed only past the end of the chunk that holds it.
    for (uint64_t offset = at;;) {
        std::optional<std::string> data = in.read(offset, kDataSize);
        if (!data || be32(*data, 0) != kDATA) {
            if (f.data.empty())
                return damaged;
            break;
        }
        const uint32_t size = be32(*data, 4), next = be32(*data, kDataNext);
        const bool sized = size >= kDataSize;
        const uint64_t end = sized ? offset + std::min<uint64_t>(size, in.size() - offset) : in.size();
        uint64_t packetsEnd = offset + kDataSize;
        if (withPackets || !sized) {
            std::string why = readPackets(in, f, offset, end, be32(*data, kDataPackets), withPackets, packetsEnd);
            if (!why.empty())
                return why;
        }
        const uint64_t chunkEnd = sized ? end : packetsEnd;
        f.data.push_back({offset, chunkEnd, next});
        if (next < chunkEnd)
            break;
        offset = next;
    }

    // The INDX chunks, likewise; one is a header chunk of that tag, or lies after the headers
    // and outside every DATA chunk (whose bytes are packets, not an index). Both lists are in
    // file order and the DATA chunks do not overlap, so each question is a binary search.
    auto isChunkOfItsOwn = [&](uint64_t offset, uint64_t size) {
        if (offset < at) {
            auto h = std::lower_bound(f.headers.begin(), f.headers.end(), offset,
                                      [](const Header& h, uint64_t o) { return h.offset < o; });
            return h != f.headers.end() && h->offset == offset && h->tag == kINDX;
        }
        auto d = std::partition_point(f.data.begin(), f.data.end(), [&](const DataChunk& d) { return d.end <= offset; });
        return d == f.data.end() || d->offset >= offset + size;
    };
    for (uint64_t offset = be32(prop->bytes, kPropIndex); offset != 0;) {
        std::optional<std::string> indx = in.read(offset, kIndxSize);
        if (!indx || be32(*indx, 0) != kINDX)
            break;
        const uint64_t size = std::min<uint64_t>(be32(*indx, 4), in.size() - offset);
        if (size < kIndxSize || !isChunkOfItsOwn(offset, size))
            break;
        const uint32_t next = be32(*indx, kIndxNext);
        const uint32_t entries = uint32_t(std::min<uint64_t>(be32(*indx, kIndxEntries), (size - kIndxSize) / kIndxEntry));
        f.index.push_back({offset, entries, next});
        if (next < offset + size)
            break;
        offset = next;
    }
    return {};
}

// A content chunk with the four texts, each at most 65535 bytes (cut at a character boundary).
std::string contentChunk(const Tags& tags) {
    std::string chunk = "CONT";
    append32(chunk, 0);
    append16(chunk, 0);
    for (std::string text : {tags.title, tags.author, tags.copyright, tags.comment}) {
        if (text.size() > 0xffff) {
            size_t cut = 0xffff;
            while (cut > 0 && (uint8_t(text[cut]) & 0xc0) == 0x80)
                --cut;
            text.resize(cut);
        }
        append16(chunk, uint16_t(text.size()));
        chunk += text;
    }
    put32(chunk, 4, uint32_t(chunk.size()));
    return chunk;
}

// The header chunks of an output: `headers` with the content chunk replaced by one holding
// `tags` (added at the end when there was none and a text is given), and without index chunks
// when `dropIndex`.
std::vector<Header> outputHeaders(const std::vector<Header>& headers, const Tags& tags, bool dropIndex) {
    std::vector<Header> out;
    bool placed = false;
    for (const Header& h : headers) {
        if (h.tag == kCONT) {
            if (!placed)
                out.push_back({h.offset, kCONT, contentChunk(tags)});
            placed = true;
        } else if (!(dropIndex && h.tag == kINDX)) {
            out.push_back(h);
        }
    }
    if (!placed && !tags.empty())
        out.push_back({kNoOffset, kCONT, contentChunk(tags)});
    return out;
}

// The .RMF chunk with its count of headers changed by `change` chunks.
std::string rmfChunk(const File& f, long change) {
    std::string rmf = f.rmf;
    if (rmf.size() >= kRmfHeaders + 4)
        put32(rmf, kRmfHeaders, uint32_t(std::max<long>(0, long(be32(rmf, kRmfHeaders)) + change)));
    return rmf;
}

std::string copyBytes(Input& in, const std::string& path, uint64_t from, uint64_t to, Output& out) {
    std::string block(1 << 20, '\0');
    while (from < to) {
        if (stopped())
            return "stopped";
        size_t n = size_t(std::min<uint64_t>(block.size(), to - from));
        if (!in.read(from, block.data(), n))
            return "cannot read " + path;
        if (!out.write(block.data(), n))
            return {};  // Output::close tells
        from += n;
    }
    return {};
}

struct Piece {
    const File* file;
    Input* in;
    std::vector<size_t> packets;  // indices into file->packets, in file order
};

// Writes the pieces one after the other under the headers of the first piece's file.
std::string writePieces(const std::vector<Piece>& pieces, const Tags& tags, const std::string& path,
                       const std::string& name) {
    const File& first = *pieces.front().file;
    const size_t streamCount = first.streams.size();

    // Where each piece begins on the output's time line, and where each stream ends on it: the
    // last timestamp plus the step before it (one frame).
    std::vector<uint32_t> shift(pieces.size());
    std::vector<uint64_t> offset(pieces.size());
    std::vector<uint64_t> streamEnd(streamCount, 0);
    std::vector<bool> streamSeen(streamCount, false);
    uint64_t timeline = 0, packetCount = 0, dataBytes = 0, maxPacket = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& piece = pieces[k];
        uint32_t earliest = std::numeric_limits<uint32_t>::max();
        for (size_t i : piece.packets)
            earliest = std::min(earliest, piece.file->packets[i].timestamp);
        shift[k] = earliest;
        offset[k] = timeline;
        std::vector<std::optional<uint32_t>> last(streamCount);
        std::vector<uint32_t> step(streamCount, 0), latest(streamCount, 0);
        for (size_t i : piece.packets) {
            const Packet& p = piece.file->packets[i];
            uint32_t t = p.timestamp - earliest;
            if (last[p.stream] && t > *last[p.stream])
                step[p.stream] = t - *last[p.stream];
            last[p.stream] = t;
            latest[p.stream] = std::max(latest[p.stream], t);
            dataBytes += p.length;
            maxPacket = std::max<uint64_t>(maxPacket, p.length);
            ++packetCount;
        }
        uint64_t span = 0;
        for (size_t s = 0; s < streamCount; ++s) {
            if (!last[s])
                continue;
            uint64_t end = uint64_t(latest[s]) + step[s];
            span = std::max(span, end);
            streamEnd[s] = std::max(streamEnd[s], timeline + end);
            streamSeen[s] = true;
        }
        timeline += span;
    }
    if (packetCount == 0)
        return "nothing to write";
    if (dataBytes + kDataSize > std::numeric_limits<uint32_t>::max() ||
        timeline > std::numeric_limits<uint32_t>::max() || packetCount > std::numeric_limits<uint32_t>::max())
        return name + " would be too large for a RealMedia file";

    // Headers: counts, sizes, rates and durations of what is written; no index.
    std::vector<Header> headers = first.headers;
    const uint32_t duration = uint32_t(timeline);
    const uint32_t avgRate = duration ? clamp32(dataBytes * 8000 / duration) : 0;
    for (Header& h : headers) {
        if (h.tag != kPROP)
            continue;
        put32(h.bytes, kPropMaxRate, std::max(be32(h.bytes, kPropMaxRate), avgRate));
        put32(h.bytes, kPropAvgRate, avgRate);
        put32(h.bytes, kPropMaxPacket, uint32_t(maxPacket));
        put32(h.bytes, kPropAvgPacket, uint32_t(dataBytes / packetCount));
        put32(h.bytes, kPropPackets, uint32_t(packetCount));
        put32(h.bytes, kPropDuration, duration);
        put32(h.bytes, kPropIndex, 0);
    }
    for (size_t s = 0; s < streamCount; ++s)
        if (streamSeen[s])
            put32(headers[first.streams[s].header].bytes, kMdprDuration, uint32_t(streamEnd[s]));
    headers = outputHeaders(headers, tags, true);

    // The count of headers follows the chunks: one DATA chunk, no INDX chunks.
    const long trailing = long(first.data.size()) + long(std::count_if(first.index.begin(), first.index.end(),
                                                                       [&](const IndexChunk& i) { return i.offset >= first.data[0].offset; }));
    const std::string rmf = rmfChunk(first, long(headers.size()) - long(first.headers.size()) + 1 - trailing);
    uint64_t dataOffset = rmf.size();
    for (const Header& h : headers)
        dataOffset += h.bytes.size();
    for (Header& h : headers)
        if (h.tag == kPROP)
            put32(h.bytes, kPropData, uint32_t(dataOffset));

    Output out(path, name);
    out.write(rmf);
    for (const Header& h : headers)
        out.write(h.bytes);
    std::string data = "DATA";
    append32(data, uint32_t(kDataSize + dataBytes));
    append16(data, 0);
    append32(data, uint32_t(packetCount));
    append32(data, 0);
    out.write(data);

    std::string packet;
    size_t written = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& piece = pieces[k];
        for (size_t i : piece.packets) {
            if (++written % 1024 == 0 && stopped())
                return "stopped";
            const Packet& p = piece.file->packets[i];
            packet.resize(p.length);
            if (!piece.in->read(p.offset, packet.data(), p.length))
                return "cannot read " + piece.file->path;
            put32(packet, 6, uint32_t(offset[k] + (p.timestamp - shift[k])));
            if (!out.write(packet))
                return out.close();
        }
    }
    return out.close();
}

} // namespace

std::string rewriteTags(const std::string& input, const Tags& tags, const std::string& path,
                        const std::string& name) {
    Input in(input);
    File f;
    f.path = input;
    std::string why = readFile(in, f, false);
    if (!why.empty())
        return why;

    std::vector<Header> headers = outputHeaders(f.headers, tags, false);
    const std::string rmf = rmfChunk(f, long(headers.size()) - long(f.headers.size()));

    // Where the bytes of the input land in the output. A header chunk that is copied moves as a
    // whole, wherever it stands among the headers; of a replaced content chunk only the start
    // has a place; everything from the first DATA chunk on moves by one amount.
    struct Span {
        uint64_t from, size, to;
        size_t header;
    };
    const uint64_t dataIn = f.data[0].offset;
    uint64_t dataOut = rmf.size();
    std::vector<Span> spans;
    for (size_t i = 0; i < headers.size(); ++i) {
        const Header& h = headers[i];
        if (h.offset != kNoOffset)
            spans.push_back({h.offset, h.tag == kCONT ? 1 : h.bytes.size(), dataOut, i});
        dataOut += h.bytes.size();
    }
    if (dataOut > std::numeric_limits<uint32_t>::max() || in.size() - dataIn + dataOut > std::numeric_limits<uint32_t>::max())
        return name + " would be too large for a RealMedia file";
    constexpr size_t kInData = std::numeric_limits<size_t>::max();
    struct Place {
        size_t header;     // index into `headers`, kInData for the copied rest of the file
        uint64_t within;   // offset in that header chunk
        uint64_t at;       // offset in the output
    };
    // The place of the `n` bytes at `old`, when they have one. The spans are in file order and
    // do not overlap: the one that may hold them is the last that starts at or before them.
    auto place = [&](uint64_t old, uint64_t n) -> std::optional<Place> {
        if (old >= dataIn)
            return Place{kInData, 0, old - dataIn + dataOut};
        auto s = std::partition_point(spans.begin(), spans.end(), [&](const Span& s) { return s.from <= old; });
        if (s == spans.begin())
            return std::nullopt;
        --s;
        if (old - s->from + n > s->size)
            return std::nullopt;
        return Place{s->header, old - s->from, s->to + (old - s->from)};
    };
    // A link to a chunk that was followed: its offset in the output (0, no link, otherwise).
    auto link = [&](std::optional<uint64_t> target) -> uint32_t {
        std::optional<Place> p = target ? place(*target, 1) : std::nullopt;
        return p ? uint32_t(p->at) : 0;
    };

    // Every number that holds an offset is set in the new layout: in the header chunks before
    // they are written, in the rest of the file after it is copied.
    std::vector<std::pair<uint64_t, uint32_t>> patches;
    auto patch = [&](uint64_t old, uint32_t value) {
        std::optional<Place> p = place(old, 4);
        if (!p)
            return;
        if (p->header == kInData)
            patches.emplace_back(p->at, value);
        else
            put32(headers[p->header].bytes, p->within, value);
    };
    for (Header& h : headers) {
        if (h.tag != kPROP)
            continue;
        put32(h.bytes, kPropData, uint32_t(dataOut));
        put32(h.bytes, kPropIndex, link(f.index.empty() ? std::nullopt : std::optional<uint64_t>(f.index[0].offset)));
    }
    for (size_t k = 0; k < f.data.size(); ++k)
        patch(f.data[k].offset + kDataNext,
              link(k + 1 < f.data.size() ? std::optional<uint64_t>(f.data[k + 1].offset) : std::nullopt));
    for (size_t k = 0; k < f.index.size(); ++k) {
        const IndexChunk& indx = f.index[k];
        patch(indx.offset + kIndxNext,
              link(k + 1 < f.index.size() ? std::optional<uint64_t>(f.index[k + 1].offset) : std::nullopt));
        for (uint32_t e = 0; e < indx.entries; ++e) {
            if (e % 4096 == 0 && stopped())
                return "stopped";
            uint64_t at = indx.offset + kIndxSize + uint64_t(e) * kIndxEntry + kIndxEntryOffset;
            char bytes[4];
            if (!in.read(at, bytes, 4))
                return "cannot read " + input;
            std::optional<Place> packet = place(be32(bytes), 1);
            if (packet)
                patch(at, uint32_t(packet->at));
        }
    }

    Output out(path, name);
    out.write(rmf);
    for (const Header& h : headers)
        out.write(h.bytes);
    why = copyBytes(in, input, dataIn, in.size(), out);
    if (!why.empty())
        return why;
    for (const auto& [at, value] : patches) {
        std::string bytes(4, '\0');
        put32(bytes, 0, value);
        out.writeAt(at, bytes);
    }
    return out.close();
}

std::string cut(const std::string& input, double start, double end, const Tags& tags,
                const std::string& path, const std::string& name) {
    Input in(input);
    File f;
    f.path = input;
    std::string why = readFile(in, f, true);
    if (!why.empty())
        return why;
    const std::string nothing = "the range holds nothing of " + input;
    if (f.packets.empty())
        return nothing;
    const uint32_t startMs = clamp32(uint64_t(std::max(0.0, start) * 1000 + 0.5));
    const uint32_t endMs = clamp32(uint64_t(std::max(0.0, end) * 1000 + 0.5));

    // The stream that decides where the cut begins: the first video stream with packets, else
    // the stream of the first packet.
    const std::vector<Packet>& packets = f.packets;
    std::vector<bool> held(f.streams.size(), false);
    for (const Packet& p : packets)
        held[p.stream] = true;
    size_t anchor = packets.front().stream;
    for (size_t s = 0; s < f.streams.size(); ++s) {
        if (f.streams[s].video && held[s]) {
            anchor = s;
            break;
        }
    }
    // Its last start point at or before the start, else its first one.
    std::optional<size_t> begin;
    uint64_t fileEnd = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const Packet& p = packets[i];
        fileEnd = std::max<uint64_t>(fileEnd, p.timestamp);
        if (p.stream != anchor || !f.startPoint(p))
            continue;
        if (!begin || p.timestamp <= startMs)
            begin = i;
    }
    if (!begin || startMs > fileEnd || packets[*begin].timestamp >= endMs)
        return nothing;
    const uint32_t from = packets[*begin].timestamp;

    // Each stream from its first start point at or after that time (the anchor from that very
    // packet) to the packet before its first one at or after the end (for video, the first
    // frame that begins there).
    std::vector<size_t> first(f.streams.size(), packets.size()), last(f.streams.size(), packets.size());
    first[anchor] = *begin;
    for (size_t i = 0; i < packets.size(); ++i) {
        const Packet& p = packets[i];
        size_t s = p.stream;
        if (first[s] == packets.size()) {
            if (p.timestamp >= from && f.startPoint(p))
                first[s] = i;
        } else if (i > first[s] && last[s] == packets.size() && p.frameStart && p.timestamp >= endMs) {
            last[s] = i;
        }
    }
    Piece piece{&f, &in, {}};
    for (size_t i = 0; i < packets.size(); ++i) {
        size_t s = packets[i].stream;
        if (i >= first[s] && i < last[s])
            piece.packets.push_back(i);
    }
    if (piece.packets.empty())
        return nothing;
    return writePieces({piece}, tags, path, name);
}

std::string join(const std::vector<std::string>& inputs, const Tags& tags, const std::string& path,
                 const std::string& name) {
    std::vector<std::unique_ptr<Input>> ins;
    std::vector<File> files(inputs.size());
    for (size_t k = 0; k < inputs.size(); ++k) {
        ins.push_back(std::make_unique<Input>(inputs[k]));
        files[k].path = inputs[k];
        std::string why = readFile(*ins[k], files[k], true);
        if (!why.empty())
            return why;
        if (files[k].packets.empty())
            return inputs[k] + " holds no packets";
        bool alike = files[k].streams.size() == files[0].streams.size();
        for (size_t s = 0; alike && s < files[k].streams.size(); ++s)
            alike = files[k].streams[s].layout == files[0].streams[s].layout;
        if (!alike)
            return inputs[k] + " does not hold the streams of " + inputs[0] + " (streams and codecs must match)";
    }
    std::vector<Piece> pieces;
    for (size_t k = 0; k < inputs.size(); ++k) {
        Piece piece{&files[k], ins[k].get(), {}};
        piece.packets.resize(files[k].packets.size());
        for (size_t i = 0; i < piece.packets.size(); ++i)
            piece.packets[i] = i;
        pieces.push_back(std::move(piece));
    }
    return writePieces(pieces, tags, path, name);
}

} // namespace rm
