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
    enum class Output { Discard, Capture, ToStandardError } output = Output::Discard;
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
    int exitCode = -1;     // when Exited
    std::string output;    // standard output and standard error, interleaved (Capture)

    bool succeeded() const { return how == How::Exited && exitCode == 0; }
};

// Starts the program and waits until it ends. `keepWaiting` is asked before the start and about
// every 50 ms while the child runs; when it answers false the child (and its group) is sent
// SIGTERM, then SIGKILL if it is still there after two seconds, and the outcome is Stopped.
// A positive `timeLimitSeconds` ends the child the same way once passed (TimedOut).
Outcome run(const Spawn &spawn, const std::function<bool()> &keepWaiting = {}, double timeLimitSeconds = 0);

} // namespace process
