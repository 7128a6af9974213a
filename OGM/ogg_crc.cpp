// The Ogg page checksum (CRC-32, polynomial 0x04c11db7, MSB first, no reflection, start 0) computed fast.
#include "ogg_crc.h"

#include <immintrin.h>

#include <array>

namespace {

constexpr uint64_t kPoly = 0x104c11db7ull;

constexpr std::array<uint32_t, 256> make_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ static_cast<uint32_t>(kPoly) : r << 1;
    t[i] = r;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kTable = make_table();

// x^n mod P, a polynomial of degree below 32.
constexpr uint64_t x_pow_mod(int n) {
  uint64_t v = 1;
  for (int i = 0; i < n; ++i) {
    v <<= 1;
    if (v & (1ull << 32)) v ^= kPoly;
  }
  return v;
}

// Folding a 128-bit remainder forward by d bits: its high half is multiplied by x^(d+64), its low
// half by x^d (both mod P), so the sum stays congruent while fitting 96 bits.
struct fold_constants {
  uint64_t high, low;
};
constexpr fold_constants fold_by(int bits) { return {x_pow_mod(bits + 64), x_pow_mod(bits)}; }
constexpr fold_constants kFold128 = fold_by(128);
constexpr fold_constants kFold256 = fold_by(256);
constexpr fold_constants kFold384 = fold_by(384);
constexpr fold_constants kFold512 = fold_by(512);

__attribute__((target("pclmul,ssse3,sse4.1"))) inline __m128i fold(__m128i r, fold_constants k) {
  const __m128i c = _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
  return _mm_xor_si128(_mm_clmulepi64_si128(r, c, 0x11), _mm_clmulepi64_si128(r, c, 0x00));
}

// 16 bytes as one polynomial: the first byte's top bit is the highest term.
__attribute__((target("pclmul,ssse3,sse4.1"))) inline __m128i load_be(const unsigned char* p) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

__attribute__((target("pclmul,ssse3,sse4.1"))) uint32_t crc_clmul(uint32_t crc, const unsigned char* p, size_t n) {
  // The running sum enters as the top 32 bits of the first block: (S x^32 mod P) x^(8n) is S's
  // contribution to the whole.
  __m128i r0 = _mm_xor_si128(load_be(p), _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
  __m128i r1 = load_be(p + 16);
  __m128i r2 = load_be(p + 32);
  __m128i r3 = load_be(p + 48);
  size_t at = 64;
  for (; at + 64 <= n; at += 64) {
    r0 = _mm_xor_si128(fold(r0, kFold512), load_be(p + at));
    r1 = _mm_xor_si128(fold(r1, kFold512), load_be(p + at + 16));
    r2 = _mm_xor_si128(fold(r2, kFold512), load_be(p + at + 32));
    r3 = _mm_xor_si128(fold(r3, kFold512), load_be(p + at + 48));
  }
  __m128i r = _mm_xor_si128(_mm_xor_si128(fold(r0, kFold384), fold(r1, kFold256)), _mm_xor_si128(fold(r2, kFold128), r3));
  for (; at + 16 <= n; at += 16) r = _mm_xor_si128(fold(r, kFold128), load_be(p + at));
  // The remainder and the last bytes, as bytes, through the table from 0.
  alignas(16) unsigned char rest[16];
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(r, reverse));
  return ogg_crc_update_table(ogg_crc_update_table(0, rest, 16), p + at, n - at);
}

bool have_clmul() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return yes;
}

}  // namespace

uint32_t ogg_crc_update_table(uint32_t crc, const unsigned char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ kTable[((crc >> 24) ^ data[i]) & 0xff];
  return crc;
}

uint32_t ogg_crc_update(uint32_t crc, const unsigned char* data, size_t n) {
  if (n >= 64 && have_clmul()) return crc_clmul(crc, data, n);
  return ogg_crc_update_table(crc, data, n);
}
