// Media files for the player tests, made with ffmpeg on first request in a temporary folder
// of the test process.
#pragma once

#include <string>

namespace testmedia {

enum class Kind {
    Video25,       // 4 s, 25 fps, 160x120, with sound (MPEG-4 + AAC in MP4)
    Video23976,    // 3 s, 24000/1001 fps, 160x120, no sound
    Mp3,           // 3 s, 128 kbit/s
    Mp3Cover,      // the MP3 with an embedded cover picture
    Wav,           // 3 s PCM
    OggVorbis,     // 3 s Vorbis
    Mp3VbrNoXing,  // 8 s at 32 kbit/s joined to 4 s at 320 kbit/s, no Xing header
    Mp3CbrNoXing,  // 6 s at 128 kbit/s, no Xing header
    Wma,           // 2 s WMA with title, author, copyright, description and rating
    MpegPs,        // 8 s MPEG-1 program stream, 25 fps, groups of 12, MP2 sound; clock from 0.53 s
    MpegTs,        // 8 s MPEG-2 transport stream, 25 fps, groups of 15, MP2 sound; clock from 1.4 s
    LateClock,     // Video25's streams in Matroska with a clock that starts at 3.3 s
};

// Absolute path of the file; the test fails (and the path is empty) when ffmpeg fails.
std::string path(Kind kind);

// The folder the media live in (removed when the process ends).
std::string folder();

// One MCI command string sent through the device layer: its return code and reply text.
struct Reply {
    int rc;
    std::string text;
};
Reply mci(const std::string& command);

}  // namespace testmedia
