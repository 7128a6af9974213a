// mcish: sends MCI command strings (arguments, or one per line on standard input, blank lines
// skipped) and prints one line per command: its return code, a tab, and the reply text.
#include "MciSystem.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: mcish [--ao NAME] [--time] [COMMAND ...]\n"
                 "  Without commands, reads one command per line from standard input.\n"
                 "  --ao NAME  mpv audio output (\"null\" for silence)\n"
                 "  --time     print each command's time in microseconds to standard error\n");
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> commands;
    bool timed = false;
    // Options are recognised anywhere among the arguments; everything else is a command. A
    // trailing "--ao" with no name after it becomes a command.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--time") == 0) {
            timed = true;
        } else if (std::strcmp(argv[i], "--ao") == 0 && i + 1 < argc) {
            // The audio output is set before any command is sent.
            mci::MciSystem::instance().setAudioOutput(argv[++i]);
        } else if (std::strcmp(argv[i], "--help") == 0) {
            usage();
            return 0;
        } else {
            commands.emplace_back(argv[i]);
        }
    }
    // Standard input is read only when no command was given as an argument.
    const bool fromInput = commands.empty();
    bool allOk = true;
    auto run = [&](const std::string& command) {
        std::string reply;
        // Only the mciSendString call is timed, not the printing.
        const auto start = std::chrono::steady_clock::now();
        const int rc = mciSendString(command, &reply);
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        // Any nonzero return code makes the program exit with 1.
        if (rc != 0)
            allOk = false;
        std::printf("%d\t%s\n", rc, reply.c_str());
        // Flushed at once, so a process reading the output sees each reply as soon as it is made.
        std::fflush(stdout);
        if (timed)
            std::fprintf(stderr, "%lld\t%s\n", static_cast<long long>(us), command.c_str());
    };
    if (fromInput) {
        std::string line;
        while (std::getline(std::cin, line)) {
            // A carriage return is stripped so that CRLF input works.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos)
                continue;  // blank lines are not commands
            run(line);
        }
    } else {
        for (const auto& c : commands)
            run(c);
    }
    // The system is shut down before the exit code is returned.
    mci::MciSystem::instance().shutdown();
    return allOk ? 0 : 1;
}
