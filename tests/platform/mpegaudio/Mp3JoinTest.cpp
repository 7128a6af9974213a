// The clean join of MPEG audio files, checked on ffmpeg-made files with ffmpeg and ffprobe as
// the outside readers: one stream, one header frame, no tags in it but the first file's ID3v2,
// the true length, and nothing left behind by a stop or a failure.
#include "Mp3Join.h"
#include "Mp3Stream.h"
#include "Mp3TestFiles.h"

#include "media_probe.h"
#include "run_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/resource.h>

using mpegaudio::LengthHeader;
namespace fs = std::filesystem;

namespace {

const unsigned char* u(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// A fixture by name, or a damaged input made from fixtures.
std::string input(const std::string& name)
{
    if (name == "oldjoin") {
        // What a byte-for-byte join made: the second file's tags and header inside the stream.
        const std::string path = mp3files::scratch("oldjoin.mp3");
        std::ofstream(path, std::ios::binary) << mp3files::readAll(mp3files::file("vbr3"))
                                              << mp3files::readAll(mp3files::file("vbr2"));
        return path;
    }
    if (name == "cutshort") {
        // vbr2 without its ID3v1 record and the last 100 bytes of its last frame.
        const std::string whole = mp3files::readAll(mp3files::file("vbr2"));
        const std::string path = mp3files::scratch("cutshort.mp3");
        std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() - 128 - 100);
        return path;
    }
    if (name == "bigtag") {
        // vbr2 behind an ID3v2 tag of 600 000 bytes (mostly padding) instead of its own.
        const std::string whole = mp3files::readAll(mp3files::file("vbr2"));
        const int size = 600000 - 10;
        const std::string head = {'I', 'D', '3', 3, 0, 0, char(size >> 21 & 0x7F), char(size >> 14 & 0x7F),
                                  char(size >> 7 & 0x7F), char(size & 0x7F)};
        const std::string path = mp3files::scratch("bigtag.mp3");
        std::ofstream(path, std::ios::binary) << head << "TIT2" << std::string(size - 4, '\0')
                                              << whole.substr(mp3files::walk(whole).tagBytes);
        return path;
    }
    return mp3files::file(name);
}

size_t count(const std::string& data, const std::string& what, size_t from = 0)
{
    size_t n = 0;
    for (size_t at = data.find(what, from); at != std::string::npos; at = data.find(what, at + 1))
        ++n;
    return n;
}

struct Case {
    const char* name;
    std::vector<std::string> inputs;
    std::optional<LengthHeader::Kind> header;
    std::vector<std::string> sources = {};   // the clean files the inputs hold; empty: the inputs
    int lost = 0;                            // frames of the sources that cannot be copied
};

void expectCleanJoin(const Case& c, const std::string& out)
{
    const std::string data = mp3files::readAll(out);
    const mp3files::Walk w = mp3files::walk(data);
    ASSERT_GT(w.frames.size(), 2u);

    // The first input's ID3v2 tag, byte for byte; then frames up to the last byte.
    const std::string first = mp3files::readAll(input(c.inputs.front()));
    const uint64_t firstTag = mp3files::walk(first).tagBytes;
    EXPECT_EQ(w.tagBytes, firstTag);
    EXPECT_EQ(data.substr(0, w.tagBytes), first.substr(0, firstTag));
    EXPECT_EQ(w.end, data.size()) << "frames only, up to the end";

    // All the sources' audio frames, and no header frame but the first.
    int frames = -c.lost;
    for (const std::string& s : c.sources.empty() ? c.inputs : c.sources) {
        const std::string bytes = mp3files::readAll(input(s));
        frames += mp3files::audioFrames(bytes, mp3files::walk(bytes));
    }
    EXPECT_EQ(mp3files::audioFrames(data, w), frames);
    EXPECT_EQ(w.frames.size(), size_t(frames) + (c.header ? 1 : 0));

    const mp3files::Frame& head = w.frames.front();
    const auto found = mpegaudio::readLengthHeader(u(data) + head.offset, head.header.frameBytes, head.header);
    ASSERT_EQ(found.has_value(), c.header.has_value());
    if (found) {
        EXPECT_EQ(found->kind, *c.header);
        EXPECT_EQ(found->frames, uint32_t(frames));
        const uint64_t bytes = data.size() - head.offset;
        EXPECT_EQ(found->bytes, uint32_t(bytes));
        if (found->kind == LengthHeader::Kind::Info) {
            EXPECT_EQ(head.header.bitRate, w.frames[1].header.bitRate) << "CBR readers estimate from the first frame";
        }
        // Entry i: the byte (from the header frame, in 256ths) where i % of the frames are played.
        ASSERT_TRUE(found->toc.has_value());
        EXPECT_EQ((*found->toc)[0], 0);
        for (int i = 1; i < 100; ++i) {
            const double x = double(frames) * i / 100;
            const mp3files::Frame& f = w.frames[1 + size_t(x)];
            const double at = double(f.offset - head.offset) + (x - std::floor(x)) * f.header.frameBytes;
            EXPECT_NEAR((*found->toc)[i], at * 256 / double(bytes), 1.01) << "entry " << i;
        }
    }

    // No trace of the tags and encoder headers in the stream.
    EXPECT_EQ(count(data, "Xing") + count(data, "Info"), c.header ? 1u : 0u);
    // (LAME's name in the ancillary bits of audio frames is audio data; "Lavc" is the encoder
    // name in ffmpeg's LAME extension of a header frame.)
    for (const char* trace : {"ID3\x02", "ID3\x03", "ID3\x04", "-title", "APETAGEX", "Lavc"})
        EXPECT_EQ(count(data, trace, w.tagBytes), 0u) << trace;

    // ffmpeg reads it to the end without a word, and its length as ffprobe tells it from the
    // header is the length decoded: of the joined file, and of the inputs together. These differ
    // by the inputs' encoder delay and padding, which a gapless reader trims from a single file
    // and which stays inside a joined stream: a few hundredths of a second per input at
    // 44.1 kHz, more at low sample rates.
    const auto decode = testsupport::runProcess("/usr/bin/ffmpeg", {"-v", "error", "-nostdin", "-i", out, "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_EQ(decode.err, "");
    const double probed = testsupport::probeDuration(out);
    EXPECT_NEAR(probed, mp3files::decodedSeconds(out), 0.03);
    double sum = 0;
    double kept = -c.lost * double(w.frames[1].header.samples) / w.frames[1].header.sampleRate;
    for (const std::string& s : c.sources.empty() ? c.inputs : c.sources) {
        sum += mp3files::decodedSeconds(input(s));
        kept += mp3files::encoderDelayAndPadding(input(s));
    }
    EXPECT_NEAR(probed, sum + kept, 0.03);
    if (w.frames[1].header.sampleRate >= 44100) {
        EXPECT_NEAR(probed, sum, 0.1);
    }
    std::printf("[ %s ] ffprobe %.3f s; inputs decoded %.3f s, with their delay and padding %.3f s\n", c.name,
                probed, sum, sum + kept);
}

TEST(Mp3Join, OneCleanStreamWithItsTrueLength)
{
    using K = LengthHeader::Kind;
    const Case cases[] = {
        {"VBR with tags on both", {"vbr3", "vbr2"}, K::Xing},
        {"CBR of one rate, longer than the read window", {"cbr128", "cbr128long"}, K::Info},
        {"CBR of two rates", {"cbr128", "cbr192"}, K::Xing},
        {"VBR and CBR, three inputs", {"vbr3", "cbr128long", "vbr2"}, K::Xing},
        {"MPEG-2 mono", {"mono22a", "mono22b"}, K::Xing},
        {"MPEG-2.5 mono", {"mono8a", "mono8b"}, K::Info},
        {"MP2: tags left out, no header", {"mp2tagged", "mp2"}, std::nullopt},
        {"one input", {"vbr2"}, K::Xing},
        {"an earlier byte-for-byte join", {"oldjoin"}, K::Xing, {"vbr3", "vbr2"}},
        {"a last frame cut short", {"cutshort", "vbr3"}, K::Xing, {"vbr2", "vbr3"}, 1},
        {"ID3v2 tags larger than the read window", {"bigtag", "bigtag"}, K::Xing, {"vbr2", "vbr2"}},
    };
    const std::string out = mp3files::scratch("joined.mp3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever was there before is replaced.
        std::ofstream(out, std::ios::binary) << std::string(3 << 20, 'x');
        std::vector<std::string> paths;
        for (const std::string& name : c.inputs)
            paths.push_back(input(name));
        std::string error = "old";
        ASSERT_TRUE(mpegaudio::joinMpegAudio(paths, out, {}, &error)) << error;
        EXPECT_EQ(error, "");
        expectCleanJoin(c, out);
    }
}

TEST(Mp3Join, AStopAnywhereLeavesNothing)
{
    const std::vector<std::string> paths = {mp3files::file("cbr128long"), mp3files::file("vbr3"), mp3files::file("vbr2")};
    const std::string out = mp3files::scratch("stopped.mp3");
    int asked = 0;
    ASSERT_TRUE(mpegaudio::joinMpegAudio(paths, out, [&asked] { return ++asked > 0; }, nullptr));
    ASSERT_GE(asked, 5) << "asked while reading and after each input";
    for (const int stopAt : {1, asked / 2, asked}) {
        SCOPED_TRACE(stopAt);
        int n = 0;
        std::string error;
        EXPECT_FALSE(mpegaudio::joinMpegAudio(paths, out, [&n, stopAt] { return ++n < stopAt; }, &error));
        EXPECT_EQ(error, "stopped");
        EXPECT_EQ(n, stopAt) << "not asked again";
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(Mp3Join, FailuresLeaveNothingAndSayWhy)
{
    const std::string vbr3 = mp3files::file("vbr3");
    const std::string vbr2 = mp3files::file("vbr2");
    const std::string text = mp3files::scratch("notes.mp3");
    std::ofstream(text) << std::string(5000, 'n');
    const std::string self = mp3files::scratch("self.mp3");
    fs::copy_file(vbr2, self, fs::copy_options::overwrite_existing);
    const std::string out = mp3files::scratch("failed.mp3");
    const struct {
        const char* name;
        std::vector<std::string> inputs;
        std::string output;
        std::string says;
    } cases[] = {
        {"a missing input", {vbr3, mp3files::scratch("gone.mp3")}, out, "gone.mp3"},
        {"an input without MPEG audio", {vbr3, text}, out, "no MPEG audio in " + text},
        {"an empty list", {}, out, "nothing to join"},
        {"the output is an input", {vbr3, self}, self, "is one of the inputs"},
        {"a folder that is not there", {vbr3}, mp3files::scratch("none/out.mp3"), "cannot create"},
        {"a full device", {vbr3, vbr2}, "/dev/full", "cannot write /dev/full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(mpegaudio::joinMpegAudio(c.inputs, c.output, {}, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(mp3files::readAll(self), mp3files::readAll(vbr2)) << "an input named as the output is untouched";
    EXPECT_TRUE(fs::exists("/dev/full")) << "a device is never removed";
}

// A disk that fills up midway: the writes fail (the file size limit of this process stands in
// for the full disk), and the part written is removed.
TEST(Mp3Join, AFullDiskLeavesNothing)
{
    const std::string out = mp3files::scratch("full.mp3");
    const std::vector<std::string> paths = {mp3files::file("cbr128long"), mp3files::file("vbr3")};
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 100 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool joined = mpegaudio::joinMpegAudio(paths, out, {}, &error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(joined);
    EXPECT_NE(error.find("cannot write " + out), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace

// Streams a player cannot take as one: refused before anything is written, with both files and
// what differs named.
TEST(Mp3Join, StreamsThatCannotBeOneAreRefused)
{
    const std::string out = mp3files::scratch("mixed.mp3");
    const struct {
        const char* name;
        std::vector<std::string> inputs;
        std::string says;
    } cases[] = {
        {"44.1 kHz stereo and 8 kHz MPEG-2.5 mono", {"vbr3", "mono8a"},
         "(MPEG-1 Layer III, 44100 Hz, stereo) and mono8a.mp3 (MPEG-2.5 Layer III, 8000 Hz, mono) cannot be joined "
         "into one stream: they differ in version, sample rate and channels"},
        {"22.05 kHz and 8 kHz, both mono", {"mono22a", "mono8b"}, "they differ in version and sample rate"},
        {"stereo and mono at 44.1 kHz", {"vbr2", "mono44"}, "they differ in channels"},
        {"a third file that differs", {"mono8a", "mono8b", "mono22b"}, "mono8a.mp3 (MPEG-2.5 Layer III, 8000 Hz, mono) and mono22b"},
        {"Layer III and Layer II", {"vbr3", "mp2"}, "they differ in layer and sample rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> paths;
        for (const std::string& n : c.inputs)
            paths.push_back(mp3files::file(n));
        ASSERT_TRUE(mpegaudio::findStreamMismatch(paths).has_value());
        std::string error;
        EXPECT_FALSE(mpegaudio::joinMpegAudio(paths, out, {}, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_FALSE(mpegaudio::findStreamMismatch({mp3files::file("vbr3"), mp3files::file("cbr192"), mp3files::file("vbr2")}))
        << "bit rates and Xing or Info headers may differ";
}
