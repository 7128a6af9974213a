// Joins MPEG audio files (MP3, MP2) into one clean stream.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mpegaudio {

// Writes the audio frames of `inputs`, in order, into `output` as one stream:
//  - the first input's leading ID3v2 tag(s) are kept at the start, byte for byte;
//  - every other tag is left out: later inputs' ID3v2 tags, ID3v1 records, APE tags, Lyrics3
//    blocks and appended ID3v2 tags of every input (the last one's too), and tags that earlier
//    byte-for-byte joins left inside an input;
//  - every Xing, Info or VBRI header frame is left out, as are bytes between frames that are no
//    frame, and a last frame cut short;
//  - a layer III result starts with one new length-header frame: "Xing" when the copied frames'
//    bit rates differ, "Info" (as LAME writes for a constant bit rate) when they do not, with the
//    frame count, the byte count and a 100-entry seek table. When the frames do not all share
//    version, layer and sample rate, no frame count describes the length; the frame is then an
//    empty "Xing" header (no fields), which readers skip. No LAME extension is written: encoder
//    delay and padding of the inputs no longer hold for the joined stream. Layer I and II results
//    get no header: their readers take the length from the constant bit rate.
// Never holds a whole file in memory. Every input must hold MPEG audio. `keepGoing` is asked
// now and then (every 256 KiB read and after each input); when it answers false the join stops.
// Returns true when all was written and the output closed without error. On failure or stop the
// output is removed (when it is a regular file; a device such as /dev/null is left alone) and
// `error`, when given, says why ("stopped" for a stop). An output that is one of the inputs is
// refused before anything is written.
// Inputs that differ in MPEG version, layer, sample rate or channel count are refused before
// anything is written (`error` names the two files and how they differ): no single stream and no
// length header can describe them, and players would run them at the wrong speed.
bool joinMpegAudio(const std::vector<std::string>& inputs, const std::string& output,
                   const std::function<bool()>& keepGoing, std::string* error);

// What a join takes an input's stream to be: its first believed audio frame's version, layer,
// sample rate and channel count, as text ("MPEG-1 Layer III, 44100 Hz, stereo").
struct StreamShape {
    int version = 1;        // 1, 2 or 25 (MPEG 2.5)
    int layer = 3;
    int sampleRate = 0;
    int channels = 2;
    bool operator==(const StreamShape&) const = default;
    std::string text() const;
};

// The shape of an input's stream; nothing (and `error` says why) when it cannot be read or holds
// no MPEG audio frame.
std::optional<StreamShape> streamShape(const std::string& path, std::string* error = nullptr);

// The first two inputs (by index) whose streams cannot be one stream, with their shapes.
struct StreamMismatch {
    size_t first = 0, second = 0;
    StreamShape firstShape, secondShape;
    // "a.mp3 (MPEG-1 Layer III, 44100 Hz, stereo) and b.mp3 (MPEG-2.5 Layer III, 8000 Hz, mono)
    // cannot be joined into one stream: they differ in version, sample rate and channels".
    std::string describe(const std::vector<std::string>& inputs) const;
    // The differing properties, in English ("version, sample rate and channels").
    std::string differences() const;
};
// Nothing when every readable input agrees with the first one; inputs that cannot be read are
// left for the join to report.
std::optional<StreamMismatch> findStreamMismatch(const std::vector<std::string>& inputs);

}  // namespace mpegaudio
