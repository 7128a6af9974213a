// Buffered output file of the Ogg tools; created at construction, flushed and closed at destruction.
#include "OutputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "report.h"

OGM_DEFINE_MODULE()

namespace {
// Writes until everything went out or the file refused; returns the count written.
int64_t write_fully(int fd, const unsigned char* from, int64_t length) {
  int64_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, from + done, static_cast<size_t>(length - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}
}  // namespace

OutputStream::OutputStream(const char* path, bool overwrite, int64_t buffer_size, int extra_flags) {
  static const char* const op = "OutputStream::OutputStream";
  if (!path) {
    OGM_FATAL(op, "No filename specified\n");
  }
  try {
    name_ = path;
  } catch (const std::bad_alloc&) {
    OGM_FATAL(op, "Could not malloc %d bytes for the file name %s\n", static_cast<int>(std::strlen(path) + 1), path);
  }
  const int probe = ::open(path, O_RDONLY | O_CLOEXEC);
  if (probe >= 0) {
    ::close(probe);
    if (!overwrite) {
      OGM_FATAL(op, "File %s already exists\n", path);
    }
  }
  struct stat st;
  if (::lstat(path, &st) == 0 && ::unlink(path) != 0) {
    OGM_FATAL(op, "Could not delete file %s\n", path);
  }
  fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | extra_flags, 0666);
  if (fd_ < 0) {
    OGM_FATAL(op, "Could not open file %s for writing\n", path);
  }
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  buffer_.reset(buffer_size > 0 ? new (std::nothrow) unsigned char[buffer_size] : nullptr);
  if (!buffer_) {
    ::close(fd_);
    fd_ = -1;
    OGM_FATAL(op, "Could not malloc %d bytes for the buffer\n", static_cast<int>(buffer_size));
  }
  capacity_ = buffer_size;
}

OutputStream::~OutputStream() { close(); }

int OutputStream::reset() {
  close();
  buffer_.reset();
  capacity_ = used_ = 0;
  name_.clear();
  return -1;
}

bool OutputStream::flush() {
  if (fd_ < 0 || used_ == 0) return used_ == 0;
  const int64_t done = write_fully(fd_, buffer_.get(), used_);
  fd_pos_ += done;
  if (done < used_) failed_ = true;
  if (done < used_) std::memmove(buffer_.get(), buffer_.get() + done, static_cast<size_t>(used_ - done));
  used_ -= done;
  return used_ == 0;
}

int64_t OutputStream::write(const void* data, int64_t length) {
  if (fd_ < 0 || length < 0) return 0;
  const auto* from = static_cast<const unsigned char*>(data);
  if (used_ + length <= capacity_) {
    std::memcpy(buffer_.get() + used_, from, static_cast<size_t>(length));
    used_ += length;
    end_ = std::max(end_, fd_pos_ + used_);
    return length;
  }
  if (!flush()) return 0;
  const int64_t done = write_fully(fd_, from, length);
  fd_pos_ += done;
  if (done < length) failed_ = true;
  end_ = std::max(end_, fd_pos_);
  return done;
}

int64_t OutputStream::tell() const { return fd_ < 0 ? -1 : fd_pos_ + used_; }

int64_t OutputStream::seek(int64_t offset, int origin) {
  if (fd_ < 0) return -1;
  const int64_t here = tell();
  int64_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = here + offset; break;
    case 2: target = end_ + offset; break;
    default: return -1;
  }
  if (target < 0) return -1;
  if (target == here) return here;
  flush();
  if (::lseek(fd_, target, SEEK_SET) < 0) return -1;
  fd_pos_ = target;
  return target;
}

bool OutputStream::close() {
  if (fd_ < 0) return !failed_;
  if (!flush()) failed_ = true;
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  used_ = 0;
  return !failed_;
}

bool OutputStream::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  used_ = 0;
  if (name_.empty()) return false;
  return ::unlink(name_.c_str()) == 0 || errno == ENOENT;
}
