// Tool processes of the outside roles.
#include "tool_process.h"

#include "ChildProcess.h"

#include <csignal>

namespace outside {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

void onStopSignal(int signal) {
    g_stopSignal = signal;
}

} // namespace

void catchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;   // no restart: a blocked wait returns and the stop check sees the signal
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &sa, nullptr);
}

int stopSignal() {
    return g_stopSignal;
}

ToolRun runTool(const std::vector<std::string>& argv) {
    ToolRun run;
    process::Spawn spawn;
    spawn.argv = argv;
    spawn.searchPath = true;
    spawn.output = process::Spawn::Output::Capture;
    // The tool stays in our process group: a stop sent to the group reaches it too; one sent to
    // this process alone ends it through the stop check.
    spawn.ownGroup = false;
    spawn.defaultSignals = false;
    const process::Outcome outcome = process::run(spawn, [] { return g_stopSignal == 0; });
    run.output = outcome.output;
    if (outcome.how == process::Outcome::How::Exited)
        run.exitCode = outcome.exitCode;
    return run;
}

} // namespace outside
