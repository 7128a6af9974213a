// Typed operations of one MCI device over a libmpv core.
#include "MciDevice.h"

#include "MciErrors.h"
#include "MciVideoWidget.h"
#include "MpegAudioLength.h"
#include "StreamLength.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <future>
#include <string>

namespace mci {

namespace {

constexpr double kLocalLoadTimeout = 15.0;
constexpr double kStreamLoadTimeout = 60.0;
// Estimated MPEG audio lengths closer than this to the true length are taken as they are.
constexpr double kEstimateTolerance = 0.5;
// How soon a pause must follow a play from a position to be taken as a move to that position.
constexpr std::chrono::milliseconds kPlayThenPauseWindow{1000};

std::string fourNumbers(int64_t a, int64_t b, int64_t c, int64_t d)
{
    return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " "
        + std::to_string(d);
}

// Time options take text: seconds with enough digits for any frame rate.
std::string timeText(double seconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", seconds);
    return buf;
}

// The extension of a file name in lower case; empty when it has none.
std::string lowerExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Names under which MPEG audio files go; only these are measured before the core has said
// what the file holds.
bool namedAsMpegAudio(const std::string& path)
{
    const std::string ext = lowerExtension(path);
    return ext == "mp3" || ext == "mp2" || ext == "mp1" || ext == "mpa";
}

// Names under which elementary audio streams without a length header go (ADTS AAC, AC3, DTS).
bool namedAsElementaryAudio(const std::string& path)
{
    const std::string ext = lowerExtension(path);
    return ext == "aac" || ext == "adts" || ext == "ac3" || ext == "eac3" || ext == "dts";
}

}  // namespace

int MciDevice::open(MciCoreSlot& slot, const std::string& element, bool isStream)
{
    MpvCore& core = *slot.core;
    std::string target = type_ == Type::CdAudio ? std::string("cdda://") : element;
    // The core cannot decode MIDI: a MIDI file (known by its content) plays as a rendered WAV.
    std::shared_ptr<const MidiWave> midiWave;
    const bool isMidi = !isStream && type_ == Type::MpegVideo && midirender::isMidiFile(element);
    if (isMidi) {
        midiWave = midirender::render(element);
        if (!midiWave)
            return kErrInvalidFile;
        target = midiWave->path();
    }
    if (type_ == Type::CdAudio && element.rfind("/dev/", 0) == 0)
        core.setProperty("cdrom-device", element);
    core.setFlag("pause", true);
    core.setProperty("end", "none");
    core.setProperty("ab-loop-a", "no");
    core.setProperty("ab-loop-b", "no");
    core.setProperty("loop-file", "no");
    core.setDouble("speed", 1.0);
    core.setDouble("volume", 100.0);
    core.setFlag("mute", false);
    // The frame scan that checks an estimated MPEG audio length (below) reads the file while
    // the core loads it; its result is remembered for the file, so the check finds it ready.
    std::future<double> earlyScan;
    if (!isStream && !isMidi && type_ == Type::MpegVideo && namedAsMpegAudio(element)
        && !mpegaudio::MpegAudioLength::hasLengthHeader(element))
        earlyScan = std::async(std::launch::async,
                               [element] { return mpegaudio::MpegAudioLength::seconds(element); });
    // Elementary audio streams carry no length: the core guesses one from the first frames' bit
    // rate (minutes off for a variable rate). Their frames are counted while the core loads.
    std::future<double> streamScan;
    if (!isStream && !isMidi && type_ == Type::MpegVideo && namedAsElementaryAudio(element))
        streamScan = std::async(std::launch::async,
                                [element] { return mediainfo::elementaryStreamSeconds(element); });
    const auto result = core.load(target, isStream || type_ == Type::CdAudio ? kStreamLoadTimeout
                                                                             : kLocalLoadTimeout);
    if (result != MpvCore::LoadResult::Loaded) {
        core.unload();
        return type_ == Type::CdAudio ? kErrDeviceNotReady : kErrInvalidFile;
    }
    // The first picture is decoded before the sizes are known and steps start from a frame.
    core.waitForRestart();
    const std::string vid = core.getString("vid").value_or("no");
    const std::string aid = core.getString("aid").value_or("no");
    hasPicture_ = type_ == Type::MpegVideo && vid != "no" && vid != "false";
    hasAudio_ = aid != "no" && aid != "false";
    duration_ = core.getDouble("duration").value_or(0.0);
    fps_ = hasPicture_ ? core.getDouble("container-fps").value_or(0.0) : 0.0;
    if (hasPicture_ && fps_ <= 0)
        fps_ = core.getDouble("estimated-vf-fps").value_or(0.0);
    if (hasPicture_) {
        videoWidth_ = static_cast<int>(core.getInt("width").value_or(0));
        videoHeight_ = static_cast<int>(core.getInt("height").value_or(0));
        displayWidth_ = static_cast<int>(core.getInt("video-params/dw").value_or(videoWidth_));
        displayHeight_ = static_cast<int>(core.getInt("video-params/dh").value_or(videoHeight_));
        if (displayWidth_ <= 0 || displayHeight_ <= 0) {
            displayWidth_ = videoWidth_;
            displayHeight_ = videoHeight_;
        }
    }
    timeFormat_ = type_ == Type::CdAudio ? TimeFormat::Milliseconds : TimeFormat::Frames;
    stretch_ = 1.0;
    anchorDevice_ = anchorReal_ = 0;
    origin_ = hasPicture_ ? std::max(0.0, core.getDouble("time-pos").value_or(0.0)) : 0.0;
    if (earlyScan.valid())
        earlyScan.wait();
    if (streamScan.valid()) {
        const double exact = streamScan.get();
        if (exact > 0 && !hasPicture_ && mediainfo::lengthIsGuessed(core.getString("file-format").value_or("")))
            duration_ = exact;
    }
    if (!isStream && !hasPicture_ && type_ == Type::MpegVideo
        && core.getString("file-format").value_or("") == "mp3")
        detectEstimatedLength(element);
    mode_ = Mode::Stopped;
    playEnd_.reset();
    window_.reset();
    midiWave_ = std::move(midiWave);
    slot_ = std::move(slot);
    return kOk;
}

void MciDevice::detectEstimatedLength(const std::string& element)
{
    // With a length header the core's length is exact; without one it is an estimate that a
    // full frame scan can check.
    if (duration_ <= 0 || mpegaudio::MpegAudioLength::hasLengthHeader(element))
        return;
    const double exact = mpegaudio::MpegAudioLength::seconds(element);
    if (exact > 0 && std::fabs(exact - duration_) > kEstimateTolerance)
        stretch_ = duration_ / exact;
}

double MciDevice::realFor(double deviceSeconds) const
{
    return anchorReal_ + (deviceSeconds - anchorDevice_);
}

double MciDevice::deviceFor(double realSeconds) const
{
    return anchorDevice_ + (realSeconds - anchorReal_);
}

void MciDevice::seekTo(double deviceSeconds)
{
    anchorDevice_ = deviceSeconds;
    anchorReal_ = deviceSeconds / stretch_;
    seekCore(anchorReal_);
}

void MciDevice::seekCore(double real)
{
    // Landing later than half a frame after the aimed time is landing on another frame.
    slot_.core->seekExact(coreTime(real), framesAreVideo() ? 0.5 / fps_ : 0.05);
}

double MciDevice::corePosition() const
{
    return slot_.core->getDouble("time-pos").value_or(origin_) - origin_;
}

MciCoreSlot MciDevice::release()
{
    if (slot_.video)
        slot_.video->clear();
    if (slot_.core)
        slot_.core->unload();
    midiWave_.reset();
    return std::move(slot_);
}

bool MciDevice::framesAreVideo() const
{
    return timeFormat_ == TimeFormat::Frames && hasPicture_ && fps_ > 0;
}

int64_t MciDevice::toUnits(double seconds) const
{
    return std::llround(framesAreVideo() ? seconds * fps_ : seconds * 1000.0);
}

double MciDevice::toSeconds(int64_t units) const
{
    return framesAreVideo() ? units / fps_ : units / 1000.0;
}

double MciDevice::seekSecondsFor(int64_t units) const
{
    // An exact seek lands on the first frame at or after its time: aim a quarter frame early so
    // that frame n (time n / fps) is reached even when the container rounds its timestamps.
    if (framesAreVideo() && units > 0)
        return (units - 0.25) / fps_;
    return toSeconds(units);
}

int64_t MciDevice::lengthUnits() const
{
    return duration_ > 0 ? toUnits(duration_) : 0;
}

bool MciDevice::inRange(int64_t units) const
{
    const int64_t length = lengthUnits();
    return units >= 0 && (length <= 0 || units <= length);
}

int64_t MciDevice::positionUnits()
{
    MpvCore& core = *slot_.core;
    const int64_t length = lengthUnits();
    if (core.getFlag("eof-reached")) {
        if (mode_ == Mode::Playing)
            mode_ = Mode::Stopped;
        if (playEnd_ && (duration_ <= 0 || *playEnd_ < duration_))
            return toUnits(*playEnd_);
        // Where the count stands when the file really ends; the length itself otherwise.
        if (stretch_ != 1.0)
            return std::min(length, toUnits(deviceFor(corePosition())));
        return length;
    }
    int64_t pos = toUnits(deviceFor(corePosition()));
    if (pos < 0)
        pos = 0;
    if (length > 0 && pos > length)
        pos = length;
    return pos;
}

void MciDevice::clearRange()
{
    MpvCore& core = *slot_.core;
    core.setProperty("end", "none");
    core.setProperty("ab-loop-a", "no");
    core.setProperty("ab-loop-b", "no");
    core.setProperty("loop-file", "no");
    playEnd_.reset();
}

int MciDevice::play(std::optional<int64_t> from, std::optional<int64_t> to, bool repeat, bool wait)
{
    if ((from && !inRange(*from)) || (to && !inRange(*to)))
        return kErrOutOfRange;
    if (from && to && *to < *from)
        return kErrOutOfRange;
    MpvCore& core = *slot_.core;
    clearRange();
    if (from) {
        core.setFlag("pause", true);
        seekTo(seekSecondsFor(*from));
    }
    if (to) {
        const double end = toSeconds(*to);
        playEnd_ = end;
        if (repeat) {
            const double start = from ? anchorReal_ : corePosition();
            core.setProperty("ab-loop-a", timeText(coreTime(start)));
            core.setProperty("ab-loop-b", timeText(coreTime(realFor(end))));
        } else {
            core.setProperty("end", timeText(coreTime(realFor(end))));
        }
    } else if (repeat) {
        core.setProperty("loop-file", "inf");
    }
    core.setFlag("pause", false);
    mode_ = Mode::Playing;
    if (from)
        playedFromAt_ = std::chrono::steady_clock::now();
    else
        playedFromAt_.reset();
    if (wait && !repeat) {
        core.waitForEnd();
        core.setFlag("pause", true);
        mode_ = Mode::Stopped;
    }
    return kOk;
}

int MciDevice::pause()
{
    slot_.core->setFlag("pause", true);
    if (mode_ == Mode::Playing && !slot_.core->getFlag("eof-reached")) {
        mode_ = Mode::Paused;
        // Pause directly after play from: a move to that frame, whatever the core showed
        // meanwhile. A pause a person gives later keeps the picture it stopped on.
        if (playedFromAt_ && framesAreVideo()
            && std::chrono::steady_clock::now() - *playedFromAt_ < kPlayThenPauseWindow)
            seekCore(anchorReal_);
    }
    playedFromAt_.reset();
    return kOk;
}

void MciDevice::commandArrived(const std::string& verb)
{
    if (verb != "pause")
        playedFromAt_.reset();
}

int MciDevice::resume()
{
    if (mode_ == Mode::Paused) {
        slot_.core->setFlag("pause", false);
        mode_ = Mode::Playing;
    }
    return kOk;
}

int MciDevice::stop()
{
    slot_.core->setFlag("pause", true);
    mode_ = Mode::Stopped;
    return kOk;
}

int MciDevice::seek(int64_t to)
{
    if (!inRange(to))
        return kErrOutOfRange;
    clearRange();
    slot_.core->setFlag("pause", true);
    seekTo(seekSecondsFor(to));
    mode_ = Mode::Stopped;
    return kOk;
}

int MciDevice::seekToStart()
{
    return seek(0);
}

int MciDevice::seekToEnd()
{
    return seek(lengthUnits());
}

int MciDevice::step(int64_t by)
{
    const int64_t length = lengthUnits();
    int64_t target = positionUnits() + by;
    if (target < 0)
        target = 0;
    if (length > 0 && target > length)
        target = length;
    clearRange();
    slot_.core->setFlag("pause", true);
    seekTo(seekSecondsFor(target));
    mode_ = Mode::Paused;
    return kOk;
}

int MciDevice::statusMode(std::string& reply)
{
    if (mode_ == Mode::Playing && slot_.core->getFlag("eof-reached"))
        mode_ = Mode::Stopped;
    switch (mode_) {
    case Mode::Playing: reply = "playing"; break;
    case Mode::Paused: reply = "paused"; break;
    case Mode::Stopped: reply = "stopped"; break;
    }
    return kOk;
}

std::vector<double> MciDevice::trackStarts() const
{
    std::vector<double> starts;
    const int64_t count = slot_.core->getInt("chapter-list/count").value_or(0);
    for (int64_t i = 0; i < count; ++i) {
        const std::string name = "chapter-list/" + std::to_string(i) + "/time";
        starts.push_back(slot_.core->getDouble(name.c_str()).value_or(0.0));
    }
    if (starts.empty())
        starts.push_back(0.0);
    return starts;
}

int MciDevice::statusLength(std::optional<int64_t> track, std::string& reply)
{
    if (!track) {
        reply = std::to_string(lengthUnits());
        return kOk;
    }
    const auto starts = trackStarts();
    if (*track < 1 || *track > static_cast<int64_t>(starts.size()))
        return kErrOutOfRange;
    const size_t i = static_cast<size_t>(*track - 1);
    const double end = i + 1 < starts.size() ? starts[i + 1] : duration_;
    reply = std::to_string(toUnits(end) - toUnits(starts[i]));
    return kOk;
}

int MciDevice::statusPosition(std::optional<int64_t> track, std::string& reply)
{
    if (!track) {
        reply = std::to_string(positionUnits());
        return kOk;
    }
    const auto starts = trackStarts();
    if (*track < 1 || *track > static_cast<int64_t>(starts.size()))
        return kErrOutOfRange;
    reply = std::to_string(toUnits(starts[static_cast<size_t>(*track - 1)]));
    return kOk;
}

int MciDevice::statusNumberOfTracks(std::string& reply) const
{
    reply = std::to_string(trackStarts().size());
    return kOk;
}

int MciDevice::statusVolume(std::string& reply) const
{
    // The device's volume runs 0-1000; the core's 0-100.
    reply = std::to_string(std::llround(slot_.core->getDouble("volume").value_or(100.0) * 10.0));
    return kOk;
}

int MciDevice::statusSpeed(std::string& reply) const
{
    // 1000 is normal speed.
    reply = std::to_string(std::llround(slot_.core->getDouble("speed").value_or(1.0) * 1000.0));
    return kOk;
}

int MciDevice::statusAudio(std::string& reply) const
{
    reply = hasAudio_ && !slot_.core->getFlag("mute") ? "on" : "off";
    return kOk;
}

int MciDevice::statusFrameRate(std::string& reply) const
{
    if (!hasPicture_ || fps_ <= 0)
        return kErrUnsupportedFunction;
    // Frames per second times 1000.
    reply = std::to_string(std::llround(fps_ * 1000.0));
    return kOk;
}

int MciDevice::statusTimeFormat(std::string& reply) const
{
    reply = timeFormat_ == TimeFormat::Frames ? "frames" : "milliseconds";
    return kOk;
}

int MciDevice::setTimeFormat(const std::string& word)
{
    if (word == "ms" || word == "milliseconds") {
        timeFormat_ = TimeFormat::Milliseconds;
        return kOk;
    }
    if (word == "frames" && type_ == Type::MpegVideo) {
        timeFormat_ = TimeFormat::Frames;
        return kOk;
    }
    return kErrBadTimeFormat;
}

int MciDevice::setSpeed(int64_t speed)
{
    if (speed < 10 || speed > 100000)
        return kErrOutOfRange;
    return slot_.core->setDouble("speed", speed / 1000.0) ? kOk : kErrHardware;
}

int MciDevice::setAudio(bool on)
{
    if (!hasAudio_)
        return kErrUnsupportedFunction;
    return slot_.core->setFlag("mute", !on) ? kOk : kErrHardware;
}

int MciDevice::setVolume(int64_t volume)
{
    if (volume < 0 || volume > 1000)
        return kErrOutOfRange;
    return slot_.core->setDouble("volume", volume / 10.0) ? kOk : kErrHardware;
}

int MciDevice::captureFrame(RawFrame& frame)
{
    if (!hasPicture_ || !slot_.core)
        return kErrUnsupportedFunction;
    auto taken = slot_.core->currentFrame();
    if (!taken)
        return kErrDeviceNotReady;
    frame = std::move(*taken);
    return kOk;
}

int MciDevice::putWindow(int64_t x, int64_t y, int64_t w, int64_t h)
{
    // Media without a picture have no window: this failure is how callers learn it.
    if (!hasPicture_)
        return kErrNoWindow;
    if (w < 0 || h < 0)
        return kErrOutOfRange;
    window_ = std::array<int64_t, 4>{x, y, w, h};
    if (slot_.video)
        slot_.video->place(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                           static_cast<int>(h));
    return kOk;
}

int MciDevice::whereSource(std::string& reply) const
{
    if (!hasPicture_)
        return kErrNoWindow;
    reply = fourNumbers(0, 0, videoWidth_, videoHeight_);
    return kOk;
}

int MciDevice::whereDestination(bool max, std::string& reply) const
{
    if (!hasPicture_)
        return kErrNoWindow;
    if (!max && window_)
        reply = fourNumbers(0, 0, (*window_)[2], (*window_)[3]);
    else
        reply = fourNumbers(0, 0, displayWidth_, displayHeight_);
    return kOk;
}

}  // namespace mci
