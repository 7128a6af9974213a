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
  // does with an output it left half written. True when the file is gone.
  bool discard();
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int fd_ = -1;
  std::unique_ptr<unsigned char[]> buffer_;
  int64_t capacity_ = 0;
  int64_t used_ = 0;
  int64_t fd_pos_ = 0;
  int64_t end_ = 0;  // largest logical position written so far
  bool failed_ = false;  // some bytes handed to write() never reached the file
};
