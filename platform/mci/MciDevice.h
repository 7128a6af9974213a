// One open MCI device (an alias) played by a libmpv core: the typed operations behind the
// command strings, with positions in the device's time format.
#pragma once

#include "MciCoreSlot.h"
#include "MidiRender.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mci {

class MciDevice {
public:
    enum class Type { MpegVideo, CdAudio };

    // Time formats. "frames" counts video frames at the stream's frame rate for media with a
    // picture, and milliseconds for media without one; "ms" is always milliseconds.
    enum class TimeFormat { Frames, Milliseconds };

    explicit MciDevice(Type type) : type_(type) {}

    // Loads `element` into the core of `slot`. On failure the slot is handed back untouched
    // through `slot` (still owned by the caller) and a return code is given.
    int open(MciCoreSlot& slot, const std::string& element, bool isStream);
    // Takes the core back out of the device (unloaded, ready for another file).
    MciCoreSlot release();

    Type type() const { return type_; }

    int play(std::optional<int64_t> from, std::optional<int64_t> to, bool repeat, bool wait);
    int pause();
    // Any command other than a pause ends the play-then-pause pattern (see playedFromAt_).
    void commandArrived(const std::string& verb);
    int resume();
    int stop();
    int seek(int64_t to);
    int seekToStart();
    int seekToEnd();
    int step(int64_t by);

    int statusMode(std::string& reply);
    int statusLength(std::optional<int64_t> track, std::string& reply);
    int statusPosition(std::optional<int64_t> track, std::string& reply);
    int statusVolume(std::string& reply) const;
    int statusSpeed(std::string& reply) const;
    int statusAudio(std::string& reply) const;
    int statusFrameRate(std::string& reply) const;
    int statusTimeFormat(std::string& reply) const;
    int statusNumberOfTracks(std::string& reply) const;

    int setTimeFormat(const std::string& word);
    int setSpeed(int64_t speed);
    int setAudio(bool on);
    int setVolume(int64_t volume);

    // The picture at the current position at the video's own size (kErrUnsupportedFunction
    // for media without a picture, kErrDeviceNotReady when the core has no frame to give).
    int captureFrame(RawFrame& frame);

    int putWindow(int64_t x, int64_t y, int64_t w, int64_t h);
    int whereSource(std::string& reply) const;
    int whereDestination(bool max, std::string& reply) const;

private:
    bool framesAreVideo() const;
    int64_t toUnits(double seconds) const;
    double toSeconds(int64_t units) const;
    double seekSecondsFor(int64_t units) const;
    int64_t lengthUnits() const;
    int64_t positionUnits();
    bool inRange(int64_t units) const;
    void clearRange();
    std::vector<double> trackStarts() const;  // seconds; CD tracks are the disc's chapters
    double realFor(double deviceSeconds) const;
    double deviceFor(double realSeconds) const;
    void seekTo(double deviceSeconds);
    void detectEstimatedLength(const std::string& element);

    enum class Mode { Stopped, Playing, Paused };

    Type type_;
    MciCoreSlot slot_;
    TimeFormat timeFormat_ = TimeFormat::Milliseconds;
    Mode mode_ = Mode::Stopped;
    bool hasPicture_ = false;
    bool hasAudio_ = false;
    double fps_ = 0;
    double duration_ = 0;                  // seconds; 0 when unknown
    std::optional<double> playEnd_;        // seconds; where the current play stops
    int videoWidth_ = 0, videoHeight_ = 0; // coded size
    int displayWidth_ = 0, displayHeight_ = 0;
    std::optional<std::array<int64_t, 4>> window_;
    // The WAV the core plays in place of a MIDI file; deleted when the device lets go of it.
    std::shared_ptr<const MidiWave> midiWave_;

    // Device time and playing time. They are one and the same, except for MPEG audio whose
    // length the core could only estimate from the first frame's bit rate: there, as on the
    // devices this layer stands in for, a seek lands in proportion to the estimated length
    // (`stretch_` = estimated / true length) and the position then advances in real time from
    // that anchor, so the device's length is reached exactly when the file really ends.
    // A pause that directly follows a play from a given position (no other command to this
    // device in between, and soon after it) leaves the device exactly there: callers move to a
    // frame by pausing right after such a play, and a busy machine may let the core show the
    // next picture before the pause arrives.
    std::optional<std::chrono::steady_clock::time_point> playedFromAt_;

    double stretch_ = 1.0;
    double anchorDevice_ = 0;  // device seconds of the last seek
    double anchorReal_ = 0;    // playing time it landed on
    // Core time of the first picture: playing time 0. Files whose clock does not start at their
    // first frame (MPEG program and transport streams, sound that starts before the picture)
    // still count frames and milliseconds from that frame.
    double origin_ = 0;

    double coreTime(double real) const { return real + origin_; }
    double corePosition() const;
    // An exact seek of the core to a playing time.
    void seekCore(double real);
};

}  // namespace mci
