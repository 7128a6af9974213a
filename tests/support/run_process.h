// Runs a program as a real child process with an argument vector (no shell) and collects its
// exit status and output; and a temporary folder that removes itself.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    int exitCode = -1;      // -1 when the child did not exit normally
    std::string out;        // standard output (empty when it went to a file)
    std::string err;        // standard error
};

struct RunOptions {
    std::string cwd;          // folder to run in; empty keeps the current one
    std::string stdoutFile;   // when set, standard output is this file (created or truncated)
    // When above 0, no file the program writes may grow past this many bytes (rounded down to
    // 512-byte blocks): a write beyond fails with EFBIG as on a full disk, and the program is
    // not killed for it (SIGXFSZ is ignored). The stand-in for a full disk in the tests.
    long long fileSizeLimit = 0;
};

// Throws std::runtime_error when the program cannot be started (the path is not searched).
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options = {});

// Starts `program` with `args` in its own process group, in `cwd`, with PATH set to `path`;
// waits until a file named `name` appears under `cwd` while it runs, then sends SIGTERM to its
// whole group or to it alone, and waits for it (SIGKILL after two seconds). The exit status when it exited on its own
// (-1 when it was killed by a signal, -2 when the file never appeared).
int stopWhileWriting(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& path, const std::string& name, bool wholeGroup);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace testsupport
