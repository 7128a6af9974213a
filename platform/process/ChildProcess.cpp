// ChildProcess: posix_spawn, a pidfd to sleep on, and an orderly end.
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The running process's environment, which the child's is built from.
extern char **environ;

namespace process {

namespace {

// Each wait on the child or the pipes lasts at most 50 ms; after SIGTERM the child gets 2000 ms,
// 40 such slices, before SIGKILL.
constexpr int kWaitSliceMs = 50;
constexpr int kTermGraceMs = 2000;

// A descriptor that turns readable when the child ends, or -1 when the call is unknown at build
// time or fails.
int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Waits up to `ms` for the child to end; true when it has (the status is then collected).
bool waitChild(pid_t pid, int pidfd, int ms, int &status)
{
    // A pidfd wakes it as soon as the child ends; without one it sleeps the whole `ms`. With ms 0
    // it only checks.
    if (ms > 0) {
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, ms);
        } else {
            ::usleep(useconds_t(ms) * 1000);
        }
    }
    pid_t got;
    do
        got = ::waitpid(pid, &status, WNOHANG);
    while (got < 0 && errno == EINTR);
    // A waitpid error also counts as ended, so callers never wait on a child that cannot be
    // collected.
    return got == pid || got < 0;
}

// SIGTERM to the child (its group when it has one), SIGKILL when it lingers.
void endChild(pid_t pid, int pidfd, bool group, int &status)
{
    // A negative pid signals the whole group, which run() makes with the child as its leader when
    // ownGroup is set.
    const pid_t target = group ? -pid : pid;
    ::kill(target, SIGTERM);
    for (int waited = 0; waited < kTermGraceMs; waited += kWaitSliceMs)
        if (waitChild(pid, pidfd, kWaitSliceMs, status))
            return;
    ::kill(target, SIGKILL);
    // After SIGKILL it blocks until the child is reaped, retrying interrupted waits.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

Outcome run(const Spawn &spawn, const std::function<bool()> &keepWaiting, double timeLimitSeconds)
{
    Outcome outcome;
    // An empty program name, or a stop already asked for, starts nothing and returns the default
    // Outcome.
    if (spawn.argv.empty() || spawn.argv[0].empty())
        return outcome;
    if (keepWaiting && !keepWaiting())
        return outcome;

    std::vector<char *> argv;
    for (const std::string &a : spawn.argv)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    // Pipe 0 carries standard output (both streams when interleaved), pipe 1 standard error.
    int pipes[2][2] = {{-1, -1}, {-1, -1}};
    const bool capture = spawn.output == Spawn::Output::Capture;
    const bool separate = spawn.output == Spawn::Output::Separate;
    const bool toFile = separate && !spawn.outputFile.empty();
    // Pipes are made only for streams the caller reads; O_CLOEXEC keeps them out of the child
    // except the dup2 copies on its descriptors 1 and 2.
    if ((capture || (separate && !toFile)) && ::pipe2(pipes[0], O_CLOEXEC) != 0)
        return outcome;
    // When the error pipe fails, the output pipe made just before is closed.
    if (separate && ::pipe2(pipes[1], O_CLOEXEC) != 0) {
        for (int fd : {pipes[0][0], pipes[0][1]})
            if (fd >= 0)
                ::close(fd);
        return outcome;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null in every mode.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    switch (spawn.output) {
    case Spawn::Output::Capture:
        posix_spawn_file_actions_adddup2(&actions, pipes[0][1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipes[0][1], 2);
        break;
    case Spawn::Output::Separate:
        if (toFile)
            posix_spawn_file_actions_addopen(&actions, 1, spawn.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        else
            posix_spawn_file_actions_adddup2(&actions, pipes[0][1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipes[1][1], 2);
        break;
    case Spawn::Output::ToStandardError:
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
        break;
    case Spawn::Output::Discard:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        break;
    }
    if (!spawn.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, spawn.workingFolder.c_str());

    // The caller's environment with the given entries replacing those of the same name.
    std::vector<char *> envp;
    // Example: PATH=/bin inherited and PATH=/usr/bin given drop the inherited entry and append the
    // given one.
    for (char **e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string &own : spawn.environment)
            replaced = replaced || (own.size() > name.size() && own.compare(0, name.size(), name) == 0 && own[name.size()] == '=');
        if (!replaced)
            envp.push_back(*e);
    }
    for (const std::string &own : spawn.environment)
        envp.push_back(const_cast<char *>(own.c_str()));
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    short flags = 0;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Signal dispositions go back to default and none stay blocked in the child.
    if (spawn.defaultSignals) {
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
        flags |= POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    }
    if (spawn.ownGroup) {
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    const int rc = spawn.searchPath ? ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data())
                                    : ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    int readFds[2] = {pipes[0][0], pipes[1][0]};
    // The parent drops its write ends at once, so each read end sees end of file when the child's
    // copies close.
    for (auto &p : pipes)
        if (p[1] >= 0)
            ::close(p[1]);
    if (rc != 0) {
        for (int fd : readFds)
            if (fd >= 0)
                ::close(fd);
        return outcome;
    }

    const auto started = std::chrono::steady_clock::now();
    const int pidfd = openPidFd(pid);
    std::string *sinks[2] = {&outcome.output, &outcome.errors};
    bool ended = false;
    int status = 0;
    outcome.how = Outcome::How::Exited;
    for (;;) {
        const bool reading = readFds[0] >= 0 || readFds[1] >= 0;
        // poll skips a read end or pidfd of -1; after it the child is checked without waiting.
        if (reading) {
            // Sleep on the pipes and the child together; read whatever arrived.
            pollfd fds[3] = {{readFds[0], POLLIN, 0}, {readFds[1], POLLIN, 0}, {pidfd, POLLIN, 0}};
            ::poll(fds, 3, kWaitSliceMs);
            for (int i = 0; i < 2; ++i) {
                if (readFds[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[65536];
                const ssize_t got = ::read(readFds[i], buffer, sizeof buffer);
                if (got > 0) {
                    sinks[i]->append(buffer, size_t(got));
                } else if (got == 0 || errno != EINTR) {
                    ::close(readFds[i]);
                    readFds[i] = -1;
                }
            }
            if (!ended)
                ended = waitChild(pid, -1, 0, status);
        } else if (!ended) {
            ended = waitChild(pid, pidfd, kWaitSliceMs, status);
        }
        // The loop ends only when the child is collected and both pipes are closed, so output left
        // in them is read in full.
        if (ended && readFds[0] < 0 && readFds[1] < 0)
            break;
        // The limit counts from the spawn; 0 or less sets none.
        const bool late = timeLimitSeconds > 0
            && std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() > timeLimitSeconds;
        if (late || (keepWaiting && !keepWaiting())) {
            // A collected child is not signalled again.
            if (!ended)
                endChild(pid, pidfd, spawn.ownGroup, status);
            outcome.how = late ? Outcome::How::TimedOut : Outcome::How::Stopped;
            break;
        }
    }
    for (int fd : readFds)
        if (fd >= 0)
            ::close(fd);
    if (pidfd >= 0)
        ::close(pidfd);
    // A timeout or stop keeps its reason even when the child then died of a signal; otherwise a
    // signal death turns Exited into Signalled.
    if (WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    else if (outcome.how == Outcome::How::Exited)
        outcome.how = Outcome::How::Signalled;
    return outcome;
}

} // namespace process
