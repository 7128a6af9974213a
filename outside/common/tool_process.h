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

// argv[0] is looked up on PATH. Standard input is /dev/null.
ToolRun runTool(const std::vector<std::string>& argv);

} // namespace outside
