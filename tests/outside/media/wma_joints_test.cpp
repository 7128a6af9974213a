// trimvale-asfcut on WMA Pro and WMA Lossless: where a join puts stretches of sound one after
// another, the codec packets run on (sequence numbers, frames that cross packet borders), so the
// result decodes to its end without a lost packet and keeps what its parts hold, less at most one
// codec frame at each joint. Besides the fixtures (whose frames all end inside their packet), a
// WMA Pro stream of small codec packets, made here from the fixture's frames, has frames running
// over packet and media object borders.
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "media_probe.h"
#include "run_process.h"
#include "wma_packets.h"

using namespace testsupport;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

uint64_t le(const std::string& b, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v |= uint64_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

void putLe(std::string& b, size_t at, size_t width, uint64_t v) {
    for (size_t i = 0; i < width; ++i)
        b[at + i] = char(v >> (8 * i));
}

std::string le32(uint32_t v) {
    std::string b(4, '\0');
    putLe(b, 0, 4, v);
    return b;
}

uint32_t bitsAt(const std::string& b, size_t pos, unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i, ++pos)
        v = v << 1 | (uint8_t(b[pos / 8]) >> (7 - pos % 8) & 1);
    return v;
}

void appendBits(std::vector<bool>& row, uint32_t v, unsigned n) {
    for (unsigned i = n; i-- > 0;)
        row.push_back(v >> i & 1);
}

unsigned log2Of(unsigned v) {
    unsigned n = 0;
    while (v >> (n + 1))
        ++n;
    return n;
}

// Frames (the bits after their length field, the last one included) laid end to end in codec
// packets of `blockAlign` bytes numbered from `firstSequence` on, each marked as one decoding can
// begin at, as many as the frames need rounded up to a multiple of `multiple`. Each frame's last
// bit says whether another begins in the packet it ends in; the room after the last one is zero.
// `start` gets where each frame begins in the packets' room laid end to end.
std::string layDense(const std::vector<std::vector<bool>>& frames, unsigned blockAlign, unsigned firstSequence,
                     size_t multiple, std::vector<size_t>* start) {
    const unsigned width = log2Of(blockAlign) + 4;
    const size_t room = blockAlign * 8 - 6 - width;
    std::vector<bool> row;
    start->clear();
    for (const std::vector<bool>& body : frames) {
        start->push_back(row.size());
        appendBits(row, uint32_t(body.size() + width), width);
        row.insert(row.end(), body.begin(), body.end());
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const size_t last = (i + 1 < frames.size() ? (*start)[i + 1] : row.size()) - 1;
        row[last] = i + 1 < frames.size() && (*start)[i + 1] / room == last / room;
    }
    size_t packets = (row.size() + room - 1) / room;
    packets = (packets + multiple - 1) / multiple * multiple;
    std::string codec;
    for (size_t j = 0; j < packets; ++j) {
        size_t previous = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const size_t end = (*start)[i] + frames[i].size() + width;
            if ((*start)[i] < j * room && j * room < end)
                previous = std::min(end - j * room, room);
        }
        std::vector<bool> bits;
        appendBits(bits, uint32_t((firstSequence + j) & 15), 4);
        appendBits(bits, 2, 2);  // decoding can begin here; not spliced
        appendBits(bits, uint32_t(previous), width);
        for (size_t k = j * room; k < (j + 1) * room; ++k)
            bits.push_back(k < row.size() && row[k]);
        std::string bytes(blockAlign, '\0');
        for (size_t k = 0; k < bits.size(); ++k)
            if (bits[k])
                bytes[k / 8] = char(uint8_t(bytes[k / 8]) | 0x80 >> (k % 8));
        codec += bytes;
    }
    return codec;
}

const std::string kData = std::string(TRIMVALE_TEST_DATA);
const std::string kPro = kData + "/wma-pro-silence.wma";
const std::string kLossless = kData + "/wma-lossless-silence.wma";
constexpr double kFrame = 2048.0 / 44100;  // seconds of one codec frame of both fixtures

// The WMA Pro fixture's frames laid out anew in codec packets of `blockAlign` bytes, `perObject`
// of them to a media object, so that frames run over packet and object borders. The fixture has
// two packets of 8948 bytes, each one media object of one 8917-byte codec packet that begins 27
// bytes in; its headers are kept, with the block align, the file size and the packet count set
// anew. Without `lengthPrefix` the format's decode flags say frames carry no length. Empty on
// failure.
std::string smallPacketPro(const std::string& out, unsigned blockAlign, unsigned perObject, bool lengthPrefix = true) {
    const std::string src = readFile(kPro);
    const size_t headerSize = size_t(le(src, 16, 8)), packetSize = 8948, sourceAlign = 8917, widthIn = 17;
    if (src.size() < headerSize + 50 + 2 * packetSize)
        return {};
    // The frames: what follows each frame's length field.
    std::vector<std::vector<bool>> frames;
    for (size_t i = 0; i < 2; ++i) {
        const std::string p = src.substr(headerSize + 50 + i * packetSize + 27, sourceAlign);
        size_t pos = 6 + widthIn;
        for (;;) {
            const size_t length = bitsAt(p, pos, widthIn);
            if (length == 0 || pos + length > p.size() * 8)
                break;
            std::vector<bool> body;
            for (size_t k = widthIn; k < length; ++k)
                body.push_back(bitsAt(p, pos + k, 1));
            frames.push_back(body);
            pos += length;
            if (!bitsAt(p, pos - 1, 1))
                break;
        }
    }
    std::vector<size_t> start;
    const size_t room = blockAlign * 8 - 6 - (log2Of(blockAlign) + 4);
    const std::string codec = layDense(frames, blockAlign, 0, perObject, &start);
    const size_t packets = codec.size() / blockAlign;

    // One media object to a packet: no error correction, a 2-byte padding length, one payload.
    const size_t objectSize = blockAlign * perObject, objects = packets / perObject, head = 25, preroll = 1579;
    std::string data;
    for (size_t o = 0; o < objects; ++o) {
        size_t firstFrame = frames.size();
        for (size_t i = frames.size(); i-- > 0;)
            if (start[i] >= o * perObject * room)
                firstFrame = i;
        const uint32_t time = uint32_t(double(firstFrame) * kFrame * 1000 + 0.5);
        std::string p = "\x10\x5d";
        p += std::string(2, '\0');
        putLe(p, 2, 2, packetSize - head - objectSize);
        p += le32(time) + std::string(2, '\0');
        p += '\x81';  // stream 1, a key frame
        p += char(o);  // the object's number
        p += le32(0);  // its offset
        p += '\x08';  // replicated data: its size and presentation time
        p += le32(uint32_t(objectSize)) + le32(uint32_t(time + preroll));
        p += codec.substr(o * objectSize, objectSize);
        p.resize(packetSize, '\0');
        data += p;
    }
    std::string header = src.substr(0, headerSize);
    const std::string streamProperties("\x91\x07\xdc\xb7\xb7\xa9\xcf\x11\x8e\xe6\x00\xc0\x0c\x20\x53\x65", 16);
    const std::string fileProperties("\xa1\xdc\xab\x8c\x47\xa9\xcf\x11\x8e\xe4\x00\xc0\x0c\x20\x53\x65", 16);
    const size_t sp = header.find(streamProperties), fp = header.find(fileProperties);
    if (sp == std::string::npos || fp == std::string::npos)
        return {};
    putLe(header, sp + 78 + 12, 2, blockAlign);
    if (!lengthPrefix)
        putLe(header, sp + 78 + 18 + 14, 2, le(header, sp + 78 + 18 + 14, 2) & ~0x40u);
    std::string dataHead = src.substr(headerSize, 50);
    putLe(dataHead, 16, 8, 50 + data.size());
    putLe(dataHead, 40, 8, objects);
    putLe(header, fp + 40, 8, header.size() + dataHead.size() + data.size());
    putLe(header, fp + 56, 8, objects);
    std::ofstream(out, std::ios::binary) << header << dataHead << data;
    return out;
}

// The frames of codec packets from packet `from` on, found the way a decoder finds them, as
// their bits after the length field with the last bit left out. Checks on the way that the
// stretch begins with a frame, that each packet's count of bits finishing a frame is that
// frame's rest, and that a frame's last bit is set exactly when the next frame follows it. With
// `lossless`, a frame that ends with a packet it did not begin in is followed by one claimed bit.
std::vector<std::vector<bool>> framesFrom(const std::string& codec, unsigned blockAlign, size_t from, bool lossless) {
    const unsigned width = log2Of(blockAlign) + 4;
    const size_t room = blockAlign * 8 - 6 - width, packets = codec.size() / blockAlign;
    auto previous = [&](size_t j) { return bitsAt(codec, j * blockAlign * 8 + 6, width); };
    std::vector<bool> row;
    for (size_t j = from; j < packets; ++j)
        for (size_t k = 0; k < room; ++k)
            row.push_back(bitsAt(codec, j * blockAlign * 8 + 6 + width + k, 1));
    EXPECT_EQ(previous(from), 0u) << "the stretch begins with a frame";
    std::vector<std::vector<bool>> frames;
    for (size_t pos = 0; pos + width <= row.size();) {
        size_t length = 0;
        for (size_t k = 0; k < width; ++k)
            length = length << 1 | row[pos + k];
        if (length == 0) {
            pos = (pos / room + 1) * room;  // nothing more in this packet
            continue;
        }
        const size_t end = pos + length;
        if (length <= width || end > row.size()) {
            ADD_FAILURE() << "frame " << frames.size() << " of " << length << " bits";
            break;
        }
        for (size_t b = (pos / room + 1) * room; b < end; b += room)
            EXPECT_EQ(previous(from + b / room), std::min(end - b, room)) << "the end of frame " << frames.size();
        frames.emplace_back(row.begin() + long(pos + width), row.begin() + long(end - 1));
        const bool claimed = lossless && end % room == 0 && pos / room != (end - 1) / room;
        const size_t next = row[end - 1] ? end : ((end - 1) / room + 1) * room;
        if (!row[end - 1] && next < row.size()) {
            EXPECT_EQ(previous(from + next / room), claimed ? 1u : 0u) << "after frame " << frames.size();
        }
        pos = next + (claimed ? 1 : 0);
    }
    return frames;
}

// Stretches of two streams put one after another, both beginning inside a frame, whose frames run
// over two, three and more packets: the first stays as it is; the second, from the joint on,
// holds the frames that begin in it, numbered on from the first. A second stretch whose counts
// do not match its frames stays as it is.
TEST(WmaPackets, FramesOverSeveralPacketsRunOnAcrossAJoint) {
    auto someFrames = [](unsigned seed, size_t count, size_t longest) {
        std::vector<std::vector<bool>> frames;
        for (size_t i = 0; i < count; ++i) {
            std::vector<bool> body;
            for (size_t k = 0; k < 10 + (i * 37 + seed) % (longest - 10); ++k)
                body.push_back((k * 7 + i * 3 + seed) % 5 < 2);
            frames.push_back(body);
        }
        return frames;
    };
    struct Case {
        bool lossless;
        unsigned blockAlign;
        size_t longest;  // bits after a frame's length field
    } cases[] = {
        {true, 4, 55},   // 20 bits of room: frames over up to four packets
        {false, 8, 40},  // 51 bits of room: frames over up to two (a WMA Pro decoder reads no more)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lossless ? "WMA Lossless" : "WMA Pro") + ", packets of " + std::to_string(c.blockAlign));
        const unsigned width = log2Of(c.blockAlign) + 4;
        const size_t room = c.blockAlign * 8 - 6 - width, fromA = 5, fromB = 7;
        const std::vector<std::vector<bool>> a = someFrames(1, 40, c.longest), b = someFrames(2, 40, c.longest);
        std::vector<size_t> startA, startB;
        const std::string codecA = layDense(a, c.blockAlign, 3, 1, &startA);
        const std::string codecB = layDense(b, c.blockAlign, 9, 1, &startB);
        ASSERT_NE(bitsAt(codecB, fromB * c.blockAlign * 8 + 6, width), 0u) << "B's stretch begins inside a frame";
        std::string packets = codecA.substr(fromA * c.blockAlign) + codecB.substr(fromB * c.blockAlign);
        const size_t joint = codecA.size() / c.blockAlign - fromA;
        std::vector<bool> joints(packets.size() / c.blockAlign, false);
        joints[joint] = true;
        const wma::Format format{c.blockAlign, width, true, c.lossless};
        EXPECT_EQ(wma::mendJoints(format, packets, joints), std::vector<std::string>());
        EXPECT_EQ(packets.substr(0, joint * c.blockAlign), codecA.substr(fromA * c.blockAlign));
        for (size_t j = 1; j < joints.size(); ++j)
            EXPECT_EQ(bitsAt(packets, j * c.blockAlign * 8, 4), (bitsAt(packets, (j - 1) * c.blockAlign * 8, 4) + 1) & 15)
                << "packet " << j;
        std::vector<std::vector<bool>> expected;
        for (size_t i = 0; i < b.size(); ++i) {
            // A WMA Lossless decoder drops a frame that ends with a packet it did not begin in
            // when the next packet claims no bits for it, as in B.
            const size_t end = startB[i] + b[i].size() + width;
            const bool dropped = c.lossless && end % room == 0 && startB[i] / room != (end - 1) / room;
            if (startB[i] >= fromB * room && !dropped)
                expected.emplace_back(b[i].begin(), b[i].end() - 1);
        }
        EXPECT_EQ(framesFrom(packets, c.blockAlign, joint, c.lossless), expected);

        // A count of bits finishing a frame that is not that frame's rest: the stretch stays.
        std::string broken = codecA.substr(fromA * c.blockAlign) + codecB.substr(fromB * c.blockAlign);
        size_t wrong = joint + 1;
        while (wrong < joints.size() && (bitsAt(broken, wrong * c.blockAlign * 8 + 6, width) == 0 ||
                                         bitsAt(broken, wrong * c.blockAlign * 8 + 6, width) + 1 >= room))
            ++wrong;
        ASSERT_LT(wrong, joints.size());
        const uint32_t count = bitsAt(broken, wrong * c.blockAlign * 8 + 6, width) + 1;
        for (unsigned k = 0; k < width; ++k) {
            const size_t bit = wrong * c.blockAlign * 8 + 6 + k;
            const uint8_t mask = uint8_t(0x80 >> (bit % 8));
            broken[bit / 8] = char(count >> (width - 1 - k) & 1 ? uint8_t(broken[bit / 8]) | mask
                                                                 : uint8_t(broken[bit / 8]) & ~mask);
        }
        const std::string before = broken;
        const std::vector<std::string> notes = wma::mendJoints(format, broken, joints);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("left as they are"), std::string::npos) << notes[0];
        EXPECT_EQ(broken, before);
    }
}

std::string timeText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%05.2f", int(seconds) / 60, seconds - 60 * (int(seconds) / 60));
    return text;
}

class WmaJoints : public ::testing::Test {
protected:
    TempDir work;

    void SetUp() override {
        std::ofstream(work.file("attributes.lst"), std::ios::binary)
            << "Title=\r\nCopyright= \r\nAuthor=\r\nDescription=\r\nRating=\r\n";
    }
    ProcessResult run(std::vector<std::string> args) {
        args.insert(args.end(), {"-y", "-a", "attributes.lst"});
        return runProcess(ASFCUT_ROLE_PATH, args, {work.path(), ""});
    }
    // Cuts each stretch of `source` to a part of its own and joins the parts in the order given,
    // as a trim of several stretches does. The parts' names; empty when a step failed.
    std::vector<std::string> cutAndJoin(const std::string& source, const std::vector<std::pair<double, double>>& stretches,
                                        const std::string& joined, ProcessResult* joinRun = nullptr) {
        std::vector<std::string> parts, args;
        for (size_t i = 0; i < stretches.size(); ++i) {
            parts.push_back(work.file("part" + std::to_string(i) + ".wma"));
            ProcessResult r = run({"-i", source, "-o", parts.back(), "-start", timeText(stretches[i].first), "-stop",
                                   timeText(stretches[i].second)});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            if (r.exitCode != 0)
                return {};
            args.insert(args.end(), {"-i", parts.back()});
        }
        args.insert(args.end(), {"-o", joined});
        ProcessResult r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        if (joinRun)
            *joinRun = r;
        return r.exitCode == 0 ? parts : std::vector<std::string>();
    }
};

// Stretches joined out of order and parts joined in order decode without a complaint and hold
// their parts' sound, give or take one codec frame at each joint.
TEST_F(WmaJoints, JoinedStretchesDecodeToTheirEndAndKeepTheirLength) {
    const std::string small = smallPacketPro(work.file("small.wma"), 16, 4);
    ASSERT_FALSE(small.empty());
    ASSERT_EQ(decoderComplaints(small), "") << "the stream of small packets decodes as it is";
    struct Case {
        std::string source;
        std::vector<std::pair<double, double>> stretches;
    } cases[] = {
        {kPro, {{1.0, 1.5}, {0.2, 0.8}}},
        {kPro, {{1.2, 3.68}, {0.0, 1.2}}},
        {kLossless, {{1.0, 1.5}, {0.2, 0.8}}},
        // A WMA Lossless cut begins at the first packet, the one decoding can begin at.
        {kLossless, {{0.0, 1.2}, {1.2, 3.68}}},
        {small, {{2.0, 3.0}, {0.7, 1.5}, {0.0, 0.7}}},
        {small, {{0.0, 1.8}, {1.8, 4.0}}},
        {small, {{1.4, 2.5}, {1.4, 2.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + ", " + std::to_string(c.stretches.size()) + " stretches from " +
                     std::to_string(c.stretches.front().first));
        const std::string joined = work.file("joined.wma");
        const std::vector<std::string> parts = cutAndJoin(c.source, c.stretches, joined);
        ASSERT_FALSE(parts.empty());
        double sum = 0;
        for (const std::string& part : parts) {
            EXPECT_EQ(decoderComplaints(part), "") << part;
            sum += monoSeconds(decodeMono44k(part));
        }
        EXPECT_EQ(decoderComplaints(joined), "");
        const double joints = double(parts.size() - 1);
        EXPECT_NEAR(monoSeconds(decodeMono44k(joined)), sum, joints * kFrame + 0.001);
    }
}

// A stream whose frames cannot be found (no length in front of them) and whose stretch begins
// inside a frame keeps its packets as they are, and the tool says so.
TEST_F(WmaJoints, StretchesThatCannotBeReadStayAsTheyAre) {
    const std::string source = smallPacketPro(work.file("nolength.wma"), 16, 4, false);
    ASSERT_FALSE(source.empty());
    ProcessResult r;
    const std::vector<std::string> parts = cutAndJoin(source, {{2.0, 3.0}, {0.7, 1.5}}, work.file("joined.wma"), &r);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NE(r.err.find("left as they are"), std::string::npos) << r.err;
    // The second part's first codec packet (it begins inside a frame) is in the result unchanged.
    const std::string second = readFile(parts[1]), joined = readFile(work.file("joined.wma"));
    const size_t firstData = size_t(le(second, 16, 8)) + 50 + 25;
    ASSERT_GT(second.size(), firstData + 16);
    ASSERT_NE(bitsAt(second, firstData * 8 + 6, 8), 0u) << "the stretch begins inside a frame";
    EXPECT_NE(joined.find(second.substr(firstData, 64)), std::string::npos);
}

} // namespace
