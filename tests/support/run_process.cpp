// Child processes and temporary folders for tests.
#include "run_process.h"

#include "ChildProcess.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options) {
    process::Spawn spawn;
    if (options.fileSizeLimit > 0) {
        // An ignored signal stays ignored across exec, and the limit is inherited.
        spawn.argv = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f \"$1\" || exit 126; shift; exec \"$@\"", "sh",
                      std::to_string(options.fileSizeLimit / 512)};
        spawn.defaultSignals = false;
    }
    spawn.argv.push_back(program);
    spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
    spawn.workingFolder = options.cwd;
    spawn.output = process::Spawn::Output::Separate;
    spawn.outputFile = options.stdoutFile;
    spawn.ownGroup = false;
    const process::Outcome outcome = process::run(spawn);
    // A helper that cannot even start would leave empty output on both sides of a comparison.
    if (outcome.how == process::Outcome::How::NotStarted)
        throw std::runtime_error("cannot start " + program);
    return {outcome.how == process::Outcome::How::Exited ? outcome.exitCode : -1, outcome.output, outcome.errors};
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "trimvale-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {

bool fileUnder(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == name)
            return true;
    return false;
}

} // namespace

int stopWhileWriting(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& path, const std::string& name, bool wholeGroup) {
    process::Spawn spawn;
    spawn.argv.push_back(program);
    spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
    spawn.workingFolder = cwd;
    spawn.environment = {"PATH=" + path};
    // The whole group is what the user's stop ends; without a group of its own only the
    // program itself receives the signal, as when something else kills it.
    spawn.ownGroup = wholeGroup;
    const process::Outcome outcome = process::run(spawn, [&] { return !fileUnder(cwd, name); });
    if (outcome.how != process::Outcome::How::Stopped)
        return -2;
    return outcome.exitCode;
}

} // namespace testsupport
