// ToolRunner: runs one tool at a time as a child process with an argument vector, or joins
// files in-process, while window events keep running and a stop press is honoured.
#pragma once

#include "cut/ToolCommand.h"

#include <QString>

#include <functional>

// Waiting never freezes the windows and never spins: the runner sleeps on the child (or on its
// output pipe) for at most 50 ms at a time and lets window events run in between. When the
// stop check answers true the running tool and everything it started (its process group) is
// ended, and the call returns Stopped.
class ToolRunner
{
public:
    enum class Result { Finished, Stopped, NotStarted };

    // Folder the tools run in; bare names in commands are resolved there. Empty: the current
    // folder.
    void setWorkingFolder(const QString &folder) { m_workingFolder = folder; }
    QString workingFolder() const { return m_workingFolder; }
    void setEventPump(std::function<void()> pump) { m_pump = std::move(pump); }
    void setStopCheck(std::function<bool()> check) { m_stopCheck = std::move(check); }
    // Tools' console output goes to this program's standard error instead of being dropped.
    void setPassOutput(bool on) { m_passOutput = on; }

    // Runs the command and returns when it has ended. `show` has no meaning for console tools
    // here: they never open a window.
    Result shellWait(const ToolCommand &command, bool show = false);
    // Runs the command with standard output and standard error collected into one text, and
    // returns all of it, including what the tool wrote just before it ended.
    QString getCmdOutput(const ToolCommand &command);

    // Exit status of the last command that finished; -1 when it did not exit normally.
    // A concatenation gives 0 when every input was copied whole (for MPEG audio: all its frames),
    // 1 otherwise.
    int lastExitCode() const { return m_lastExitCode; }

    // The join of a Concatenate command (inputs in order into the target). A target named .mp3
    // or .mp2 gets one clean MPEG audio stream: the first input's ID3v2 tag, then the frames of
    // all inputs under a new length header, without the inputs' other tags and length headers
    // (see mpegaudio::joinMpegAudio). Any other target gets the bytes as they are. A stop or a
    // failure of an MPEG audio join leaves no target behind.
    Result concatenate(const ToolCommand &command);

private:
    Result joinMpegAudio(const ToolCommand &command, const QByteArray &target);
    Result run(const ToolCommand &command, QString *output);
    QString resolve(const QString &name) const;
    bool stopRequested() const { return m_stopCheck && m_stopCheck(); }
    void pump() const;

    QString m_workingFolder;
    std::function<void()> m_pump;
    std::function<bool()> m_stopCheck;
    bool m_passOutput = false;
    int m_lastExitCode = -1;
};
