// Buffered input stream over a file descriptor; one large buffer, refilled when emptied.
#pragma once

#include <memory>

#include "InputStream.h"

class InputFile : public InputStream {
 public:
  // Opens path read-only; buffer_size is allocated once (the tools pass 512 KiB). Failures print the
  // error report of "InputFile::InputFile" and throw the abort event. warn_before_end asks for a
  // warning when the object is destroyed before at_end() (the merger's inputs).
  InputFile(const char* path, int64_t buffer_size, bool warn_before_end = false);
  ~InputFile() override;
  int reset() override;

  // Position of the next byte a read would deliver.
  int64_t tell() override;
  // Moves only the cursor when the target lies in the bytes the buffer holds; otherwise
  // repositions the descriptor and empties the buffer. Returns the target, or -1.
  int64_t seek(int64_t offset, int origin) override;
  // Serves from the buffer; what the buffer lacks is read straight from the file. The buffer is
  // refilled (one read of its capacity) whenever it runs empty before the end of the file.
  int64_t read(void* buffer, int64_t length) override;
  // The descriptor is at the end of the file and no buffered byte is left.
  bool at_end() override;
  void close() override;
  bool find_sync(uint16_t pattern, uint16_t mask, int64_t limit, int64_t* skipped) override;

 private:
  void refill();
  int64_t file_position() const { return fd_pos_; }

  int fd_ = -1;
  std::unique_ptr<unsigned char[]> buffer_;
  int64_t capacity_ = 0;
  int64_t filled_ = 0;  // bytes the last refill put in the buffer (file offset fd_pos_ - filled_)
  int64_t cursor_ = 0;  // next unread byte in the buffer
  int64_t fd_pos_ = 0;  // the descriptor's position
  bool warn_before_end_ = false;
};
