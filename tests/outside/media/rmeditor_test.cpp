// trimvale-rmeditor on RealMedia files whose chunk links and layout ffmpeg's writer never makes:
// DATA chunk heads planted in packet tails and linked one to the next, and an index that stands
// among the header chunks. Fixtures are ffmpeg's RealMedia files, changed here byte by byte.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "media_probe.h"
#include "run_process.h"

using namespace testsupport;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

uint32_t be(const std::string& b, size_t at, size_t width) {
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v = v << 8 | (at + i < b.size() ? uint8_t(b[at + i]) : 0);
    return v;
}

std::string bytesOf(uint32_t v, size_t width) {
    std::string b(width, '\0');
    for (size_t i = 0; i < width; ++i)
        b[width - 1 - i] = char(v >> (8 * i));
    return b;
}

void put32(std::string& b, size_t at, uint32_t v) {
    b.replace(at, 4, bytesOf(v, 4));
}

struct Chunk {
    std::string tag;
    size_t offset, size;
};

// The chunks after the .RMF chunk up to the first DATA chunk, which is the last of them.
std::vector<Chunk> headerChunks(const std::string& b) {
    std::vector<Chunk> chunks;
    for (size_t at = be(b, 4, 4); at + 10 <= b.size();) {
        chunks.push_back({b.substr(at, 4), at, be(b, at + 4, 4)});
        if (chunks.back().tag == "DATA" || chunks.back().size < 10)
            break;
        at += chunks.back().size;
    }
    return chunks;
}

std::vector<std::string> chunksTagged(const std::string& b, const std::string& tag) {
    std::vector<std::string> found;
    for (const Chunk& c : headerChunks(b))
        if (c.tag == tag)
            found.push_back(b.substr(c.offset, c.size));
    return found;
}

size_t chunkAt(const std::string& b, const std::string& tag) {
    for (const Chunk& c : headerChunks(b))
        if (c.tag == tag)
            return c.offset;
    return std::string::npos;
}

struct Packet {
    size_t offset, length;
    uint16_t stream;
    uint32_t time;
};

// The packets of the DATA chunk at `data`, walked by their lengths to the file's end.
std::vector<Packet> packetsOf(const std::string& b, size_t data) {
    std::vector<Packet> packets;
    for (size_t at = data + 18; at + 12 <= b.size();) {
        const uint32_t version = be(b, at, 2), length = be(b, at + 2, 2);
        if (version > 1 || length < 12 || at + length > b.size())
            break;
        packets.push_back({at, length, uint16_t(be(b, at + 4, 2)), be(b, at + 6, 4)});
        at += length;
    }
    return packets;
}

// The first line of what ffmpeg says decoding the whole file; empty when it says nothing.
std::string complaint(const std::string& path) {
    const std::string said = decoderComplaints(path);
    return said.substr(0, said.find('\n'));
}

// The packets ffprobe reads, all streams together.
long probePackets(const std::string& path) {
    ProcessResult r = runProcess("/usr/bin/ffprobe", {"-v", "error", "-count_packets", "-show_entries",
                                                      "stream=nb_read_packets", "-of", "csv=p=0", path});
    if (r.exitCode != 0)
        return -1;
    long total = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        total += std::atol(line.c_str());
    return total;
}

constexpr size_t kPropIndex = 38, kPropData = 42;

class Rmeditor : public ::testing::Test {
protected:
    TempDir work;

    ProcessResult run(const std::vector<std::string>& args) {
        return runProcess(RMEDITOR_ROLE_PATH, args, {work.path(), ""});
    }
};

// One ffmpeg file in two forms. "planted": a DATA chunk head (no size, no count) over the last
// 18 bytes of every packet but the last, each linking to the next and the real DATA chunk to the
// first; every planted head lies inside the packets the real chunk holds, so a reader that
// follows those links reads the packets after each once more (ffmpeg walks the packets and reads
// the file as before). "two chunks": the packets in two DATA chunks of their own, the first
// linking to the second, which a reader must follow. Either way a cut or a join holds each
// packet once, and a tag rewrite copies the packets byte for byte and sets only the links that
// lead to the file's own chunks (in the new layout; the planted first link to 0).
TEST_F(Rmeditor, ReadsEveryPacketOnceFollowingOnlyDataLinksThatLeadPastTheChunk) {
    const std::string made = work.file("made.rm");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=3", "-c:a", "ac3", "-f", "rm", made}));
    const std::string source = readFile(made);
    const size_t data = chunkAt(source, "DATA");
    ASSERT_NE(data, std::string::npos);
    const std::vector<Packet> packets = packetsOf(source, data);
    const size_t n = packets.size();
    ASSERT_GT(n, 50u);
    ASSERT_EQ(probePackets(made), long(n));

    struct Form {
        const char* name;
        std::string bytes;
        std::vector<std::pair<size_t, size_t>> links;  // where a link stands, the chunk it must lead to (0: none)
    };
    Form planted{"planted", source, {{data + 14, 0}}};
    size_t link = data + 14;
    for (size_t k = 0; k + 1 < n; ++k) {
        const size_t head = packets[k].offset + packets[k].length - 18;
        put32(planted.bytes, link, uint32_t(head));
        planted.bytes.replace(head, 18, "DATA" + bytesOf(0, 4) + bytesOf(0, 2) + bytesOf(0, 4) + bytesOf(0, 4));
        link = head + 14;
    }
    const size_t half = packets[n / 2].offset, end = packets.back().offset + packets.back().length;
    Form split{"two chunks",
               source.substr(0, half) + "DATA" + bytesOf(uint32_t(18 + end - half), 4) + bytesOf(0, 2) +
                   bytesOf(uint32_t(n - n / 2), 4) + bytesOf(0, 4) + source.substr(half),
               {{data + 14, half}, {half + 14, 0}}};
    put32(split.bytes, data + 4, uint32_t(half - data));
    put32(split.bytes, data + 10, uint32_t(n / 2));
    put32(split.bytes, data + 14, uint32_t(half));

    for (const Form& form : {planted, split}) {
        SCOPED_TRACE(form.name);
        const std::string input = work.file(std::string(form.name) + ".rm");
        writeFile(input, form.bytes);
        struct Case {
            const char* output;
            std::vector<std::string> args;
            size_t packets;
        } cases[] = {
            {"cut.rm", {"-i", input, "-s", "0:00:00:00.00", "-e", "0:00:00:10.00"}, n},
            {"join.rm", {"-i", input, "-i", input}, 2 * n},
        };
        for (Case& c : cases) {
            SCOPED_TRACE(c.output);
            c.args.insert(c.args.end(), {"-o", c.output});
            const ProcessResult r = run(c.args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string out = readFile(work.file(c.output));
            EXPECT_EQ(packetsOf(out, chunkAt(out, "DATA")).size(), c.packets);
            EXPECT_EQ(probePackets(work.file(c.output)), long(c.packets));
            EXPECT_EQ(complaint(work.file(c.output)), "");
        }

        const ProcessResult r = run({"-i", input, "-o", "tags.rm", "-t", "A title of some length"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string tagged = readFile(work.file("tags.rm"));
        const size_t taggedData = chunkAt(tagged, "DATA");
        ASSERT_NE(taggedData, std::string::npos);
        std::string expected = form.bytes.substr(data);
        for (const auto& [at, chunk] : form.links)
            put32(expected, at - data, uint32_t(chunk ? chunk - data + taggedData : 0));
        EXPECT_TRUE(tagged.compare(taggedData, std::string::npos, expected) == 0);
    }
}

// An index in two INDX chunks: one among the header chunks (entries naming the first packets of
// the video stream) linking to one after the data (the audio stream's). A tag rewrite moves the
// first with the chunks around it, and every offset that names a chunk or a packet (PROP's data
// and index offsets, the link between the index chunks, the entries) is set where that now
// stands; no stream header is touched.
TEST_F(Rmeditor, TagRewriteSetsOffsetsInTheNewLayoutWhereverTheIndexStands) {
    const std::string made = work.file("made.rm");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=2", "-f", "lavfi", "-i",
                        "testsrc=size=160x120:rate=10:d=2", "-c:v", "rv20", "-g", "10", "-c:a", "ac3", "-metadata",
                        "title=" + std::string(60, 'o'), "-f", "rm", made}));
    const std::string source = readFile(made);
    const std::vector<Chunk> chunks = headerChunks(source);
    const std::vector<std::string> streams = chunksTagged(source, "MDPR");
    ASSERT_EQ(streams.size(), 2u);
    const size_t data = chunks.back().offset;

    // An INDX chunk of the first five packets of the stream of `header`, linking to `next`, for
    // a file in which the packets stand `shift` bytes later.
    auto index = [&](const std::string& header, size_t shift, size_t next) {
        const uint16_t stream = uint16_t(be(header, 10, 2));
        std::vector<Packet> entries;
        for (const Packet& p : packetsOf(source, data))
            if (p.stream == stream && entries.size() < 5)
                entries.push_back(p);
        std::string indx = "INDX" + bytesOf(uint32_t(20 + 14 * entries.size()), 4) + bytesOf(0, 2) +
                           bytesOf(uint32_t(entries.size()), 4) + bytesOf(stream, 2) + bytesOf(uint32_t(next), 4);
        for (size_t n = 0; n < entries.size(); ++n)
            indx += bytesOf(0, 2) + bytesOf(entries[n].time, 4) + bytesOf(uint32_t(entries[n].offset + shift), 4) +
                    bytesOf(uint32_t(n), 4);
        return indx;
    };
    // The file with the first index chunk inserted before the header chunk at `before` and the
    // second right after the packets, in place of the 8 bytes ffmpeg leaves there (and with the
    // DATA chunk's size, which ffmpeg states 18 bytes too large, made exact); the offsets behind
    // the first moved.
    const Packet& lastPacket = packetsOf(source, data).back();
    const size_t end = lastPacket.offset + lastPacket.length;
    auto withIndex = [&](size_t before) {
        const size_t at = chunks[before].offset, size = index(streams[0], 0, 0).size();
        std::string b = source.substr(0, at) + index(streams[0], size, end + size) + source.substr(at, end - at) +
                        index(streams[1], size, 0);
        const size_t prop = chunkAt(b, "PROP");
        put32(b, 14, be(b, 14, 4) + 2);   // the count of headers
        put32(b, prop + kPropIndex, uint32_t(at));
        put32(b, prop + kPropData, uint32_t(data + size));
        put32(b, data + size + 4, uint32_t(end - data));
        return b;
    };
    auto chunkIndex = [&](const std::string& tag, size_t nth) {
        for (size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].tag == tag && nth-- == 0)
                return i;
        return chunks.size();
    };
    const struct Place {
        const char* name;
        size_t before;
    } places[] = {
        {"before the stream headers", chunkIndex("MDPR", 0)},
        {"between the stream headers", chunkIndex("MDPR", 1)},
        {"just before the data", chunkIndex("DATA", 0)},
    };
    for (const Place& place : places) {
        for (const std::string& title : {std::string("Hi"), std::string(200, 'x')}) {
            SCOPED_TRACE(std::string(place.name) + ", title of " + std::to_string(title.size()));
            ASSERT_LT(place.before, chunks.size());
            const std::string input = withIndex(place.before);
            writeFile(work.file("indexed.rm"), input);
            ASSERT_EQ(complaint(work.file("indexed.rm")), "");
            const ProcessResult r = run({"-i", "indexed.rm", "-o", "retagged.rm", "-t", title});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string out = readFile(work.file("retagged.rm"));

            EXPECT_EQ(complaint(work.file("retagged.rm")), "");
            EXPECT_EQ(run({"-i", "retagged.rm"}).out, "Title: " + title + "\n");
            EXPECT_EQ(chunksTagged(out, "MDPR"), streams);
            const size_t prop = chunkAt(out, "PROP");
            ASSERT_NE(prop, std::string::npos);
            EXPECT_EQ(be(out, prop + kPropData, 4), chunkAt(out, "DATA"));
            // The index chunks as the links lead: the first among the headers, then the one at
            // the end; each entry names the head of the packet of its stream and time.
            const std::vector<Packet> packets = packetsOf(out, chunkAt(out, "DATA"));
            const size_t first = be(out, prop + kPropIndex, 4), second = be(out, first + 16, 4);
            EXPECT_EQ(first, chunkAt(out, "INDX"));
            EXPECT_EQ(second, out.size() - (input.size() - input.rfind("INDX")));
            for (size_t indx : {first, second}) {
                ASSERT_EQ(out.compare(indx, 4, "INDX"), 0) << indx;
                const uint32_t entries = be(out, indx + 10, 4), stream = be(out, indx + 14, 2);
                ASSERT_EQ(entries, 5u);
                for (uint32_t e = 0; e < entries; ++e) {
                    const size_t entry = indx + 20 + 14 * e, offset = be(out, entry + 6, 4);
                    auto packet = std::find_if(packets.begin(), packets.end(),
                                               [&](const Packet& p) { return p.offset == offset; });
                    ASSERT_NE(packet, packets.end()) << "entry " << e << " of the index at " << indx;
                    EXPECT_EQ(packet->stream, stream) << "entry " << e << " of the index at " << indx;
                    EXPECT_EQ(packet->time, be(out, entry + 2, 4)) << "entry " << e << " of the index at " << indx;
                }
            }
            EXPECT_EQ(be(out, second + 16, 4), 0u);
        }
    }
}

} // namespace

// A file whose header chunks hold a second, short PROP chunk (here the CONT chunk retagged):
// cuts, joins and tag rewrites write PROP's fields in place, so such a file is refused as
// damaged before anything is written, rather than written past the short chunk's end.
TEST_F(Rmeditor, ASecondShortPropChunkIsRefusedAsDamaged) {
    const std::string made = work.file("made.rm");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=2", "-c:a", "ac3", "-f", "rm", made}));
    std::string bytes = readFile(made);
    const size_t cont = chunkAt(bytes, "CONT");
    ASSERT_NE(cont, std::string::npos);
    ASSERT_LT(be(bytes, cont + 4, 4), 50u);
    bytes.replace(cont, 4, "PROP");
    const std::string source = work.file("two props.rm");
    writeFile(source, bytes);
    const std::vector<std::vector<std::string>> jobs = {
        {"-i", source, "-o", work.file("cut.rm"), "-s", "0:00:00:00.50", "-e", "0:00:00:01.50"},
        {"-i", source, "-i", source, "-o", work.file("join.rm")},
        {"-i", source, "-o", work.file("tags.rm"), "-t", "title"},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job[job.size() > 5 ? 5 : 3]);
        const ProcessResult r = run(job);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(readFile(source), bytes);
    }
    for (const char* out : {"cut.rm", "join.rm", "tags.rm"})
        EXPECT_FALSE(std::filesystem::exists(work.file(out))) << out;
}
