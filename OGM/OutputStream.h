// Buffered output file of the Ogg tools; created at construction, flushed and closed at destruction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class OutputStream {
 public:
  // Creates path for writing. With overwrite false an existing file ends the run ("File %s already
  // exists"); with overwrite true it is deleted first. extra_flags are added to the open flags.
  // Failures print the error report of "OutputStream::OutputStream" and throw the abort event.
  OutputStream(const char* path, bool overwrite, int64_t buffer_size, int extra_flags = 0);

  struct staged_t {};
  static constexpr staged_t staged{};
  // A staged output: the bytes go to a new private file beside path (a hidden name of its own,
  // created exclusively), and path itself is touched only by commit(), once the file is complete.
  // Whatever is at path stays as it is until then, and for good when the run fails. A folder at
  // path is refused here ("Could not open file %s for writing"), as is a folder that cannot hold
  // the new file. An uncommitted staged file is removed when the stream is destroyed.
  OutputStream(staged_t, const char* path, int64_t buffer_size);
  // Puts the object into its closed state (flushing first); returns -1.
  virtual int reset();
  // Flushes and closes without telling whether that worked: a writer that must know calls close()
  // first and checks it.
  virtual ~OutputStream();
  // Returns the number of bytes of data taken: length on success. When the buffer is full and the
  // file refuses part of the buffered bytes, the new data is not taken and 0 is returned, so a
  // caller comparing the result with length always sees the failure.
  virtual int64_t write(const void* data, int64_t length);
  // Writes out the buffered bytes; a partial write keeps the unwritten rest at the front.
  // Returns true when nothing is left buffered.
  bool flush();
  // Logical position (file position plus buffered bytes).
  int64_t tell() const;
  // origin 0: from the start, 1: from the current position, 2: from the end. A move that keeps the
  // logical position answers without touching the file; any other flushes and repositions.
  int64_t seek(int64_t offset, int origin);
  // Flushes and closes the file. True when every byte ever handed to write() reached the file and
  // the file closed cleanly (a full disk can surface only here); an already closed stream answers
  // whether its earlier close was good.
  bool close();
  // Deletes the file, closing it first without writing what is still buffered: what a failed run
  // does with an output it left half written. True when the file is gone. A staged stream deletes
  // only its private file, never path.
  bool discard();
  // Staged streams: close() and, when every byte reached the disk, the private file takes the name
  // path. With replace a file at path is replaced in one step (readers see the old file or the
  // new one, never a mix); without it a file at path is never replaced (errno EEXIST). False on
  // failure, errno telling why (0 when bytes did not reach the disk); the private file then stays
  // for discard(). A stream that is not staged only closes.
  bool commit(bool replace);
  // The name the output has once committed (the path given).
  const std::string& name() const { return name_; }
  // Where the bytes are written: the private file of a staged stream, else name().
  const std::string& file_name() const { return staged_ ? temp_name_ : name_; }
  bool committed() const { return committed_; }

 private:
  std::string name_;
  std::string temp_name_;  // staged streams: the private file beside name_
  bool staged_ = false;
  bool committed_ = false;
  int fd_ = -1;
  std::unique_ptr<unsigned char[]> buffer_;
  int64_t capacity_ = 0;
  int64_t used_ = 0;
  int64_t fd_pos_ = 0;
  int64_t end_ = 0;  // largest logical position written so far
  bool failed_ = false;  // some bytes handed to write() never reached the file
};
