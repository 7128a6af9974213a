// ChildProcess: runs a program from an argument vector (never through a shell) and waits for it,
// with a stop check, a time limit and the output captured, discarded or passed on.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace process {

struct Spawn
{
    std::vector<std::string> argv;   // argv[0]: the program's path, or a name when searchPath
    bool searchPath = false;         // argv[0] is looked up on PATH
    std::string workingFolder;       // empty: the current folder
    // Capture: standard output and standard error interleaved into Outcome::output. Separate:
    // standard output into Outcome::output (or into `outputFile` when it is set, created or
    // truncated) and standard error into Outcome::errors.
    enum class Output { Discard, Capture, Separate, ToStandardError } output = Output::Discard;
    std::string outputFile;
    // "NAME=value" entries that replace or add to the caller's environment for the child.
    std::vector<std::string> environment;
    // In a process group of its own, so that a stop ends everything it started. Without it the
    // child stays in the caller's group and receives what the caller's group receives.
    bool ownGroup = true;
    // Signals the caller blocks or ignores are reset to their defaults in the child.
    bool defaultSignals = true;
};

struct Outcome
{
    enum class How { NotStarted, Exited, Signalled, Stopped, TimedOut };
    How how = How::NotStarted;
    // When Exited; after a stop or a time limit, the status the child exited with when it ended
    // on the signal by itself (-1 when the signal ended it).
    int exitCode = -1;
    std::string output;    // Capture: both streams interleaved; Separate: standard output
    std::string errors;    // Separate: standard error

    bool succeeded() const { return how == How::Exited && exitCode == 0; }
};

// Starts the program and waits until it ends. `keepWaiting` is asked before the start and about
// every 50 ms while the child runs; when it answers false the child (and its group) is sent
// SIGTERM, then SIGKILL if it is still there after two seconds, and the outcome is Stopped.
// A positive `timeLimitSeconds` ends the child the same way once passed (TimedOut).
Outcome run(const Spawn &spawn, const std::function<bool()> &keepWaiting = {}, double timeLimitSeconds = 0);

} // namespace process
