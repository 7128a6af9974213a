// Interpreter of MCI command strings over libmpv devices.
#include "MciSystem.h"

#include "MciCommand.h"
#include "MciDevice.h"
#include "MciErrors.h"
#include "MciHostRegistry.h"
#include "MciVideoWidget.h"
#include "MpvLibrary.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace mci {

namespace {

// recycleCore drops idle cores beyond this count oldest first, so at most three wait for reuse.
constexpr size_t kMaxIdleCores = 3;

// Words a command may carry that change nothing here: commands are synchronous anyway.
bool isIgnorable(const std::string& lowerWord)
{
    // Callers that use this drop both words; play reads "wait" itself and passes it on.
    return lowerWord == "wait" || lowerWord == "notify";
}

// Reads the integer after keyword i; `value` receives it. Returns a return code.
int integerAfter(const MciCommand& cmd, size_t i, int64_t& value)
{
    // Keyword i must be followed by a word: "seek x to" with nothing after gives
    // kErrMissingParameter, "seek x to abc" gives kErrBadInteger; `value` is left untouched on
    // failure.
    if (i + 1 >= cmd.words.size())
        return kErrMissingParameter;
    const auto v = parseInteger(cmd.words[i + 1]);
    if (!v)
        return kErrBadInteger;
    value = *v;
    return kOk;
}

}  // namespace

MciSystem& MciSystem::instance()
{
    // Function-local static, created on first call and destroyed at program exit, when the
    // destructor runs shutdown.
    static MciSystem system;
    return system;
}

MciSystem::MciSystem()
{
    // Read once, at construction; setAudioOutput replaces it for cores created later.
    if (const char* ao = std::getenv("TRIMVALE_MCI_AO"))
        audioOutput_ = ao;
}

MciSystem::~MciSystem()
{
    shutdown();
}

void MciSystem::preloadPlayerLibrary()
{
    preloadMpvLibrary();
}

void MciSystem::shutdown()
{
    // The cores the devices give back are not recycled, because the idle list is emptied next;
    // every MIDI render file is removed as well.
    for (auto& [alias, device] : devices_)
        device->release();
    devices_.clear();
    idle_.clear();
    midirender::removeAll();
}

MciCoreSlot MciSystem::acquireCore(int32_t parent)
{
    // A zero, unknown or deleted parent, or one given without a widget application, becomes key 0:
    // a core without a picture.
    QWidget* host = MciHostRegistry::find(parent);
    const int32_t key = host ? parent : 0;
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        // A request without a host takes only an idle core without a host; a video request takes
        // only a core made for the same host whose video widget is still set. Example: parent 5
        // with its host found matches a slot with host 5 and video set, never one with host 0.
        const bool usable = it->host == key && (key == 0 || it->video);
        if (usable) {
            MciCoreSlot slot = std::move(*it);
            idle_.erase(it);
            return slot;
        }
    }
    MciCoreSlot slot;
    // The first argument is true only when a host was found.
    slot.core = MpvCore::create(host != nullptr, audioOutput_);
    // If creation fails the slot comes back empty and open reports kErrCannotLoadDriver; without a
    // host, host stays 0 and no widget is made.
    if (slot.core && host) {
        slot.video = new MciVideoWidget(host, slot.core->handle());
        slot.host = parent;
    }
    return slot;
}

void MciSystem::recycleCore(MciCoreSlot slot)
{
    // An empty slot, from a device that held no core, is dropped.
    if (!slot.core)
        return;
    // A core whose picture host has gone cannot show pictures again.
    if (slot.host != 0 && !slot.video)
        return;
    // New slots go to the back, so erasing begin drops the oldest; acquireCore scans from the
    // front and takes the oldest match.
    idle_.push_back(std::move(slot));
    if (idle_.size() > kMaxIdleCores)
        idle_.erase(idle_.begin());
}

int MciSystem::send(const std::string& command, std::string* reply)
{
    std::string text;
    MciCommand cmd;
    // A parse error skips all dispatch and is returned as it is.
    int rc = MciCommand::parse(command, cmd);
    if (rc == kOk) {
        // open comes before the device-name check because it checks its own device word.
        if (cmd.verb == "open") {
            rc = open(cmd);
        } else if (cmd.device.empty()) {
            rc = kErrMissingDeviceName;
        } else if (cmd.verb == "close") {
            rc = close(cmd.device);
        } else {
            // Lookup lowers the name because devices_ keys are stored in lower case, so aliases
            // match in any case.
            const auto it = devices_.find(toLower(cmd.device));
            if (it == devices_.end())
                rc = kErrInvalidDeviceName;
            else {
                // The device learns the verb before its arguments are checked, so it also sees
                // commands that then fail.
                it->second->commandArrived(cmd.verb);
                rc = dispatch(*it->second, cmd, text);
            }
        }
    }
    if (reply)
        *reply = rc == kOk ? text : std::string();
    return rc;
}

int MciSystem::open(const MciCommand& cmd)
{
    if (cmd.device.empty())
        return kErrMissingDeviceName;
    // The device word is the element (a file path, a stream address or the word cdaudio) unless
    // the type rule below takes it as the type.
    std::string element = cmd.device;
    std::string type;
    std::string alias;
    int64_t parent = 0;
    for (size_t i = 0; i < cmd.words.size(); ++i) {
        const std::string w = cmd.lowerWord(i);
        // "style" takes a value like type and alias, but its value is skipped.
        if (w == "type" || w == "alias" || w == "style") {
            if (i + 1 >= cmd.words.size())
                return kErrMissingParameter;
            // ++i consumes the value so the loop does not read it again as a keyword.
            const std::string value = cmd.words[++i];
            if (w == "type")
                type = toLower(value);
            else if (w == "alias")
                alias = value;
        } else if (w == "parent") {
            if (int rc = integerAfter(cmd, i, parent); rc != kOk)
                return rc;
            // Skips the number integerAfter has just read.
            ++i;
        } else if (w == "shareable" || isIgnorable(w)) {
        } else {
            return kErrUnrecognizedKeyword;
        }
    }
    // "open cdaudio alias x" names the device type in place of an element.
    if (type.empty() && toLower(element) == "cdaudio") {
        type = "cdaudio";
        element.clear();
    }
    if (type.empty())
        type = "mpegvideo";
    MciDevice::Type deviceType;
    if (type == "mpegvideo")
        deviceType = MciDevice::Type::MpegVideo;
    else if (type == "cdaudio")
        deviceType = MciDevice::Type::CdAudio;
    else
        return kErrCannotLoadDriver;

    // Example: "open C:\Clip.MPG" with no alias is keyed "c:\clip.mpg", and "open cdaudio" is
    // keyed "cdaudio"; an alias always wins. A second open with the same key gives
    // kErrDuplicateAlias.
    const std::string key = toLower(alias.empty() ? (element.empty() ? type : element) : alias);
    if (devices_.count(key))
        return kErrDuplicateAlias;

    // A stream address is handed to the core as it is; a local file must exist.
    const bool isStream = element.find("://") != std::string::npos;
    // Only local mpegvideo elements are checked; cdaudio and streams go to the device unchecked.
    // The error_code overloads do not throw, and exists reports false when the query fails.
    if (deviceType == MciDevice::Type::MpegVideo && !isStream) {
        std::error_code ec;
        if (!std::filesystem::exists(element, ec))
            return kErrFileNotFound;
        if (std::filesystem::is_directory(element, ec))
            return kErrInvalidFile;
    }

    // The parent number is narrowed to 32 bits, the width of registry handles.
    MciCoreSlot slot = acquireCore(static_cast<int32_t>(parent));
    if (!slot.core)
        return kErrCannotLoadDriver;
    auto device = std::make_unique<MciDevice>(deviceType);
    const int rc = device->open(slot, element, isStream);
    // A failed open returns the core to the idle list, where a later open can reuse it.
    if (rc != kOk) {
        recycleCore(std::move(slot));
        return rc;
    }
    // The device is stored only after it opened, so devices_ holds only open devices.
    devices_[key] = std::move(device);
    return kOk;
}

int MciSystem::captureFrame(const std::string& alias, RawFrame& frame)
{
    // Unlike send, this lookup does not tell the device a command arrived.
    const auto it = devices_.find(toLower(alias));
    if (it == devices_.end())
        return kErrInvalidDeviceName;
    return it->second->captureFrame(frame);
}

int MciSystem::close(const std::string& name)
{
    // "close all" offers every core for reuse; recycleCore keeps at most kMaxIdleCores of them.
    if (toLower(name) == "all") {
        for (auto& [alias, device] : devices_)
            recycleCore(device->release());
        devices_.clear();
        return kOk;
    }
    const auto it = devices_.find(toLower(name));
    if (it == devices_.end())
        return kErrInvalidDeviceName;
    // release hands back the device's core before erase destroys the device.
    recycleCore(it->second->release());
    devices_.erase(it);
    return kOk;
}

int MciSystem::dispatch(MciDevice& device, const MciCommand& cmd, std::string& reply)
{
    const std::string& verb = cmd.verb;
    if (verb == "play") {
        std::optional<int64_t> from, to;
        bool repeat = false, wait = false;
        // Options may come in any order; a repeated from or to keeps the last value, and an absent
        // one stays an empty optional.
        for (size_t i = 0; i < cmd.words.size(); ++i) {
            const std::string w = cmd.lowerWord(i);
            int64_t v = 0;
            if (w == "from" || w == "to") {
                if (int rc = integerAfter(cmd, i, v); rc != kOk)
                    return rc;
                (w == "from" ? from : to) = v;
                ++i;
            } else if (w == "repeat") {
                repeat = true;
            } else if (w == "wait") {
                wait = true;
            } else if (w != "notify") {
                return kErrUnrecognizedKeyword;
            }
        }
        return device.play(from, to, repeat, wait);
    }
    // These three verbs take no words other than wait or notify.
    if (verb == "pause" || verb == "resume" || verb == "stop") {
        for (size_t i = 0; i < cmd.words.size(); ++i)
            if (!isIgnorable(cmd.lowerWord(i)))
                return kErrUnrecognizedKeyword;
        return verb == "pause" ? device.pause() : verb == "resume" ? device.resume() : device.stop();
    }
    if (verb == "seek") {
        // The forms are "seek to start", "seek to end" and "seek to N"; any words after the third
        // must be wait or notify.
        if (!cmd.isWord(0, "to"))
            return cmd.words.empty() ? kErrMissingParameter : kErrUnrecognizedKeyword;
        for (size_t i = 2; i < cmd.words.size(); ++i)
            if (!isIgnorable(cmd.lowerWord(i)))
                return kErrUnrecognizedKeyword;
        if (cmd.isWord(1, "start"))
            return device.seekToStart();
        if (cmd.isWord(1, "end"))
            return device.seekToEnd();
        int64_t v = 0;
        // Index 0 is "to", so this reads word 1; "seek x to" alone gives kErrMissingParameter
        // here.
        if (int rc = integerAfter(cmd, 0, v); rc != kOk)
            return rc;
        return device.seek(v);
    }
    if (verb == "step") {
        // Example: "step by 3 reverse" calls step(-3), and a plain "step" calls step(1).
        int64_t by = 1;
        bool reverse = false;
        for (size_t i = 0; i < cmd.words.size(); ++i) {
            const std::string w = cmd.lowerWord(i);
            if (w == "by") {
                if (int rc = integerAfter(cmd, i, by); rc != kOk)
                    return rc;
                ++i;
            } else if (w == "reverse") {
                reverse = true;
            } else if (!isIgnorable(w)) {
                return kErrUnrecognizedKeyword;
            }
        }
        return device.step(reverse ? -by : by);
    }
    if (verb == "status")
        return status(device, cmd, reply);
    if (verb == "set")
        return set(device, cmd);
    if (verb == "setaudio") {
        size_t i = 0;
        // Accepts both "setaudio x volume to 500" and "setaudio x volume 500".
        if (!cmd.isWord(i, "volume"))
            return cmd.words.empty() ? kErrMissingParameter : kErrUnrecognizedKeyword;
        ++i;
        if (cmd.isWord(i, "to"))
            ++i;
        if (i >= cmd.words.size())
            return kErrMissingParameter;
        const auto v = parseInteger(cmd.words[i]);
        if (!v)
            return kErrBadInteger;
        return device.setVolume(*v);
    }
    if (verb == "put") {
        size_t i = 0;
        // Accepts "put x window at" or "put x destination client at" followed by four integers;
        // client is optional.
        if (!(cmd.isWord(i, "window") || cmd.isWord(i, "destination")))
            return cmd.words.empty() ? kErrMissingParameter : kErrUnrecognizedKeyword;
        ++i;
        if (cmd.isWord(i, "client"))
            ++i;
        if (!cmd.isWord(i, "at"))
            return kErrMissingParameter;
        int64_t r[4];
        for (int k = 0; k < 4; ++k) {
            // Word i is "at", so the four numbers are words i+1 to i+4.
            const size_t at = i + 1 + k;
            if (at >= cmd.words.size())
                return kErrMissingParameter;
            const auto v = parseInteger(cmd.words[at]);
            if (!v)
                return kErrBadInteger;
            r[k] = *v;
        }
        // Anything after the four numbers must be wait or notify.
        for (size_t k = i + 5; k < cmd.words.size(); ++k)
            if (!isIgnorable(cmd.lowerWord(k)))
                return kErrUnrecognizedKeyword;
        return device.putWindow(r[0], r[1], r[2], r[3]);
    }
    if (verb == "where") {
        // "where source" must stand alone; "where destination" may add max and nothing else.
        if (cmd.isWord(0, "source") && cmd.words.size() == 1)
            return device.whereSource(reply);
        if (cmd.isWord(0, "destination")) {
            const bool max = cmd.isWord(1, "max");
            // Example: "where destination max" has 2 words and is allowed; "where destination max
            // wait" has 3 and is refused, as wait is not dropped here.
            if (cmd.words.size() > (max ? 2u : 1u))
                return kErrUnrecognizedKeyword;
            return device.whereDestination(max, reply);
        }
        return cmd.words.empty() ? kErrMissingParameter : kErrUnrecognizedKeyword;
    }
    return kErrUnrecognizedCommand;
}

int MciSystem::status(MciDevice& device, const MciCommand& cmd, std::string& reply)
{
    // Words are lower-cased and wait or notify dropped first, so "status x mode wait" reads as
    // "mode".
    std::vector<std::string> item;
    for (size_t i = 0; i < cmd.words.size(); ++i)
        if (!isIgnorable(cmd.lowerWord(i)))
            item.push_back(cmd.lowerWord(i));
    if (item.empty())
        return kErrMissingParameter;
    const std::string& first = item[0];
    std::optional<int64_t> track;
    // "length track N" and "position track N" need exactly three words; a bare length or position
    // leaves track empty.
    if ((first == "length" || first == "position") && item.size() > 1) {
        if (item.size() != 3 || item[1] != "track")
            return kErrUnrecognizedKeyword;
        track = parseInteger(item[2]);
        if (!track)
            return kErrBadInteger;
    } else if (item.size() > 1) {
        // Other items of several words are matched as one space-joined phrase.
        std::string joined = first;
        for (size_t i = 1; i < item.size(); ++i)
            joined += " " + item[i];
        if (joined == "frame rate")
            return device.statusFrameRate(reply);
        if (joined == "time format")
            return device.statusTimeFormat(reply);
        if (joined == "number of tracks")
            return device.statusNumberOfTracks(reply);
        return kErrUnrecognizedKeyword;
    }
    if (first == "mode")
        return device.statusMode(reply);
    if (first == "length")
        return device.statusLength(track, reply);
    if (first == "position")
        return device.statusPosition(track, reply);
    if (first == "volume")
        return device.statusVolume(reply);
    if (first == "speed")
        return device.statusSpeed(reply);
    if (first == "audio")
        return device.statusAudio(reply);
    if (first == "ready") {
        // Answered here for every device, without asking the device.
        reply = "true";
        return kOk;
    }
    return kErrUnrecognizedKeyword;
}

int MciSystem::set(MciDevice& device, const MciCommand& cmd)
{
    // Same filtering as in status: lower case, without wait or notify.
    std::vector<std::string> item;
    for (size_t i = 0; i < cmd.words.size(); ++i)
        if (!isIgnorable(cmd.lowerWord(i)))
            item.push_back(cmd.lowerWord(i));
    if (item.empty())
        return kErrMissingParameter;
    if (item[0] == "time") {
        // Only "set x time format F" is accepted, and F is passed on in lower case.
        if (item.size() != 3 || item[1] != "format")
            return item.size() < 3 ? kErrMissingParameter : kErrUnrecognizedKeyword;
        return device.setTimeFormat(item[2]);
    }
    if (item[0] == "speed") {
        if (item.size() != 2)
            return item.size() < 2 ? kErrMissingParameter : kErrUnrecognizedKeyword;
        const auto v = parseInteger(item[1]);
        return v ? device.setSpeed(*v) : kErrBadInteger;
    }
    if (item[0] == "audio") {
        size_t i = 1;
        // "set x audio all on" and "set x audio on" mean the same; exactly one word must follow.
        if (i < item.size() && item[i] == "all")
            ++i;
        // Example: "audio" alone gives i = 1, not below size 1, so kErrMissingParameter; "audio on
        // off" gives kErrUnrecognizedKeyword.
        if (i + 1 != item.size())
            return i >= item.size() ? kErrMissingParameter : kErrUnrecognizedKeyword;
        if (item[i] == "on")
            return device.setAudio(true);
        if (item[i] == "off")
            return device.setAudio(false);
        return kErrBadConstant;
    }
    return kErrUnrecognizedKeyword;
}

}  // namespace mci

int mciSendString(const std::string& command, std::string* reply)
{
    // Every call goes to the single process-wide interpreter, so a device opened by one call is
    // seen by the next.
    return mci::MciSystem::instance().send(command, reply);
}
