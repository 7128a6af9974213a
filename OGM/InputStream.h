// Abstract 64-bit input stream of the Ogg tools (name, size, positioned reads).
#pragma once

#include <cstdint>
#include <string>

class InputStream {
 public:
  explicit InputStream(const char* path);
  // Puts the object into its closed, empty state; returns -1.
  virtual int reset();
  virtual ~InputStream();
  const std::string& name() const { return name_; }
  int64_t size() const { return size_; }  // -1 until known
  virtual int64_t tell() = 0;
  // origin 0: from the start, 1: from the current position, 2: from the end.
  // Returns the new position or -1.
  virtual int64_t seek(int64_t offset, int origin) = 0;
  // Returns the number of bytes delivered, 0 at the end.
  virtual int64_t read(void* buffer, int64_t length) = 0;
  virtual bool at_end() = 0;
  virtual void close() = 0;
  // Scans forward for two bytes equal to pattern under mask, at most limit bytes. On success the
  // position is left at the match and skipped holds the bytes passed over; on failure the position
  // returns to where the scan began.
  virtual bool find_sync(uint16_t pattern, uint16_t mask, int64_t limit, int64_t* skipped);

 protected:
  std::string name_;
  int64_t size_ = -1;
};
