// Buffered input stream over a file descriptor; one large buffer, refilled when emptied.
#include "InputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "report.h"

OGM_DEFINE_MODULE()

namespace {
// Reads until length bytes arrived, the end of the file, or an error (counted as 0 bytes).
int64_t read_fully(int fd, unsigned char* to, int64_t length) {
  int64_t got = 0;
  while (got < length) {
    const ssize_t n = ::read(fd, to + got, static_cast<size_t>(length - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return got;
    }
    // A zero count means the end of the file: the loop stops with what arrived, so the result can
    // be short of length.
    if (n == 0) break;
    got += n;
  }
  return got;
}
}  // namespace

InputFile::InputFile(const char* path, int64_t buffer_size, bool warn_before_end)
    : InputStream(path), warn_before_end_(warn_before_end) {
  static const char* const op = "InputFile::InputFile";
  if (!path) {
    OGM_FATAL(op, "No filename specified\n");
  }
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    OGM_FATAL(op, "Could not open the file [%s]\n", path);
  }
  // This only hints that reads run front to back; its result is not checked and nothing depends on
  // it.
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  // The size comes from seeking to the end. The seek back to offset 0 below puts the descriptor
  // where fd_pos_ starts, at 0.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) {
    ::close(fd_);
    fd_ = -1;
    OGM_FATAL(op, "Could not seek to the end of file [%s]\n", path);
  }
  size_ = end;
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    ::close(fd_);
    fd_ = -1;
    OGM_FATAL(op, "Could not seek to the beginning of file [%s]\n", path);
  }
  // With nothrow, a failed allocation gives a null pointer rather than an exception, and a size of
  // 0 or less takes the same fatal path.
  buffer_.reset(buffer_size > 0 ? new (std::nothrow) unsigned char[buffer_size] : nullptr);
  if (!buffer_) {
    ::close(fd_);
    fd_ = -1;
    OGM_FATAL(op, "Could not malloc %d bytes for the buffer\n", static_cast<int>(buffer_size));
  }
  capacity_ = buffer_size;
}

InputFile::~InputFile() {
  // A stream that was already closed or reset has fd_ below 0, so it never warns.
  if (warn_before_end_ && fd_ >= 0 && !at_end()) {
    OGM_WARNING("InputFile::~InputFile", "InputFile handling file [%s] closed before EOF reached\n", name_.c_str());
  }
  close();
}

int InputFile::reset() {
  close();
  buffer_.reset();
  capacity_ = filled_ = cursor_ = fd_pos_ = 0;
  return InputStream::reset();
}

void InputFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  filled_ = cursor_ = 0;
}

int64_t InputFile::tell() {
  if (fd_ < 0) return -1;
  // Unread buffered bytes lie before the descriptor: fd_pos_ 1000, filled_ 512, cursor_ 100 gives
  // 1000 - 412 = 588.
  return fd_pos_ - (filled_ - cursor_);
}

void InputFile::refill() {
  // A short count here means the end of the file; on a read error filled_ holds what arrived
  // before it.
  filled_ = read_fully(fd_, buffer_.get(), capacity_);
  cursor_ = 0;
  fd_pos_ += filled_;
}

int64_t InputFile::read(void* buffer, int64_t length) {
  if (fd_ < 0 || length <= 0) return 0;
  auto* to = static_cast<unsigned char*>(buffer);
  const int64_t buffered = filled_ - cursor_;
  int64_t delivered;
  // What the buffer lacks bypasses it: with 10 bytes buffered and length 100, 10 are copied and 90
  // are read straight into the caller's memory.
  if (buffered < length) {
    std::memcpy(to, buffer_.get() + cursor_, static_cast<size_t>(buffered));
    const int64_t direct = read_fully(fd_, to + buffered, length - buffered);
    fd_pos_ += direct;
    // The descriptor moved past the buffered bytes: the buffer no longer mirrors the file before it.
    filled_ = cursor_ = 0;
    delivered = buffered + direct;
  } else {
    std::memcpy(to, buffer_.get() + cursor_, static_cast<size_t>(length));
    cursor_ += length;
    delivered = length;
  }
  // Refilling right away keeps the next read served from memory. At the end of the file the buffer
  // stays empty, so at_end() becomes true.
  if (cursor_ >= filled_ && fd_pos_ < size_) refill();
  return delivered;
}

int64_t InputFile::seek(int64_t offset, int origin) {
  if (fd_ < 0) return -1;
  int64_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = tell() + offset; break;
    case 2: target = size_ + offset; break;
    default: return -1;
  }
  if (target < 0) return -1;
  // This is the file offset of buffer_[0]. With fd_pos_ 1000 and filled_ 512 it is 488, so a
  // target of 600 sets cursor_ to 112.
  const int64_t buffer_start = fd_pos_ - filled_;
  if (target >= buffer_start && target < fd_pos_) {
    cursor_ = target - buffer_start;
    return target;
  }
  if (::lseek(fd_, target, SEEK_SET) < 0) return -1;
  fd_pos_ = target;
  // With the buffer empty, the next read goes to the descriptor directly and then refills the
  // buffer.
  filled_ = cursor_ = 0;
  return target;
}

bool InputFile::at_end() { return fd_ < 0 || (fd_pos_ >= size_ && cursor_ >= filled_); }

bool InputFile::find_sync(uint16_t pattern, uint16_t mask, int64_t limit, int64_t* skipped) {
  const int64_t start = tell();
  if (start < 0) return false;
  int64_t pos = 0;
  int prev = -1;
  unsigned char byte;
  // Walks the buffer byte by byte through read(), which refills it as it empties.
  while (pos < limit + 2) {
    if (read(&byte, 1) != 1) break;
    if (prev >= 0) {
      const uint16_t value = static_cast<uint16_t>(prev << 8 | byte);
      if ((value & mask) == (pattern & mask)) {
        // The pair began one byte before the current one: bytes at start+3 and start+4 match when
        // pos is 4, giving a seek to start+3 and skipped 3.
        seek(start + pos - 1, 0);
        if (skipped) *skipped = pos - 1;
        return true;
      }
    }
    prev = byte;
    ++pos;
  }
  // A scan that found nothing, or stopped at the end of the file, returns the position to where it
  // began.
  seek(start, 0);
  return false;
}
