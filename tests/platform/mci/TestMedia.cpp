// Generation of the player test media with ffmpeg.
#include "TestMedia.h"

#include "MciSystem.h"

#include "run_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace testmedia {

namespace {

// A function-local static, so the folder is made on first use and shared by every generated file
// and by folder().
testsupport::TempDir& dir()
{
    static testsupport::TempDir d;
    return d;
}

// Runs ffmpeg quietly, overwriting existing output and never reading standard input. A nonzero
// exit fails the current test with ffmpeg's error text and also returns false, so callers can stop
// early.
bool ffmpeg(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"-v", "error", "-nostdin", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    const auto r = testsupport::runProcess("/usr/bin/ffmpeg", all);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0;
}

// Turns off the Xing header and both ID3 tags, so the file is nothing but MP3 frames and a reader
// can only estimate its length from frame bit rates.
const std::vector<std::string> kNoTags = {"-write_xing", "0", "-id3v2_version", "0",
                                          "-write_id3v1", "0"};

// A 330 Hz stereo tone of the given length at a constant bit rate, with no tags.
bool rawMp3(const std::string& out, const std::string& seconds, const std::string& bitrate)
{
    std::vector<std::string> a = {"-f", "lavfi", "-i",
                                  "sine=frequency=330:sample_rate=44100:duration=" + seconds,
                                  "-ac", "2", "-c:a", "libmp3lame", "-b:a", bitrate};
    a.insert(a.end(), kNoTags.begin(), kNoTags.end());
    a.push_back(out);
    return ffmpeg(a);
}

// Returns ffmpeg's success; path() also checks that the file exists.
bool make(Kind kind, const std::string& out)
{
    const std::string sine3 = "sine=frequency=440:sample_rate=44100:duration=3";
    switch (kind) {
    case Kind::Video25:
        return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4", "-f",
                       "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4", "-c:v",
                       "mpeg4", "-c:a", "aac", out});
    case Kind::Video23976:
        return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=24000/1001:duration=3",
                       "-c:v", "mpeg4", out});
    case Kind::Mp3:
        return ffmpeg({"-f", "lavfi", "-i", sine3, "-c:a", "libmp3lame", "-b:a", "128k", out});
    // path(Kind::Mp3) makes the plain MP3 first if it is missing. Its audio is copied unchanged,
    // and the single 64x64 test picture is added as an ID3v2.3 attached picture.
    case Kind::Mp3Cover: {
        const std::string cover = dir().file("cover.png");
        return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=1", "-frames:v", "1", cover})
            && ffmpeg({"-i", path(Kind::Mp3), "-i", cover, "-map", "0", "-map", "1", "-c",
                       "copy", "-id3v2_version", "3", "-disposition:v", "attached_pic", out});
    }
    case Kind::Wav:
        return ffmpeg({"-f", "lavfi", "-i", sine3, "-c:a", "pcm_s16le", out});
    case Kind::OggVorbis:
        return ffmpeg({"-f", "lavfi", "-i", sine3, "-c:a", "libvorbis", out});
    case Kind::Mp3VbrNoXing: {
        // The length a reader estimates from the first frame's bit rate is far too long.
        const std::string low = dir().file("low.mp3");
        const std::string high = dir().file("high.mp3");
        if (!rawMp3(low, "8", "32k") || !rawMp3(high, "4", "320k"))
            return false;
        // The two raw files are joined byte for byte. They hold about 8 × 4000 + 4 × 40000 =
        // 192000 bytes, which at the first frame's 32 kbit/s (4000 bytes/s) reads as about 48 s
        // instead of 12.
        std::ofstream o(out, std::ios::binary);
        for (const auto& part : {low, high}) {
            std::ifstream i(part, std::ios::binary);
            o << i.rdbuf();
        }
        // Fails if any write to the output stream failed.
        return static_cast<bool>(o);
    }
    case Kind::Mp3CbrNoXing:
        return rawMp3(out, "6", "128k");
    case Kind::Wma:
        return ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                       "-c:a", "wmav2", "-metadata", "title=Harbour Lights", "-metadata",
                       "author=Ann Teller", "-metadata", "copyright=(c) 2024 Teller",
                       "-metadata", "comment=Recorded at dusk", "-metadata", "rating=4", out});
    case Kind::MpegPs:
        return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=8", "-f", "lavfi",
                       "-i", "sine=frequency=440:sample_rate=44100:duration=8", "-c:v",
                       "mpeg1video", "-g", "12", "-c:a", "mp2", "-f", "mpeg", out});
    case Kind::MpegTs:
        return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=8", "-f", "lavfi",
                       "-i", "sine=frequency=440:sample_rate=44100:duration=8", "-c:v",
                       "mpeg2video", "-g", "15", "-c:a", "mp2", "-f", "mpegts", out});
    case Kind::LateClock:
        // Copies Video25's streams unchanged and shifts every timestamp by 3.3 s.
        return ffmpeg({"-i", path(Kind::Video25), "-c", "copy", "-output_ts_offset", "3.3", out});
    }
    // Reached only for a value outside the named enumerators.
    return false;
}

// Several names contain spaces, so commands that open these files must put quotes around the path,
// as the tests do.
const char* fileName(Kind kind)
{
    switch (kind) {
    case Kind::Video25: return "video 25.mp4";
    case Kind::Video23976: return "video23976.mp4";
    case Kind::Mp3: return "tone.mp3";
    case Kind::Mp3Cover: return "cover tone.mp3";
    case Kind::Wav: return "tone.wav";
    case Kind::OggVorbis: return "tone.ogg";
    case Kind::Mp3VbrNoXing: return "vbr-noxing.mp3";
    case Kind::Mp3CbrNoXing: return "cbr-noxing.mp3";
    case Kind::Wma: return "tagged.wma";
    case Kind::MpegPs: return "program stream.mpg";
    case Kind::MpegTs: return "transport stream.ts";
    case Kind::LateClock: return "late clock.mkv";
    }
    return "unknown";
}

}  // namespace

std::string folder()
{
    return dir().path();
}

// Each kind is made at most once per process. A failure is not stored, so a later request tries
// again, and this one returns an empty path after recording a test failure.
std::string path(Kind kind)
{
    static std::map<Kind, std::string> made;
    const auto it = made.find(kind);
    if (it != made.end())
        return it->second;
    const std::string out = dir().file(fileName(kind));
    // ffmpeg's exit code alone is not trusted; the output file must also exist.
    if (!make(kind, out) || !std::filesystem::exists(out)) {
        ADD_FAILURE() << "could not make " << out;
        return {};
    }
    made[kind] = out;
    return out;
}

// The code comes from mciSendString, and any reply text is written into r.text through the
// pointer.
Reply mci(const std::string& command)
{
    Reply r{0, {}};
    r.rc = mciSendString(command, &r.text);
    return r;
}

}  // namespace testmedia
