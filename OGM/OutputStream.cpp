// Buffered output file of the Ogg tools; created at construction, flushed and closed at destruction.
#include "OutputStream.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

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
// Renames from to to unless to exists, in one step where the file system can (renameat2 with
// RENAME_NOREPLACE), else by a second hard link and the removal of the first; errno EEXIST when
// to exists. Without either (a file system that has neither), whether to exists is looked at
// right before the rename.
bool rename_no_replace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  if (::link(from, to) == 0) {
    ::unlink(from);
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat st;
  if (::lstat(to, &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from, to) == 0;
}
// The private file of the staged output being written, removed when a hangup, interrupt,
// termination, broken pipe or file-size limit ends the program before the output is complete: a
// run that is stopped leaves nothing behind. A copy in static storage, as the handler may only
// call what is safe in it (unlink, signal, raise). The tools write one staged output at a time.
char g_unfinished[4096];

void remove_unfinished(int sig) {
  if (g_unfinished[0]) ::unlink(g_unfinished);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void remove_on_signals(const std::string& path) {
  if (path.size() >= sizeof g_unfinished) return;
  std::memcpy(g_unfinished, path.c_str(), path.size() + 1);
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGXFSZ}) {
    struct sigaction now {}, before {};
    now.sa_handler = remove_unfinished;
    sigemptyset(&now.sa_mask);
    // A signal the program was started ignoring stays ignored.
    if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &now, nullptr);
  }
}

void keep_on_signals() { g_unfinished[0] = '\0'; }
}  // namespace

OutputStream::OutputStream(staged_t, const char* path, int64_t buffer_size) : staged_(true) {
  static const char* const op = "OutputStream::OutputStream";
  if (!path || !*path) {
    OGM_FATAL(op, "No filename specified\n");
  }
  name_ = path;
  struct stat st;
  if (::stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
    OGM_FATAL(op, "Could not open file %s for writing\n", path);
  }
  // ".<name>.XXXXXX" in the target's folder: the rename at the end stays within one file system,
  // and the name is one no other run can take (mkstemp creates it exclusively).
  const size_t slash = name_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : name_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name_ : name_.substr(slash + 1);
  std::string pattern = folder + "." + base + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd_ < 0) {
    OGM_FATAL(op, "Could not open file %s for writing\n", path);
  }
  temp_name_ = buffer.data();
  remove_on_signals(temp_name_);
  // mkstemp makes the file private to its owner; the finished output gets the permissions any new
  // file of the user gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  buffer_.reset(buffer_size > 0 ? new (std::nothrow) unsigned char[buffer_size] : nullptr);
  if (!buffer_) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_name_.c_str());
    keep_on_signals();
    OGM_FATAL(op, "Could not malloc %d bytes for the buffer\n", static_cast<int>(buffer_size));
  }
  capacity_ = buffer_size;
}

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

OutputStream::~OutputStream() {
  if (staged_ && !committed_)
    discard();
  else
    close();
}

int OutputStream::reset() {
  if (staged_ && !committed_)
    discard();
  else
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
  if (staged_) {
    // A committed stream's file is the output itself now: it stays.
    if (committed_ || temp_name_.empty()) return false;
    const bool gone = ::unlink(temp_name_.c_str()) == 0 || errno == ENOENT;
    temp_name_.clear();
    keep_on_signals();
    return gone;
  }
  if (name_.empty()) return false;
  return ::unlink(name_.c_str()) == 0 || errno == ENOENT;
}

bool OutputStream::commit(bool replace) {
  if (!close()) {
    errno = 0;
    return false;
  }
  if (!staged_ || committed_) return true;
  if (temp_name_.empty()) {
    errno = ENOENT;
    return false;
  }
  const bool moved = replace ? ::rename(temp_name_.c_str(), name_.c_str()) == 0
                             : rename_no_replace(temp_name_.c_str(), name_.c_str());
  if (!moved) return false;
  // From here the file is the output: a signal must not remove it (the private name is gone, so
  // one in between removes nothing).
  keep_on_signals();
  committed_ = true;
  temp_name_.clear();
  return true;
}
