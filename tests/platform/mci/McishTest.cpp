// The mcish console program: arguments or standard input in, one "code<TAB>reply" line out.
#include "TestMedia.h"
#include "run_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using testmedia::Kind;

namespace {

// Each vector entry becomes one argument after "--ao null", so every command string reaches mcish
// whole, spaces and quotes included; runProcess hands back the exit code with standard output and
// standard error.
testsupport::ProcessResult mcish(const std::vector<std::string>& commands)
{
    std::vector<std::string> args = {"--ao", "null"};
    args.insert(args.end(), commands.begin(), commands.end());
    return testsupport::runProcess(MCISH_PATH, args);
}

// Runs mcish with `input` on its standard input; returns its output and exit status.
std::pair<std::string, int> mcishWithInput(const std::string& input)
{
    // in carries the test's text to the child's standard input; out carries the child's standard
    // output back to the test.
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return {"", -1};
    const pid_t pid = fork();
    // In the child, standard input and output are pointed at the pipes. If execl returns, the
    // program could not be started, and _exit(127) gives a nonzero status instead of running the
    // test's own code in the child.
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl(MCISH_PATH, MCISH_PATH, "--ao", "null", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must close its copy of out[1], or read below would never see end of file. Closing
    // in[1] after the write gives mcish end of input, so it stops reading commands and exits.
    close(in[0]);
    close(out[1]);
    [[maybe_unused]] ssize_t w = write(in[1], input.data(), input.size());
    close(in[1]);
    std::string output;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code and is reported as -1.
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Mcish, PrintsCodeTabReplyPerCommandAndExitsZeroWhenAllSucceed)
{
    const std::string file = testmedia::path(Kind::Video25);
    // With frames as the time format, length reads 100 (4 s at 25 fps). play with wait returns
    // only at frame 25, so position is 25 and mode is already stopped.
    const auto r = mcish({"open \"" + file + "\" type mpegvideo alias v", "set v time format frames",
                          "status v length", "play v from 20 to 25 wait", "status v position",
                          "status v mode", "close v"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0\t\n0\t\n0\t100\n0\t\n0\t25\n0\tstopped\n0\t\n");
}

TEST(Mcish, ExitsOneWhenAnyCommandFails)
{
    // ghost was never opened, so its nonzero code is printed; close all still runs and prints 0,
    // and the one failure makes the exit code 1.
    const auto r = mcish({"status ghost mode", "close all"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "263\t\n0\t\n");
}

TEST(Mcish, ReadsCommandsFromStandardInput)
{
    const std::string file = testmedia::path(Kind::Wav);
    // Five commands give exactly five reply lines, so the empty and blank lines produce none and
    // the CRLF ending does not spoil the open; lengths are in milliseconds by default, so the 3 s
    // WAV reads 3000, and the failing bogus command makes the exit code 1.
    const auto [out, code] = mcishWithInput("open \"" + file + "\" alias w\r\nstatus w length\n"
                                            "\nseek w to 1500\n  \nstatus w position\nbogus w\n");
    EXPECT_EQ(out, "0\t\n0\t3000\n0\t\n0\t1500\n261\t\n");
    EXPECT_EQ(code, 1);
}

}  // namespace
