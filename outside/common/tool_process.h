// Runs a Debian tool from PATH with an argument vector (never a shell) and collects its exit
// status and everything it wrote to standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace outside {

struct ToolRun {
    int exitCode = -1;   // -1 when the tool could not be started or did not exit normally
    std::string output;  // standard output and standard error, interleaved as written
};

// argv[0] is looked up on PATH. Standard input is /dev/null. After a stop signal (see
// catchStopSignals) no tool is started, and a running one is ended (SIGTERM, then SIGKILL) and
// awaited.
ToolRun runTool(const std::vector<std::string>& argv);

// Makes SIGTERM, SIGINT and SIGHUP end the role in order rather than on the spot, so that what
// it made in its scratch folder is removed: the cut engine's stop button ends a role this way.
void catchStopSignals();
// The stop signal that arrived, or 0.
int stopSignal();

} // namespace outside
