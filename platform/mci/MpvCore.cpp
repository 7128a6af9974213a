// Set-up of a libmpv core and the waiting on its events that makes MCI commands synchronous.
#include "MpvCore.h"

#include "MpvLibrary.h"

#include <chrono>
#include <clocale>

namespace mci {

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so changes to the wall clock neither shorten nor stretch the waits
// built on it.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Upper bound in seconds for the waits of unload, seekOnce and waitForRestart; after it they
// return without the awaited event. waitForEnd has no such bound.
constexpr double kSeekTimeout = 5.0;

// Only called on a core, which exists only once the library has loaded.
const MpvFunctions& mpv()
{
    return *mpvLibrary();
}

}  // namespace

std::unique_ptr<MpvCore> MpvCore::create(bool renderOutput, const std::string& audioOutput)
{
    // Every later mpv() call dereferences the loaded table, so a core is never made without it.
    if (!mpvLibrary())
        return nullptr;
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* h = mpv().create();
    if (!h)
        return nullptr;
    const char* const options[][2] = {
        {"config", "no"},               // no user configuration files
        {"load-scripts", "no"},         // no user scripts
        {"ytdl", "no"},                 // no outside helper for stream addresses
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"terminal", "no"},
        {"resume-playback", "no"},
        {"audio-display", "no"},        // an embedded cover is not a picture
        {"cover-art-auto", "no"},       // nor is an image lying in the folder
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"idle", "yes"},
        {"keep-open", "yes"},           // stop at the end instead of unloading
        {"pause", "yes"},
        {"hr-seek", "yes"},
        {"audio-fallback-to-null", "yes"},
        {"screenshot-sw", "yes"},       // frames taken without the render thread
        {"vo", renderOutput ? "libmpv" : "null"},
    };
    // Options are applied in table order, then the audio output; all of them must come before
    // initialize.
    for (const auto& o : options)
        mpv().set_option_string(h, o[0], o[1]);
    if (!audioOutput.empty())
        mpv().set_option_string(h, "ao", audioOutput.c_str());
    // On a failed start the handle is destroyed here, because no MpvCore will own it.
    if (mpv().initialize(h) < 0) {
        mpv().terminate_destroy(h);
        return nullptr;
    }
    // From here the MpvCore owns the handle; its destructor terminates it.
    return std::unique_ptr<MpvCore>(new MpvCore(h, renderOutput));
}

MpvCore::~MpvCore()
{
    mpv().terminate_destroy(handle_);
}

// Polls with a zero timeout and stops at the first MPV_EVENT_NONE, which means the queue is empty.
// Stale events are thrown away so that a following wait sees only what its own command caused.
void MpvCore::drainEvents()
{
    while (mpv().wait_event(handle_, 0)->event_id != MPV_EVENT_NONE) {
    }
}

MpvCore::LoadResult MpvCore::load(const std::string& target, double timeoutSeconds)
{
    // Without this, a FILE_LOADED still queued from an earlier file could be taken as this load's
    // success.
    drainEvents();
    const char* args[] = {"loadfile", target.c_str(), "replace", nullptr};
    // A rejected loadfile fails at once, without waiting.
    if (mpv().command(handle_, args) < 0)
        return LoadResult::Failed;
    // Events of an earlier file may still arrive: only the entry started by this load counts.
    int64_t entry = -1;
    const auto start = Clock::now();
    while (true) {
        // The remaining time is recomputed on every pass, so the whole wait stays within
        // timeoutSeconds however many events arrive: with 10 s allowed and 3.2 s spent, the next
        // wait is 6.8 s.
        const double left = timeoutSeconds - secondsSince(start);
        if (left <= 0)
            return LoadResult::TimedOut;
        // A timeout yields MPV_EVENT_NONE, which falls to default; the next pass then sees no time
        // left.
        mpv_event* e = mpv().wait_event(handle_, left);
        switch (e->event_id) {
        case MPV_EVENT_START_FILE:
            entry = static_cast<mpv_event_start_file*>(e->data)->playlist_entry_id;
            break;
        case MPV_EVENT_FILE_LOADED:
            // FILE_LOADED counts only once a START_FILE has been seen.
            if (entry >= 0)
                return LoadResult::Loaded;
            break;
        case MPV_EVENT_END_FILE:
            // An END_FILE for this load's own entry means the file ended without loading; an
            // END_FILE for any other entry is ignored.
            if (entry >= 0 && static_cast<mpv_event_end_file*>(e->data)->playlist_entry_id == entry)
                return LoadResult::Failed;
            break;
        case MPV_EVENT_SHUTDOWN:
            return LoadResult::Failed;
        default:
            break;
        }
    }
}

void MpvCore::unload()
{
    command({"stop"});
    const auto start = Clock::now();
    // The loop also ends on the first MPV_EVENT_NONE, so a quiet core ends it after one full wait.
    while (secondsSince(start) < kSeekTimeout) {
        mpv_event* e = mpv().wait_event(handle_, kSeekTimeout);
        if (e->event_id == MPV_EVENT_IDLE || e->event_id == MPV_EVENT_NONE
            || e->event_id == MPV_EVENT_SHUTDOWN)
            break;
        // Stops as soon as the core reports itself idle, even when the event just taken was some
        // other one; a missing property counts as not idle.
        if (getString("idle-active").value_or("no") == "yes")
            break;
    }
    // Leftover events from the stop are discarded before the next command.
    drainEvents();
}

void MpvCore::seekExact(double seconds, double lateBy)
{
    seekOnce(seconds);
    // MPEG program and transport streams have no index: the demuxer finds its place by
    // timestamps and may resume after the target, and the decoder then starts at the next
    // picture group. Reading from further back lets the exact seek decode up to the target.
    for (const char* back : {"1.5", "5", "15"}) {
        // An unreadable position counts as the target itself, so no retry follows.
        const double pos = getDouble("time-pos").value_or(seconds);
        // With seconds 30 and lateBy 0.1, a landing at 30.05 ends here; one at 31.2 retries with
        // offsets 1.5, then 5, then 15, which is at most three retries.
        if (pos <= seconds + lateBy || getFlag("eof-reached"))
            break;
        setProperty("hr-seek-demuxer-offset", back);
        seekOnce(seconds);
        // Reset to zero so later seeks do not inherit the offset.
        setProperty("hr-seek-demuxer-offset", "0");
    }
}

void MpvCore::seekOnce(double seconds)
{
    drainEvents();
    // Negative targets are clamped to 0.
    const std::string target = std::to_string(seconds < 0 ? 0.0 : seconds);
    const char* args[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    // A rejected seek returns without waiting.
    if (mpv().command(handle_, args) < 0)
        return;
    const auto start = Clock::now();
    while (secondsSince(start) < kSeekTimeout) {
        // Short 50 ms polls let eof-reached be checked between events.
        mpv_event* e = mpv().wait_event(handle_, 0.05);
        if (e->event_id == MPV_EVENT_PLAYBACK_RESTART || e->event_id == MPV_EVENT_SHUTDOWN)
            return;
        if (e->event_id == MPV_EVENT_END_FILE)
            return;
        // No event within the poll while the end is reached covers a seek that lands at the file's
        // end.
        if (e->event_id == MPV_EVENT_NONE && getFlag("eof-reached"))
            return;
    }
}

// The same stop conditions as seekOnce, but no command is sent.
void MpvCore::waitForRestart()
{
    const auto start = Clock::now();
    while (secondsSince(start) < kSeekTimeout) {
        mpv_event* e = mpv().wait_event(handle_, 0.05);
        if (e->event_id == MPV_EVENT_PLAYBACK_RESTART || e->event_id == MPV_EVENT_SHUTDOWN
            || e->event_id == MPV_EVENT_END_FILE)
            return;
        if (e->event_id == MPV_EVENT_NONE && getFlag("eof-reached"))
            return;
    }
}

void MpvCore::waitForEnd()
{
    // No timeout: this blocks until the file ends, the core shuts down, or eof-reached or pause
    // reads true. A core that is already paused therefore returns after the first poll.
    while (true) {
        mpv_event* e = mpv().wait_event(handle_, 0.05);
        if (e->event_id == MPV_EVENT_SHUTDOWN || e->event_id == MPV_EVENT_END_FILE)
            return;
        if (getFlag("eof-reached") || getFlag("pause"))
            return;
    }
}

bool MpvCore::command(std::initializer_list<const char*> args)
{
    // Eight zeroed slots hold at most seven arguments, so the last slot always stays the null
    // terminator. Extra arguments are dropped: of nine, only the first seven are sent.
    const char* argv[8] = {};
    size_t i = 0;
    for (const char* a : args) {
        if (i + 1 >= std::size(argv))
            break;
        argv[i++] = a;
    }
    return mpv().command(handle_, argv) >= 0;
}

std::optional<RawFrame> MpvCore::currentFrame()
{
    // Builds the node array ["screenshot-raw", "video"] for the node form of the command, whose
    // reply is a map.
    const char* argv[] = {"screenshot-raw", "video", nullptr};
    mpv_node args{};
    mpv_node items[2]{};
    for (int i = 0; i < 2; ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = const_cast<char*>(argv[i]);
    }
    mpv_node_list list{2, items, nullptr};
    args.format = MPV_FORMAT_NODE_ARRAY;
    args.u.list = &list;
    mpv_node result{};
    if (mpv().command_node(handle_, &args, &result) < 0)
        return std::nullopt;
    RawFrame frame;
    const mpv_byte_array* bytes = nullptr;
    // A reply that is not a map leaves the frame empty, and it is rejected below.
    if (result.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list* map = result.u.list;
        for (int i = 0; i < map->num; ++i) {
            const std::string key = map->keys[i];
            const mpv_node& v = map->values[i];
            if (v.format == MPV_FORMAT_INT64 && key == "w")
                frame.width = static_cast<int>(v.u.int64);
            else if (v.format == MPV_FORMAT_INT64 && key == "h")
                frame.height = static_cast<int>(v.u.int64);
            else if (v.format == MPV_FORMAT_INT64 && key == "stride")
                frame.stride = v.u.int64;
            else if (v.format == MPV_FORMAT_STRING && key == "format")
                frame.format = v.u.string;
            else if (v.format == MPV_FORMAT_BYTE_ARRAY && key == "data")
                bytes = v.u.ba;
        }
    }
    // The data must cover stride × height bytes. For a 640×480 frame with a stride of 2560, that
    // is 1,228,800 bytes.
    const bool whole = bytes && frame.width > 0 && frame.height > 0 && frame.stride > 0
        && static_cast<int64_t>(bytes->size) >= frame.stride * frame.height;
    if (whole) {
        const auto* first = static_cast<const unsigned char*>(bytes->data);
        // Exactly stride × height bytes are copied; any bytes beyond that are ignored.
        frame.data.assign(first, first + frame.stride * frame.height);
    }
    // The reply is freed only after its bytes and format string have been copied out.
    mpv().free_node_contents(&result);
    if (!whole)
        return std::nullopt;
    return frame;
}

bool MpvCore::setProperty(const char* name, const std::string& value)
{
    return mpv().set_property_string(handle_, name, value.c_str()) >= 0;
}

bool MpvCore::setFlag(const char* name, bool on)
{
    int flag = on ? 1 : 0;
    return mpv().set_property(handle_, name, MPV_FORMAT_FLAG, &flag) >= 0;
}

bool MpvCore::setDouble(const char* name, double value)
{
    return mpv().set_property(handle_, name, MPV_FORMAT_DOUBLE, &value) >= 0;
}

std::optional<double> MpvCore::getDouble(const char* name) const
{
    double v = 0;
    // Any failure, such as an unknown or unavailable property, becomes nullopt.
    if (mpv().get_property(handle_, name, MPV_FORMAT_DOUBLE, &v) < 0)
        return std::nullopt;
    return v;
}

std::optional<int64_t> MpvCore::getInt(const char* name) const
{
    int64_t v = 0;
    if (mpv().get_property(handle_, name, MPV_FORMAT_INT64, &v) < 0)
        return std::nullopt;
    return v;
}

std::optional<std::string> MpvCore::getString(const char* name) const
{
    char* s = mpv().get_property_string(handle_, name);
    if (!s)
        return std::nullopt;
    std::string v(s);
    // The string belongs to the library and is released after it has been copied.
    mpv().free(s);
    return v;
}

bool MpvCore::getFlag(const char* name) const
{
    int flag = 0;
    // A flag that cannot be read counts as off.
    if (mpv().get_property(handle_, name, MPV_FORMAT_FLAG, &flag) < 0)
        return false;
    return flag != 0;
}

}  // namespace mci
