// ToolRunner: child processes through posix_spawn, waited for on a pidfd, and the in-process
// byte concatenation that stands in for "copy /B".
#include "cut/ToolRunner.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kWaitSliceMs = 50;
constexpr int kTermGraceMs = 2000;
constexpr off_t kCopySlice = off_t(16) << 20;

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
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        ::poll(&p, 1, ms);
    } else {
        ::usleep(useconds_t(ms) * 1000);
    }
    pid_t got;
    do
        got = ::waitpid(pid, &status, WNOHANG);
    while (got < 0 && errno == EINTR);
    return got == pid || got < 0;
}

// Ends the child and everything it started: SIGTERM to its group, SIGKILL when it lingers.
void endChild(pid_t pid, int pidfd)
{
    int status = 0;
    ::kill(-pid, SIGTERM);
    for (int waited = 0; waited < kTermGraceMs; waited += kWaitSliceMs)
        if (waitChild(pid, pidfd, kWaitSliceMs, status))
            return;
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= size_t(put);
    }
    return true;
}

} // namespace

void ToolRunner::pump() const
{
    if (m_pump)
        m_pump();
}

QString ToolRunner::resolve(const QString &name) const
{
    if (m_workingFolder.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return QDir(m_workingFolder).filePath(name);
}

ToolRunner::Result ToolRunner::shellWait(const ToolCommand &command, bool)
{
    return run(command, nullptr);
}

QString ToolRunner::getCmdOutput(const ToolCommand &command)
{
    QString output;
    run(command, &output);
    return output;
}

ToolRunner::Result ToolRunner::run(const ToolCommand &command, QString *output)
{
    m_lastExitCode = -1;
    if (command.kind == ToolCommand::Kind::Concatenate)
        return concatenate(command);
    if (command.program.isEmpty())
        return Result::NotStarted;

    std::vector<std::string> words;
    words.push_back(QFile::encodeName(command.program).toStdString());
    for (const QString &a : command.arguments)
        words.push_back(QFile::encodeName(a).toStdString());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return Result::NotStarted;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    } else if (m_passOutput) {
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    const std::string folder = QFile::encodeName(m_workingFolder).toStdString();
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF
                                        | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (pipeFds[1] >= 0)
        ::close(pipeFds[1]);
    if (rc != 0) {
        if (pipeFds[0] >= 0)
            ::close(pipeFds[0]);
        return Result::NotStarted;
    }

    const int pidfd = openPidFd(pid);
    int readFd = pipeFds[0];
    QByteArray collected;
    bool ended = false;
    int status = 0;
    Result result = Result::Finished;
    for (;;) {
        if (readFd >= 0) {
            // Sleep on the pipe and the child together; read whatever arrived.
            pollfd fds[2] = {{readFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
            ::poll(fds, pidfd >= 0 ? 2 : 1, kWaitSliceMs);
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[65536];
                const ssize_t got = ::read(readFd, buffer, sizeof buffer);
                if (got > 0) {
                    collected.append(buffer, got);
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
        pump();
        if (stopRequested()) {
            if (!ended)
                endChild(pid, pidfd);
            result = Result::Stopped;
            break;
        }
    }
    if (readFd >= 0)
        ::close(readFd);
    if (pidfd >= 0)
        ::close(pidfd);
    if (result == Result::Finished && WIFEXITED(status))
        m_lastExitCode = WEXITSTATUS(status);
    if (output)
        *output = QString::fromUtf8(collected);
    return result;
}

ToolRunner::Result ToolRunner::concatenate(const ToolCommand &command)
{
    m_lastExitCode = 1;
    const QByteArray target = QFile::encodeName(resolve(command.target));
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
        return Result::Finished;
    bool ok = true;
    std::vector<char> buffer;
    for (const QString &input : command.arguments) {
        const int in = ::open(QFile::encodeName(resolve(input)).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            ok = false;
            break;
        }
        bool kernelCopy = true;
        for (;;) {
            ssize_t moved;
            if (kernelCopy) {
                moved = ::copy_file_range(in, nullptr, out, nullptr, size_t(kCopySlice), 0);
                if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL
                                  || errno == EOPNOTSUPP)) {
                    kernelCopy = false;
                    continue;
                }
            } else {
                buffer.resize(1 << 20);
                moved = ::read(in, buffer.data(), buffer.size());
                if (moved > 0 && !writeAll(out, buffer.data(), size_t(moved)))
                    moved = -1;
            }
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved <= 0) {
                ok = ok && moved == 0;
                break;
            }
            pump();
            if (stopRequested()) {
                ::close(in);
                ::close(out);
                return Result::Stopped;
            }
        }
        ::close(in);
        if (!ok)
            break;
    }
    if (::close(out) != 0)
        ok = false;
    m_lastExitCode = ok ? 0 : 1;
    return Result::Finished;
}
