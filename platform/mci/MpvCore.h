// One libmpv player core set up for embedding: no user configuration, no scripts, no outside
// programs, covers never counted as pictures, files loaded paused and kept open at their end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct mpv_handle;

namespace mci {

// A decoded picture as the core hands it out: rows of `stride` bytes, top row first, in the
// core's pixel format name ("bgr0", "bgra", "rgba" or "rgba64").
struct RawFrame {
    int width = 0;
    int height = 0;
    int64_t stride = 0;
    std::string format;
    std::vector<unsigned char> data;
};

class MpvCore {
public:
    // `renderOutput`: the picture goes to a render context (vo=libmpv) instead of nowhere.
    // `audioOutput`: an mpv audio output name, empty for mpv's own choice (falls back to null).
    static std::unique_ptr<MpvCore> create(bool renderOutput, const std::string& audioOutput);
    ~MpvCore();
    MpvCore(const MpvCore&) = delete;
    MpvCore& operator=(const MpvCore&) = delete;

    mpv_handle* handle() const { return handle_; }
    bool renderOutput() const { return renderOutput_; }

    enum class LoadResult { Loaded, Failed, TimedOut };
    // Loads `target` paused at its start and waits until its tracks are known.
    LoadResult load(const std::string& target, double timeoutSeconds);
    // Unloads the current file and waits until the core is idle.
    void unload();

    // Exact seek to `seconds`; waits until playback has restarted there (or the end is reached).
    // A landing more than `lateBy` seconds after the target (a demuxer without an index that
    // resumed reading after it) is sought again with reading started further back.
    void seekExact(double seconds, double lateBy = 0.1);
    // Waits until playback has (re)started after a load, or a few seconds have passed.
    void waitForRestart();
    // Waits until the end (of the file or of the `end` option) is reached, or `stopped` says so.
    void waitForEnd();

    bool command(std::initializer_list<const char*> args);
    bool setProperty(const char* name, const std::string& value);
    bool setFlag(const char* name, bool on);
    bool setDouble(const char* name, double value);
    std::optional<double> getDouble(const char* name) const;
    std::optional<int64_t> getInt(const char* name) const;
    std::optional<std::string> getString(const char* name) const;
    bool getFlag(const char* name) const;

    // The current video frame at the video's own size, without subtitles or OSD; nullopt when
    // there is none. Converted in software, so the thread that renders the picture is never
    // waited for (the caller may be that thread).
    std::optional<RawFrame> currentFrame();

    void drainEvents();

private:
    void seekOnce(double seconds);
    MpvCore(mpv_handle* handle, bool renderOutput) : handle_(handle), renderOutput_(renderOutput) {}

    mpv_handle* handle_;
    bool renderOutput_;
};

}  // namespace mci
