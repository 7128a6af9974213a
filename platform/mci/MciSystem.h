// The MCI command-string interface: devices keyed by alias, each command text interpreted and
// answered with a return code (0 = success, MCI error numbers otherwise) and a reply text.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MciCoreSlot.h"

namespace mci {

class MciDevice;
struct MciCommand;

class MciSystem {
public:
    // The one interpreter of the process. Use it from one thread only.
    static MciSystem& instance();

    int send(const std::string& command, std::string* reply);

    // The decoded picture of the device `alias` at the video's own size; a return code.
    int captureFrame(const std::string& alias, RawFrame& frame);

    // mpv audio output for cores created from now on ("null" for silence). The default comes
    // from the environment variable TRIMVALE_MCI_AO, else mpv's own choice.
    void setAudioOutput(const std::string& name) { audioOutput_ = name; }

    // Starts loading the player library on a thread of its own, for a program that will open
    // media soon and has other start-up work to do meanwhile. Opening works without it.
    static void preloadPlayerLibrary();

    // Closes every device and frees every core; call before the widget application ends.
    void shutdown();

    ~MciSystem();

private:
    MciSystem();
    int open(const MciCommand& cmd);
    int close(const std::string& device);
    int dispatch(MciDevice& device, const MciCommand& cmd, std::string& reply);
    int status(MciDevice& device, const MciCommand& cmd, std::string& reply);
    int set(MciDevice& device, const MciCommand& cmd);
    MciCoreSlot acquireCore(int32_t parent);
    void recycleCore(MciCoreSlot slot);

    std::map<std::string, std::unique_ptr<MciDevice>> devices_;  // keyed by lower-case alias
    std::vector<MciCoreSlot> idle_;
    std::string audioOutput_;
};

}  // namespace mci

// Sends one MCI command string; `reply` (may be null) receives the reply text.
int mciSendString(const std::string& command, std::string* reply);
