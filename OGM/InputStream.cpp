// Abstract 64-bit input stream of the Ogg tools (name, size, positioned reads).
#include "InputStream.h"

// A null path leaves the name empty.
InputStream::InputStream(const char* path) : name_(path ? path : "") {}

InputStream::~InputStream() = default;

int InputStream::reset() {
  name_.clear();
  size_ = -1;
  return -1;
}

bool InputStream::find_sync(uint16_t pattern, uint16_t mask, int64_t limit, int64_t* skipped) {
  const int64_t start = tell();
  if (start < 0) return false;
  unsigned char pair[2];
  // Every offset from 0 through limit is tested with its own seek and a two-byte read, so each
  // byte is read twice.
  for (int64_t pos = 0; pos <= limit; ++pos) {
    if (seek(start + pos, 0) < 0 || read(pair, 2) != 2) break;
    const uint16_t value = static_cast<uint16_t>(pair[0] << 8 | pair[1]);
    if ((value & mask) == (pattern & mask)) {
      // The read moved past the pair, so this seek puts the position back on its first byte.
      seek(start + pos, 0);
      if (skipped) *skipped = pos;
      return true;
    }
  }
  seek(start, 0);
  return false;
}
