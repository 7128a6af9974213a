// trimvale-asfcut on Windows Media files: cuts keep every codec's packets as they are (WMA Pro
// included, which ffmpeg cannot write), last what was marked, and carry the headers' counts and
// sizes; joins run on or are refused with the reason; the source's attributes stay.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "media_probe.h"
#include "run_process.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Opens in binary mode and truncates, so the exact bytes, including CRLF line ends, are written.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads `width` bytes at `at` as little-endian, for example bytes 0x34 0x12 with a width of 2 give
// 0x1234. Bytes beyond the end are skipped, so a short file yields a smaller value instead of
// reading out of range.
uint64_t le(const std::string& b, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width && at + i < b.size(); ++i)
        v |= uint64_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

// What the headers say and what the file holds.
struct Layout {
    // The fields stay 0 when the objects are not found, so a malformed output fails the equality
    // checks of `statedSize` against `size`.
    uint64_t statedSize = 0, size = 0;
    uint64_t statedPackets = 0, dataPackets = 0, packets = 0;  // file properties, data object, counted
};

// Finds the file properties object by its 16-byte GUID anywhere in the file. It takes the header
// size from offset 16 and expects the data object to begin exactly at that offset. The counted
// packets are the data object's size less its 50 header bytes, divided by the packet size read at
// `fp + 92`; for example, a data object of 9650 bytes with a packet size of 3200 holds 3 packets.
Layout layout(const std::string& path) {
    static const std::string fileProperties("\xa1\xdc\xab\x8c\x47\xa9\xcf\x11\x8e\xe4\x00\xc0\x0c\x20\x53\x65", 16);
    static const std::string data("\x36\x26\xb2\x75\x8e\x66\xcf\x11\xa6\xd9\x00\xaa\x00\x62\xce\x6c", 16);
    const std::string b = readFile(path);
    Layout l;
    l.size = b.size();
    size_t fp = b.find(fileProperties);
    size_t headerSize = size_t(le(b, 16, 8));
    // The `headerSize + 50` bound keeps every data object field read below inside the file; if
    // this check fails, the function returns only the real size.
    if (fp == std::string::npos || headerSize + 50 > b.size() || b.compare(headerSize, 16, data) != 0)
        return l;
    l.statedSize = le(b, fp + 40, 8);
    l.statedPackets = le(b, fp + 56, 8);
    const uint64_t packetSize = le(b, fp + 92, 4);
    l.dataPackets = le(b, headerSize + 40, 8);
    // A packet size of 0 gives a count of 0 instead of a division by zero.
    l.packets = packetSize ? (le(b, headerSize + 16, 8) - 50) / packetSize : 0;
    return l;
}

// Returns an empty string only when ffmpeg exits with 0 and prints nothing. Otherwise it returns
// the first line of stderr, prefixed by "status N: " when the exit code is not 0.
std::string decodeErrors(const std::string& path) {
    ProcessResult r = runProcess("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    return (r.exitCode == 0 ? std::string() : "status " + std::to_string(r.exitCode) + ": ") +
           r.err.substr(0, r.err.find('\n'));
}

// Presentation times of the first audio stream's packets, in file order.
std::vector<double> audioTimes(const std::string& path) {
    ProcessResult r = runProcess("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                                      "packet=pts_time", "-of", "csv=p=0", path});
    std::vector<double> times;
    std::istringstream lines(r.out);
    // Blank lines are skipped, and `std::stod` would throw on a line that is not a number.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            times.push_back(std::stod(line));
    return times;
}

// Key frame times of the first video stream.
std::vector<double> keyTimes(const std::string& path) {
    // Each line reads "time,flags", and a key frame's flags begin with K. `std::stod` stops at the
    // comma, so it takes only the time.
    ProcessResult r = runProcess("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                      "packet=pts_time,flags", "-of", "csv=p=0", path});
    std::vector<double> keys;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find(",K") != std::string::npos)
            keys.push_back(std::stod(line));
    return keys;
}

// With noprint_wrappers, each tag comes out as a line of the form "TAG:key=value".
std::string formatTags(const std::string& path) {
    return runProcess("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of",
                                           "default=noprint_wrappers=1", path}).out;
}

// Formats minutes and seconds as "mm:ss.ss"; for example 13.3 gives "00:13.30" and 75.5 gives
// "01:15.50".
std::string timeText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%05.2f", int(seconds) / 60, seconds - 60 * (int(seconds) / 60));
    return text;
}

const char* kNoAttributes = "Title=\r\nCopyright= \r\nAuthor=\r\nDescription=\r\nRating=\r\n";

class Asfcut : public ::testing::Test {
protected:
    // `media` holds the generated sources, and `work` is the role's working directory, where
    // relative names such as "~tmpS.lst" are resolved.
    TempDir media;
    TempDir work;

    // Each test starts with the empty attribute file under the name that `cut` passes with `-a`.
    void SetUp() override { writeFile(work.file("~tmpS.lst"), kNoAttributes); }

    ProcessResult run(const std::vector<std::string>& args) { return runProcess(ASFCUT_ROLE_PATH, args, {work.path(), ""}); }
    // The start and end pass through `timeText`, so they are rounded to hundredths of a second.
    ProcessResult cut(const std::string& source, const std::string& out, double start, double end) {
        return run({"-i", source, "-y", "-o", out, "-start", timeText(start), "-stop", timeText(end), "-a", "~tmpS.lst"});
    }
    // 20 s of WMA v2 (or with wmv2 pictures, a key frame every second) made by ffmpeg.
    std::string make(const std::string& name, const std::vector<std::string>& options, bool video = false) {
        std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=f=440:d=20:r=44100"};
        if (video)
            args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:d=20", "-c:v", "wmv2", "-g", "25"});
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(media.file(name));
        // Returns an empty path when ffmpeg fails, which is why each caller asserts that the
        // result is not empty.
        return ffmpeg(args) ? media.file(name) : std::string();
    }
};

// Every cut decodes cleanly, lasts what was marked (audio: within one media object at each end;
// video: from the key frame at or before the start), and its headers count what it holds.
TEST_F(Asfcut, CutsLastTheMarkedLengthAndDecodeCleanly) {
    const std::string wma = make("tone.wma", {"-c:a", "wmav2"});
    const std::string wmv = make("tone.wmv", {"-c:a", "wmav2"}, true);
    const std::string pro = std::string(TRIMVALE_TEST_DATA) + "/wma-pro-silence.wma";
    const std::string lossless = std::string(TRIMVALE_TEST_DATA) + "/wma-lossless-silence.wma";
    ASSERT_FALSE(wma.empty());
    ASSERT_FALSE(wmv.empty());
    // For video cases, `length` stays 0 because the expected length comes from the source's key
    // frames.
    struct Case {
        std::string source;
        double start, end;
        double length;   // what the result must last
        double grain;    // how far it may be off
    } cases[] = {
        {wma, 2.0, 4.0, 2.0, 0.15},
        {wma, 0.0, 1.0, 1.0, 0.15},
        {wma, 13.3, 20.0, 6.7, 0.15},
        // Video: from the key frame at or before the start (the length is worked out below).
        {wmv, 4.5, 13.2, 0, 0.045},
        {wmv, 0.0, 3.0, 0, 0.045},
        {wmv, 7.3, 9.5, 0, 0.045},
        // WMA Pro: two media objects of 1.95 s; each part keeps the objects that begin in it.
        {pro, 0.0, 1.5, 1.9, 0.1},
        {pro, 1.5, 3.68, 1.73, 0.1},
        // WMA Lossless decodes only from packets that say so: here the first one.
        {lossless, 0.0, 1.5, 1.95, 0.1},
        {lossless, 1.5, 3.68, 3.68, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " " + std::to_string(c.start) + "-" + std::to_string(c.end));
        // The output keeps the source's four-character extension, such as ".wma" or ".wmv", under
        // the same work name in every case.
        const std::string out = work.file("~tmpS001" + c.source.substr(c.source.size() - 4));
        ProcessResult r = cut(c.source, out, c.start, c.end);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(decodeErrors(out), "");
        const double decoded = monoSeconds(decodeMono44k(out));
        if (c.source == wmv) {
            // Picks the last key frame at or before the start, with 1e-6 allowing a key that lies
            // exactly on it. Key frames come once a second, so a start of 4.5 gives a key of 4.0,
            // and an end of 13.2 then gives 9.2 s, which is 230 pictures of 0.04 s.
            double key = 0;
            for (double k : keyTimes(wmv))
                if (k <= c.start + 1e-6)
                    key = k;
            EXPECT_NEAR(probeVideoFrames(out) * 0.04, c.end - key, c.grain);
            EXPECT_NEAR(decoded, c.end - key, 0.2);
        } else {
            EXPECT_NEAR(decoded, c.length, c.grain);
        }
        // The duration stated in the header must agree with what actually decodes.
        EXPECT_NEAR(probeDuration(out), decoded, 0.2) << "the header's length";
        const std::vector<double> times = audioTimes(out);
        ASSERT_FALSE(times.empty());
        // Times are expected to start again near 0 in the output.
        EXPECT_NEAR(times.front(), 0.0, 0.05);
        if (times.size() > 1) {
            EXPECT_GT(times[1], 0.02) << "presentation times are the source's, not counted up by a millisecond";
        }
        // The stated file size and both packet counts must match what the written file holds.
        const Layout l = layout(out);
        EXPECT_EQ(l.statedSize, l.size);
        EXPECT_EQ(l.statedPackets, l.packets);
        EXPECT_EQ(l.dataPackets, l.packets);
        if (c.source == wmv) {
            // The first picture is a key frame, with sound from its time on.
            ProcessResult first = runProcess("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v:0",
                                                                  "-read_intervals", "%+#1", "-show_entries",
                                                                  "packet=pts_time,flags", "-of", "csv=p=0", out});
            EXPECT_NE(first.out.find(",K"), std::string::npos) << first.out;
            const std::vector<double> keys = keyTimes(out);
            ASSERT_FALSE(keys.empty());
            // Audio must begin no later than the first key frame, so no picture is left without
            // sound.
            EXPECT_LE(times.front(), keys.front());
            EXPECT_LT(keys.front(), 0.05);
        }
        // Removing the output keeps a leftover file from one case from being read by the next
        // case, which uses the same name.
        fs::remove(out);
    }
}

// Splitting a file into parts that meet keeps every media object once.
TEST_F(Asfcut, SplitPartsAddUpToTheSource) {
    const std::string wma = make("tone.wma", {"-c:a", "wmav2"});
    ASSERT_FALSE(wma.empty());
    const std::string pro = std::string(TRIMVALE_TEST_DATA) + "/wma-pro-silence.wma";
    struct Case {
        std::string source;
        std::vector<double> marks;
    } cases[] = {
        {wma, {0.0, 6.1, 12.37, 20.0}},
        {pro, {0.0, 1.2, 3.68}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        double total = 0;
        // Neighbouring marks are shared, so each part starts where the one before it ended.
        for (size_t i = 0; i + 1 < c.marks.size(); ++i) {
            const std::string out = work.file("split_" + std::to_string(i) + ".wma");
            ProcessResult r = cut(c.source, out, c.marks[i], c.marks[i + 1]);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(decodeErrors(out), "");
            total += monoSeconds(decodeMono44k(out));
        }
        // A decoder that starts within the stream loses at most part of one frame.
        EXPECT_NEAR(total, monoSeconds(decodeMono44k(c.source)), 0.05 * double(c.marks.size() - 2) + 0.001);
        EXPECT_LE(total, monoSeconds(decodeMono44k(c.source)) + 0.001) << "no media object is written twice";
    }
}

// Parts of one file joined in any order play straight through; inputs of other streams are
// refused with both names and the difference, and nothing is left.
TEST_F(Asfcut, JoinsRunOnOrAreRefused) {
    const std::string wma = make("tone.wma", {"-c:a", "wmav2"});
    const std::string wmv = make("tone.wmv", {"-c:a", "wmav2"}, true);
    const std::string low = make("low.wma", {"-c:a", "wmav2", "-ar", "22050"});
    const std::string stereo = make("stereo.wma", {"-c:a", "wmav2", "-ac", "2"});
    const std::string v1 = make("v1.wma", {"-c:a", "wmav1"});
    const std::string pro = std::string(TRIMVALE_TEST_DATA) + "/wma-pro-silence.wma";
    for (const std::string& f : {wma, wmv, low, stereo, v1})
        ASSERT_FALSE(f.empty());

    // The later stretch (12 to 16) is cut first and joined first, so the join must renumber times
    // rather than keep the source's order.
    for (const std::string& source : {wma, wmv}) {
        SCOPED_TRACE(source);
        // The extension is the last three characters, "wma" or "wmv".
        const std::string ext = source.substr(source.size() - 3);
        ASSERT_EQ(cut(source, "~tmpS001." + ext, 12.0, 16.0).exitCode, 0);
        ASSERT_EQ(cut(source, "~tmpS002." + ext, 3.0, 6.5).exitCode, 0);
        // The target name holds non-ASCII characters, a space and quotes.
        const std::string target = work.file("結果 'x'." + ext);
        ProcessResult r = run({"-i", "~tmpS001." + ext, "-i", "~tmpS002." + ext, "-y", "-o", target, "-a", "~tmpS.lst"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(decodeErrors(target), "");
        const double d1 = monoSeconds(decodeMono44k(work.file("~tmpS001." + ext)));
        const double d2 = monoSeconds(decodeMono44k(work.file("~tmpS002." + ext)));
        EXPECT_NEAR(monoSeconds(decodeMono44k(target)), d1 + d2, 0.1);
        EXPECT_NEAR(probeDuration(target), d1 + d2, 0.2);
        const std::vector<double> times = audioTimes(target);
        ASSERT_GT(times.size(), 2u);
        // Every step must move forward by less than 0.2 s, which rules out both a jump back to the
        // second part's source time and a gap.
        for (size_t i = 1; i < times.size(); ++i)
            ASSERT_TRUE(times[i] > times[i - 1] && times[i] - times[i - 1] < 0.2)
                << "times run on at " << times[i - 1] << " then " << times[i];
        if (ext == "wmv") {
            // Every picture of both parts, one frame after another.
            EXPECT_EQ(probeVideoFrames(target), probeVideoFrames(work.file("~tmpS001.wmv")) +
                                                    probeVideoFrames(work.file("~tmpS002.wmv")));
            ProcessResult video = runProcess("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                  "packet=pts_time", "-of", "csv=p=0", target});
            std::istringstream lines(video.out);
            double previous = -1;
            for (std::string line; std::getline(lines, line);) {
                const double t = std::stod(line);
                if (previous >= 0) {
                    // At 25 pictures a second, each step must be 0.04 s give or take 0.0015 s,
                    // including across the join.
                    ASSERT_NEAR(t - previous, 0.04, 0.0015) << "pictures run on at " << previous;
                }
                previous = t;
            }
        }
        const Layout l = layout(target);
        EXPECT_EQ(l.statedSize, l.size);
        EXPECT_EQ(l.statedPackets, l.packets);
        fs::remove(target);
    }

    // Each refusal must name both inputs and state the quoted difference.
    struct Refusal {
        std::string first, second;
        std::string why;
    } refusals[] = {
        {wma, pro, "codec WMA v2 and WMA Pro"},
        {v1, wma, "codec WMA v1 and WMA v2"},
        {wma, low, "sample rate 44100 and 22050"},
        {wma, stereo, "channels 1 and 2"},
        {wmv, wma, "2 and 1 streams"},
    };
    // The listing is taken before the refusals, so a partly written "joined.wma" or a temporary
    // file left by any of them fails the check.
    const std::vector<std::string> before = folderListing(work.path());
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.why);
        ProcessResult r = run({"-i", c.first, "-i", c.second, "-y", "-o", "joined.wma", "-a", "~tmpS.lst"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.first), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.second), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_EQ(folderListing(work.path()), before);
    }
}

// The source's attributes stay where the attribute file sets nothing; what it sets replaces them.
TEST_F(Asfcut, ResultsKeepTheSourcesAttributes) {
    // The source carries a title, an author and an album; ffprobe reports the author as "artist".
    const std::string source = make("tagged.wma", {"-c:a", "wmav2", "-metadata", "title=Old title", "-metadata",
                                                   "author=Old author", "-metadata", "album=The album"});
    ASSERT_FALSE(source.empty());
    struct Case {
        std::string attributes;
        std::vector<std::string> present, absent;
    } cases[] = {
        {kNoAttributes, {"title=Old title", "artist=Old author", "album=The album"}, {}},
        {"Title=新 \"標題\"\r\nCopyright= (c) 2026\r\nAuthor=\r\nDescription=\r\nRating=PG\r\n",
         {"title=新 \"標題\"", "artist=Old author", "album=The album", "copyright=(c) 2026"},
         {"Old title"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Both attribute files get the same text: cuts and joins read "~tmpS.lst", and the
        // whole-file copy below reads "~tmpCvt.lst".
        writeFile(work.file("~tmpS.lst"), c.attributes);
        writeFile(work.file("~tmpCvt.lst"), c.attributes);
        ASSERT_EQ(cut(source, "~tmpS001.wma", 1.0, 5.0).exitCode, 0);
        ASSERT_EQ(cut(source, "~tmpS002.wma", 8.0, 9.0).exitCode, 0);
        ASSERT_EQ(run({"-i", "~tmpS001.wma", "-i", "~tmpS002.wma", "-y", "-o", "joined.wma", "-a", "~tmpS.lst"}).exitCode, 0);
        // Without `-start`, `-stop` or `-y`, the whole source is written again with the attributes
        // applied.
        ProcessResult r = run({"-i", source, "-o", "~tmpCvt.wma", "-a", "~tmpCvt.lst"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readFile(work.file("~tmpCvt.wma")).size(), layout(work.file("~tmpCvt.wma")).statedSize);
        EXPECT_EQ(decodeErrors(work.file("~tmpCvt.wma")), "");
        for (const char* out : {"~tmpS001.wma", "joined.wma", "~tmpCvt.wma"}) {
            SCOPED_TRACE(out);
            const std::string tags = formatTags(work.file(out));
            for (const std::string& line : c.present)
                EXPECT_NE(tags.find("TAG:" + line + "\n"), std::string::npos) << line << " in\n" << tags;
            for (const std::string& text : c.absent)
                EXPECT_EQ(tags.find(text), std::string::npos) << text << " in\n" << tags;
            // The rating, which ffprobe does not show, as UTF-16 in the header.
            if (c.attributes.find("Rating=PG") != std::string::npos) {
                // "PG" as UTF-16 little-endian followed by a two-byte terminating zero.
                EXPECT_NE(readFile(work.file(out)).find(std::string("P\0G\0\0\0", 6)), std::string::npos);
            }
        }
    }
}

} // namespace
