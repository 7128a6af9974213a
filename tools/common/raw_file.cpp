// RawFile: POSIX descriptor wrapper used by chipsaw, riffclip and riffjoin.
#include "raw_file.h"

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace smalltools {

// stat follows symbolic links, so every spelling that reaches one file yields the same device and
// inode; any stat failure yields nothing.
std::optional<FileId> fileIdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The self-check keeps a self-move from closing the descriptor it is about to take back.
RawFile& RawFile::operator=(RawFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

// On POSIX a folder can be opened read-only, so a descriptor that fstat shows to be a folder is
// closed and the call returns false.
bool RawFile::openRead(const std::string& path) {
    close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode))
        close();
    return fd_ >= 0;
}

bool RawFile::createWrite(const std::string& path) {
    close();
    // The 0666 mode is narrowed by the process umask, as fopen's would be.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

int RawFile::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

// fd_ is reset even when ::close fails, so a descriptor is never closed twice; the return value
// only reports the error.
bool RawFile::close() {
    if (fd_ < 0)
        return true;
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
}

// EINTR is retried; a read error after some bytes returns the count so far, and the error shows on
// the next call as -1.
std::int64_t RawFile::readFull(void* buffer, std::size_t size) {
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd_, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? static_cast<std::int64_t>(done) : -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

bool RawFile::writeAll(const void* buffer, std::size_t size) {
    const auto* p = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Starts in the kernel with steps of at most 1 GiB: for example, size 3 GiB takes three
// copy_file_range calls. A zero from either path means the source has ended.
bool RawFile::copyTo(RawFile& out, std::int64_t size, std::int64_t& copied, char* buffer,
                     std::size_t bufferSize) {
    copied = 0;
    bool inKernel = true;
    while (copied < size) {
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(
            size - copied, inKernel ? std::int64_t{1} << 30 : static_cast<std::int64_t>(bufferSize)));
        if (inKernel) {
            ssize_t n = ::copy_file_range(fd_, nullptr, out.fd_, nullptr, want, 0);
            if (n > 0) {
                copied += n;
                continue;
            }
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            // Pipes, other file systems or kernels without it: copy through user space.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF && errno != EPERM)
                return false;
            // Once it falls back, the rest of this copy goes through `buffer` in steps of at most
            // bufferSize bytes.
            inKernel = false;
            continue;
        }
        std::int64_t got = readFull(buffer, want);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!out.writeAll(buffer, static_cast<std::size_t>(got)))
            return false;
        copied += got;
    }
    return true;
}

// Succeeds only when the resulting position equals `offset` exactly.
bool RawFile::seek(std::int64_t offset) {
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool RawFile::truncate(std::int64_t length) {
    return ::ftruncate(fd_, static_cast<off_t>(length)) == 0;
}

std::optional<FileId> RawFile::id() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::int64_t RawFile::length() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool RawFile::isRegularFile() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// Read by the signal handler, hence volatile; null means no file to remove.
const char* volatile g_unfinished = nullptr;

// Removes the file, restores the default action and raises the signal again, so the program still
// ends as that signal would end it.
extern "C" void removeUnfinished(int sig) {
    if (const char* path = g_unfinished)
        ::unlink(path);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

// Only the pointer is stored, not the text, so the path must stay valid until keepOnSignals() is
// called.
void removeOnSignals(const char* path) {
    g_unfinished = path;
    for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGXFSZ})
        if (std::signal(sig, removeUnfinished) == SIG_IGN)
            std::signal(sig, SIG_IGN);
}

// The handlers stay installed but find nothing to remove.
void keepOnSignals() {
    g_unfinished = nullptr;
}

} // namespace smalltools
