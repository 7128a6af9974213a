// The merger's fast page checksum against libogg's own, over every length around the block sizes.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstring>
#include <vector>

#include "ogg_crc.h"

namespace {

// Deterministic bytes from a linear congruential step, keeping bits 23 to 30 of each state, so the
// same seed always gives the same data.
std::vector<unsigned char> pattern(size_t n, uint32_t seed) {
  std::vector<unsigned char> v(n);
  for (auto& b : v) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<unsigned char>(seed >> 23);
  }
  return v;
}

// libogg's sum of a page with this header and body (this test program uses libogg's own).
uint32_t libogg_sum(std::vector<unsigned char> header, std::vector<unsigned char> body) {
  // ogg_page_checksum_set stores the CRC in header bytes 22 to 25, least significant byte first,
  // which the return reads back.
  ogg_page page{header.data(), static_cast<long>(header.size()), body.data(), static_cast<long>(body.size())};
  ogg_page_checksum_set(&page);
  return static_cast<uint32_t>(header[22]) | static_cast<uint32_t>(header[23]) << 8 |
         static_cast<uint32_t>(header[24]) << 16 | static_cast<uint32_t>(header[25]) << 24;
}

TEST(OggCrc, MatchesLiboggForEveryLengthAndStart) {
  const auto data = pattern(70000, 7);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  // Lengths near 1024, 4096 and the largest page body, so every tail left after whole blocks is
  // met.
  for (size_t n : {1023u, 1024u, 1025u, 4096u, 4111u, 65025u, 65307u, 69999u}) lengths.push_back(n);
  for (size_t n : lengths) {
    // Offsets 1 and 13 start the body off any word alignment.
    for (size_t offset : {0u, 1u, 13u}) {
      if (offset + n > data.size()) continue;
      // The header, 27 to 31 bytes long, changes with n so each length also sums a different
      // header.
      const std::vector<unsigned char> header = pattern(27 + (n % 5), static_cast<uint32_t>(n));
      std::vector<unsigned char> zeroed = header;
      // The checksum field counts as zero while the page is summed, so the header is summed with
      // those four bytes cleared.
      std::memset(&zeroed[22], 0, 4);
      // The table-driven CRC of the header is the start value; the fast routine continues from it
      // and must match both the table version and libogg.
      const uint32_t start = ogg_crc_update_table(0, zeroed.data(), zeroed.size());
      const unsigned char* body = data.data() + offset;
      const uint32_t fast = ogg_crc_update(start, body, n);
      EXPECT_EQ(fast, ogg_crc_update_table(start, body, n)) << n << "+" << offset;
      EXPECT_EQ(fast, libogg_sum(header, std::vector<unsigned char>(body, body + n))) << n << "+" << offset;
    }
  }
}

}  // namespace
