// Opening and closing of libmpg123 decoders.
#include "Mpg123Handle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace mpegaudio {

namespace {

// 2^20 bytes: the buffer's size, and the request size from which reads go straight to the caller.
constexpr size_t kBufferSize = size_t(1) << 20;

// Reader that libmpg123 calls instead of its own: bytes come from the buffer, refilled by one
// large read when it runs dry. It returns the bytes given, fewer at end of file, or -1 when a read
// fails before any byte was given.
ssize_t readSource(void* handle, void* out, size_t count)
{
    auto& s = *static_cast<Mpg123Handle::Source*>(handle);
    auto* to = static_cast<unsigned char*>(out);
    size_t done = 0;
    while (done < count) {
        if (s.used == s.filled) {
            // Reads larger than the buffer go straight to the caller.
            if (count - done >= kBufferSize) {
                const ssize_t got = ::read(s.fd, to + done, count - done);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    return done > 0 ? ssize_t(done) : -1;
                if (got == 0)
                    break;
                done += size_t(got);
                s.position += got;
                // An empty buffer keeps position - used equal to the file offset of its first
                // byte, as seekSource needs.
                s.used = s.filled = 0;
                continue;
            }
            const ssize_t got = ::read(s.fd, s.buffer.get(), kBufferSize);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return done > 0 ? ssize_t(done) : -1;
            if (got == 0)
                break;
            s.used = 0;
            s.filled = size_t(got);
        }
        const size_t take = std::min(count - done, s.filled - s.used);
        std::memcpy(to + done, s.buffer.get() + s.used, take);
        s.used += take;
        done += take;
        s.position += off_t(take);
    }
    return ssize_t(done);
}

// Seeker for libmpg123: SEEK_END asks the system, the other origins are worked out from the
// position handed out so far.
off_t seekSource(void* handle, off_t offset, int whence)
{
    auto& s = *static_cast<Mpg123Handle::Source*>(handle);
    off_t target;
    if (whence == SEEK_SET)
        target = offset;
    else if (whence == SEEK_CUR)
        target = s.position + offset;
    else
        target = ::lseek(s.fd, offset, SEEK_END);
    if (target < 0)
        return -1;
    // A target inside the buffer keeps it; anything else reads afresh from there.
    const off_t bufferStart = s.position - off_t(s.used);
    // Example: position 5000, used 1000 and filled 4096 mean the buffer covers 4000 to 8096; a
    // seek to 6000 sets used to 2000 and reads nothing.
    if (target >= bufferStart && target <= bufferStart + off_t(s.filled)) {
        s.used = size_t(target - bufferStart);
        s.position = target;
        // The descriptor goes back to the buffer's end, where the next refill continues, since a
        // SEEK_END lookup may have moved it.
        if (::lseek(s.fd, bufferStart + off_t(s.filled), SEEK_SET) < 0)
            return -1;
        return target;
    }
    if (::lseek(s.fd, target, SEEK_SET) < 0)
        return -1;
    s.used = s.filled = 0;
    s.position = target;
    return target;
}

}  // namespace

// mpg123_init runs once per process, before the first handle is made, even when threads race here.
Mpg123Handle::Mpg123Handle(const std::string& path, bool gapless)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_)
        return;
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (!gapless)
        mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    // Every rate and channel count is accepted, always as 16-bit signed samples.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    source_.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source_.fd < 0)
        return;
    source_.buffer.reset(new unsigned char[kBufferSize]);
    // libmpg123 reads through readSource and seekSource with the address of source_, which must
    // therefore not move while the handle is open.
    open_ = mpg123_replace_reader_handle(handle_, readSource, seekSource, nullptr) == MPG123_OK
        && mpg123_open_handle(handle_, &source_) == MPG123_OK;
}

// The stream is closed only when it was opened, then the handle freed, and only then the file it
// read from.
Mpg123Handle::~Mpg123Handle()
{
    if (handle_) {
        if (open_)
            mpg123_close(handle_);
        mpg123_delete(handle_);
    }
    if (source_.fd >= 0)
        ::close(source_.fd);
}

}  // namespace mpegaudio
