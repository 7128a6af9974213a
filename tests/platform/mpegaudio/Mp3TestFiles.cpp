// MPEG audio fixtures made with ffmpeg, and the strict frame walk.
#include "Mp3TestFiles.h"

#include "TestMedia.h"
#include "media_probe.h"
#include "run_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace mp3files {

namespace {

// Runs ffmpeg quietly, without reading stdin and overwriting any existing output, with `out` as
// the last argument. A non-zero exit is a test failure reported with ffmpeg's error text, and the
// false return keeps the fixture out of the cache in file().
bool ffmpeg(std::vector<std::string> args, const std::string& out)
{
    std::vector<std::string> all = {"-v", "error", "-nostdin", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(out);
    const auto r = testsupport::runProcess("/usr/bin/ffmpeg", all);
    EXPECT_EQ(r.exitCode, 0) << out << ": " << r.err;
    return r.exitCode == 0;
}

// Input options for a lavfi sine tone of the given frequency, sample rate, channel count and
// duration. The duration is text, so values such as "2.5" pass unchanged.
std::vector<std::string> sine(int frequency, int rate, const std::string& seconds, int channels)
{
    return {"-f", "lavfi", "-i",
            "sine=frequency=" + std::to_string(frequency) + ":sample_rate=" + std::to_string(rate)
                + ":duration=" + seconds,
            "-ac", std::to_string(channels)};
}

// Joins option lists, so each fixture reads as source + codec + tag options.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// kVbr is LAME at VBR quality 4 with the Xing header written. kNoTags turns off both ID3v2 and
// ID3v1.
const std::vector<std::string> kVbr = {"-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "1"};
const std::vector<std::string> kNoTags = {"-id3v2_version", "0", "-write_id3v1", "0"};

std::vector<std::string> tags(const std::string& title)
{
    return {"-id3v2_version", "3", "-write_id3v1", "1", "-metadata", "title=" + title};
}

// Constant bit rate LAME. `header` chooses whether a length header frame is written.
std::vector<std::string> cbr(const std::string& rate, bool header)
{
    return {"-c:a", "libmp3lame", "-b:a", rate, "-write_xing", header ? "1" : "0"};
}

// Each name stands for one fixed recipe, and an unknown name fails the test.
bool make(const std::string& name, const std::string& out)
{
    if (name == "vbr3")
        return ffmpeg(sine(440, 44100, "3", 2) + kVbr + tags("vbr3-title"), out);
    if (name == "vbr2")
        return ffmpeg(sine(660, 44100, "2", 2) + kVbr + tags("vbr2-title"), out);
    if (name == "cbr128")
        return ffmpeg(sine(550, 44100, "2.5", 2) + cbr("128k", true) + tags("cbr128-title"), out);
    if (name == "cbr128long")
        return ffmpeg(sine(330, 44100, "25", 2) + cbr("128k", false) + kNoTags, out);
    if (name == "cbr192")
        return ffmpeg(sine(770, 44100, "2", 2) + cbr("192k", true) + kNoTags, out);
    if (name == "mono44")
        return ffmpeg(sine(440, 44100, "1", 1) + kVbr + kNoTags, out);
    if (name == "mono22a")
        return ffmpeg(sine(440, 22050, "3", 1) + kVbr + kNoTags, out);
    if (name == "mono22b")
        return ffmpeg(sine(660, 22050, "2", 1) + kVbr + kNoTags, out);
    if (name == "mono8a")
        return ffmpeg(sine(440, 8000, "2", 1) + cbr("16k", true) + kNoTags, out);
    if (name == "mono8b")
        return ffmpeg(sine(660, 8000, "1.5", 1) + cbr("16k", true) + kNoTags, out);
    if (name == "mp2")
        return ffmpeg(sine(880, 48000, "1.5", 2) + std::vector<std::string>{"-c:a", "mp2", "-b:a", "192k"}, out);
    if (name == "mp2tagged") {
        // ffmpeg writes no tags around MP2, so the tags are put around it here.
        const std::string bare = scratch("mp2tagged-bare.mp2");
        if (!ffmpeg(sine(440, 48000, "2", 2) + std::vector<std::string>{"-c:a", "mp2", "-b:a", "192k"}, bare))
            return false;
        // The ID3v2 tag of vbr3 is copied in front of the bare MP2 stream, and a 128-byte record
        // starting "TAG" and the title goes behind it.
        const std::string tagged = readAll(file("vbr3"));
        std::string record(128, '\0');
        record.replace(0, 13, "TAGmp2-title");
        std::ofstream(out, std::ios::binary) << tagged.substr(0, walk(tagged).tagBytes) << readAll(bare) << record;
        return true;
    }
    ADD_FAILURE() << "no fixture " << name;
    return false;
}

}  // namespace

// Makes each fixture once per process and caches its path. A failed make is not cached and returns
// an empty path, so a later call tries again. Names starting with "mp2" get the .mp2 extension,
// all others .mp3.
std::string file(const std::string& name)
{
    static std::map<std::string, std::string> made;
    if (auto it = made.find(name); it != made.end())
        return it->second;
    const std::string path = testmedia::folder() + "/" + name + (name.rfind("mp2", 0) == 0 ? ".mp2" : ".mp3");
    if (!make(name, path))
        return {};
    return made[name] = path;
}

// Only builds a path in the test media folder for a file a test writes itself; nothing is created.
std::string scratch(const std::string& name)
{
    return testmedia::folder() + "/" + name;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Skips ID3v2 tags that follow one another, as long as each fits in the data. From there it takes
// frames back to back and stops at the first four bytes that are not a valid header, or at a frame
// that would run past the end. `end` is where it stopped, so end equal to the size means frames up
// to the last byte.
Walk walk(const std::string& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    Walk w;
    while (uint64_t tag = mpegaudio::id3v2TagBytes(b + w.tagBytes, bytes.size() - w.tagBytes)) {
        if (w.tagBytes + tag > bytes.size())
            break;
        w.tagBytes += tag;
    }
    uint64_t pos = w.tagBytes;
    while (pos + 4 <= bytes.size()) {
        const auto h = mpegaudio::parseFrameHeader(b + pos);
        if (!h || pos + h->frameBytes > bytes.size())
            break;
        w.frames.push_back({pos, *h});
        pos += h->frameBytes;
    }
    w.end = pos;
    return w;
}

// Frames that hold a length header are left out of the count.
int audioFrames(const std::string& bytes, const Walk& walk)
{
    int count = 0;
    for (const Frame& f : walk.frames)
        if (!mpegaudio::readLengthHeader(reinterpret_cast<const unsigned char*>(bytes.data()) + f.offset,
                                         f.header.frameBytes, f.header))
            ++count;
    return count;
}

double encoderDelayAndPadding(const std::string& path)
{
    const std::string bytes = readAll(path);
    const Walk w = walk(bytes);
    if (w.frames.empty())
        return 0;
    const Frame& first = w.frames.front();
    const auto* frame = reinterpret_cast<const unsigned char*>(bytes.data()) + first.offset;
    const auto header = mpegaudio::readLengthHeader(frame, first.header.frameBytes, first.header);
    if (!header || header->kind == mpegaudio::LengthHeader::Kind::Vbri)
        return 0;
    // After the Xing fields the flags name (frames, bytes, TOC, quality) comes the LAME extension:
    // a 9-byte encoder name, and 21 bytes in, 12 bits of delay and 12 of padding.
    size_t at = 4 + (first.header.crc ? 2 : 0) + mpegaudio::sideInfoBytes(first.header);
    const uint32_t flags = uint32_t(frame[at + 4]) << 24 | uint32_t(frame[at + 5]) << 16 | uint32_t(frame[at + 6]) << 8 | frame[at + 7];
    at += 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    if (at + 24 > size_t(first.header.frameBytes))
        return 0;
    const std::string name(reinterpret_cast<const char*>(frame + at), 4);
    if (name != "LAME" && name != "Lavc" && name != "Lavf")
        return 0;
    const unsigned char* d = frame + at + 21;
    // Delay is the first 12 bits of the three bytes and padding the last 12: bytes 0x24, 0x01,
    // 0x2C give 0x240 = 576 and 0x12C = 300.
    const int delay = d[0] << 4 | d[1] >> 4;
    const int padding = (d[1] & 0x0F) << 8 | d[2];
    // Converts samples to seconds at the stream's sample rate: 876 samples at 44100 Hz are about
    // 0.0199 s.
    return double(delay + padding) / first.header.sampleRate;
}

// Decodes to mono 44.1 kHz PCM through the test support. -1 marks a file that decodes to nothing,
// which no real length can match.
double decodedSeconds(const std::string& path)
{
    const std::string pcm = testsupport::decodeMono44k(path);
    return pcm.empty() ? -1 : testsupport::monoSeconds(pcm);
}

}  // namespace mp3files
