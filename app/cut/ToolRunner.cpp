// ToolRunner: tools run through the shared child-process helper, and the in-process joins that
// stand in for "copy /B": MPEG audio as one clean stream, anything else byte for byte.
#include "cut/ToolRunner.h"

#include "ChildProcess.h"
#include "Mp3Join.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// The most one copy_file_range call moves (16 MiB); pump and the stop check run after each slice,
// so a stop waits at most one slice.
constexpr off_t kCopySlice = off_t(16) << 20;

// Writes all of data, retrying after interruption and resuming after short writes; an error or a
// zero-byte write gives false.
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

// Relative names are joined to the working folder: with /music/ set, ~tmpCvt.mp3 becomes
// /music/~tmpCvt.mp3. Absolute names, and any name when no folder is set, stay as given.
QString ToolRunner::resolve(const QString &name) const
{
    if (m_workingFolder.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return QDir(m_workingFolder).filePath(name);
}

// Runs without capturing output; the bool argument has no effect here.
ToolRunner::Result ToolRunner::shellWait(const ToolCommand &command, bool)
{
    return run(command, nullptr);
}

// Returns the captured output even when the tool fails; it stays empty when the program name is
// empty.
QString ToolRunner::getCmdOutput(const ToolCommand &command)
{
    QString output;
    run(command, &output);
    return output;
}

ToolRunner::Result ToolRunner::run(const ToolCommand &command, QString *output)
{
    // The exit code starts at -1 and is set only when the tool exits normally, so runs that do not
    // start, are stopped, time out or end by a signal all leave -1.
    m_lastExitCode = -1;
    if (command.kind == ToolCommand::Kind::Concatenate)
        return concatenate(command);
    if (command.program.isEmpty())
        return Result::NotStarted;

    process::Spawn spawn;
    spawn.argv.push_back(QFile::encodeName(command.program).toStdString());
    for (const QString &a : command.arguments)
        spawn.argv.push_back(QFile::encodeName(a).toStdString());
    spawn.workingFolder = QFile::encodeName(m_workingFolder).toStdString();
    // Output is captured only when the caller asks for it; otherwise it goes to standard error
    // when passing is on, or is discarded.
    spawn.output = output ? process::Spawn::Output::Capture
                          : m_passOutput ? process::Spawn::Output::ToStandardError : process::Spawn::Output::Discard;
    bool started = false;
    const process::Outcome outcome = process::run(spawn, [this, &started] {
        // Asked once before the start: a stop pressed before the tool runs is seen at the next step.
        if (!started) {
            started = true;
            return true;
        }
        pump();
        return !stopRequested();
    });
    if (output)
        *output = QString::fromUtf8(outcome.output);
    switch (outcome.how) {
    case process::Outcome::How::NotStarted:
        return Result::NotStarted;
    case process::Outcome::How::Stopped:
    // A timeout is reported the same way as a stop.
    case process::Outcome::How::TimedOut:
        return Result::Stopped;
    case process::Outcome::How::Exited:
        m_lastExitCode = outcome.exitCode;
        return Result::Finished;
    case process::Outcome::How::Signalled:
        break;
    }
    return Result::Finished;
}

ToolRunner::Result ToolRunner::concatenate(const ToolCommand &command)
{
    // The exit code is preset to 1, so an output file that cannot be opened reports Finished with
    // code 1.
    m_lastExitCode = 1;
    const QByteArray target = QFile::encodeName(resolve(command.target));
    if (command.mpegAudio)
        return joinMpegAudio(command, target);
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
                // copy_file_range copies inside the kernel; on the listed errors this input
                // switches to plain read and write for the rest of its bytes, retrying the same
                // slice.
                moved = ::copy_file_range(in, nullptr, out, nullptr, size_t(kCopySlice), 0);
                if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL
                                  || errno == EOPNOTSUPP)) {
                    kernelCopy = false;
                    continue;
                }
            } else {
                // The 1 MiB buffer is allocated at the first fallback; later resizes keep it.
                buffer.resize(1 << 20);
                moved = ::read(in, buffer.data(), buffer.size());
                if (moved > 0 && !writeAll(out, buffer.data(), size_t(moved)))
                    moved = -1;
            }
            if (moved < 0 && errno == EINTR)
                continue;
            // Zero bytes means this input is done; a negative result marks the whole join failed
            // and ends it after this input is closed.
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
    // A failing close also counts, since write errors can surface only there; exit code 0 means
    // every input was copied completely.
    if (::close(out) != 0)
        ok = false;
    m_lastExitCode = ok ? 0 : 1;
    return Result::Finished;
}

ToolRunner::Result ToolRunner::joinMpegAudio(const ToolCommand &command, const QByteArray &target)
{
    // A byte-for-byte copy would leave the later files' tags and length headers inside the
    // stream and keep the first file's length header, which then gives readers a wrong length.
    std::vector<std::string> inputs;
    for (const QString &input : command.arguments)
        inputs.push_back(QFile::encodeName(resolve(input)).toStdString());
    bool stopped = false;
    std::string error;
    // Each callback pumps and checks for a stop; a stop returns Stopped before ok is looked at,
    // and the error text is printed only when output passing is on.
    const bool ok = mpegaudio::joinMpegAudio(inputs, target.toStdString(), [this, &stopped] {
        pump();
        stopped = stopRequested();
        return !stopped;
    }, &error);
    if (stopped)
        return Result::Stopped;
    if (!ok && m_passOutput)
        std::fprintf(stderr, "%s\n", error.c_str());
    m_lastExitCode = ok ? 0 : 1;
    return Result::Finished;
}
