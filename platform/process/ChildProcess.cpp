// ChildProcess: posix_spawn, a pidfd to sleep on, and an orderly end.
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace process {

namespace {

constexpr int kWaitSliceMs = 50;
constexpr int kTermGraceMs = 2000;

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
    return got == pid || got < 0;
}

// SIGTERM to the child (its group when it has one), SIGKILL when it lingers.
void endChild(pid_t pid, int pidfd, bool group, int &status)
{
    const pid_t target = group ? -pid : pid;
    ::kill(target, SIGTERM);
    for (int waited = 0; waited < kTermGraceMs; waited += kWaitSliceMs)
        if (waitChild(pid, pidfd, kWaitSliceMs, status))
            return;
    ::kill(target, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

Outcome run(const Spawn &spawn, const std::function<bool()> &keepWaiting, double timeLimitSeconds)
{
    Outcome outcome;
    if (spawn.argv.empty() || spawn.argv[0].empty())
        return outcome;
    if (keepWaiting && !keepWaiting())
        return outcome;

    std::vector<char *> argv;
    for (const std::string &a : spawn.argv)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    const bool capture = spawn.output == Spawn::Output::Capture;
    int pipeFds[2] = {-1, -1};
    if (capture && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return outcome;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    switch (spawn.output) {
    case Spawn::Output::Capture:
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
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

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    short flags = 0;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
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
    const int rc = spawn.searchPath ? ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                                    : ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (pipeFds[1] >= 0)
        ::close(pipeFds[1]);
    if (rc != 0) {
        if (pipeFds[0] >= 0)
            ::close(pipeFds[0]);
        return outcome;
    }

    const auto started = std::chrono::steady_clock::now();
    const int pidfd = openPidFd(pid);
    int readFd = pipeFds[0];
    bool ended = false;
    int status = 0;
    outcome.how = Outcome::How::Exited;
    for (;;) {
        if (readFd >= 0) {
            // Sleep on the pipe and the child together; read whatever arrived.
            pollfd fds[2] = {{readFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
            ::poll(fds, pidfd >= 0 ? 2 : 1, kWaitSliceMs);
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[65536];
                const ssize_t got = ::read(readFd, buffer, sizeof buffer);
                if (got > 0) {
                    outcome.output.append(buffer, size_t(got));
                } else if (got == 0 || errno != EINTR) {
                    ::close(readFd);
                    readFd = -1;
                }
            }
            if (!ended)
                ended = waitChild(pid, -1, 0, status);
        } else if (!ended) {
            ended = waitChild(pid, pidfd, kWaitSliceMs, status);
        }
        if (ended && readFd < 0)
            break;
        const bool late = timeLimitSeconds > 0
            && std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() > timeLimitSeconds;
        if (late || (keepWaiting && !keepWaiting())) {
            if (!ended)
                endChild(pid, pidfd, spawn.ownGroup, status);
            outcome.how = late ? Outcome::How::TimedOut : Outcome::How::Stopped;
            break;
        }
    }
    if (readFd >= 0)
        ::close(readFd);
    if (pidfd >= 0)
        ::close(pidfd);
    if (outcome.how == Outcome::How::Exited) {
        if (WIFEXITED(status))
            outcome.exitCode = WEXITSTATUS(status);
        else
            outcome.how = Outcome::How::Signalled;
    }
    return outcome;
}

} // namespace process
