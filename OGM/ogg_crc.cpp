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
constexpr fold_constants kFold1024 = fold_by(1024);

__attribute__((target("pclmul,ssse3,sse4.1"))) inline __m128i fold(__m128i r, fold_constants k) {
  const __m128i c = _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
  return _mm_xor_si128(_mm_clmulepi64_si128(r, c, 0x11), _mm_clmulepi64_si128(r, c, 0x00));
}

// 16 bytes as one polynomial: the first byte's top bit is the highest term.
__attribute__((target("pclmul,ssse3,sse4.1"))) inline __m128i load_be(const unsigned char* p) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// Four chains r0..r3 that hold the sum of p[0, at) (at a multiple of 16, 64 or more): the rest of
// the bytes and the final reduction.
__attribute__((target("pclmul,ssse3,sse4.1"))) uint32_t crc_clmul_from(__m128i r0, __m128i r1, __m128i r2, __m128i r3,
                                                                       const unsigned char* p, size_t at, size_t n) {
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

__attribute__((target("pclmul,ssse3,sse4.1"))) uint32_t crc_clmul(uint32_t crc, const unsigned char* p, size_t n) {
  // The running sum enters as the top 32 bits of the first block: (S x^32 mod P) x^(8n) is S's
  // contribution to the whole.
  const __m128i r0 = _mm_xor_si128(load_be(p), _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
  return crc_clmul_from(r0, load_be(p + 16), load_be(p + 32), load_be(p + 48), p, 64, n);
}

__attribute__((target("avx2,vpclmulqdq,pclmul,ssse3,sse4.1"))) inline __m256i fold256(__m256i r, __m256i c) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(r, c, 0x11), _mm256_clmulepi64_epi128(r, c, 0x00));
}

__attribute__((target("avx2,vpclmulqdq,pclmul,ssse3,sse4.1"))) inline __m256i load_be256(const unsigned char* p) {
  const __m256i reverse = _mm256_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7,
                                          8, 9, 10, 11, 12, 13, 14, 15);
  return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), reverse);
}

// 256 bytes or more: four 256-bit chains of two blocks each, 128 bytes a step, then the
// 128-bit form goes on from the four chains it expects.
__attribute__((target("avx2,vpclmulqdq,pclmul,ssse3,sse4.1"))) uint32_t crc_vclmul(uint32_t crc, const unsigned char* p,
                                                                                   size_t n) {
  const __m256i k1024 = _mm256_set_epi64x(static_cast<long long>(kFold1024.high), static_cast<long long>(kFold1024.low),
                                          static_cast<long long>(kFold1024.high), static_cast<long long>(kFold1024.low));
  __m256i r0 = _mm256_xor_si256(load_be256(p), _mm256_set_epi32(0, 0, 0, 0, static_cast<int>(crc), 0, 0, 0));
  __m256i r1 = load_be256(p + 32);
  __m256i r2 = load_be256(p + 64);
  __m256i r3 = load_be256(p + 96);
  size_t at = 128;
  for (; at + 128 <= n; at += 128) {
    r0 = _mm256_xor_si256(fold256(r0, k1024), load_be256(p + at));
    r1 = _mm256_xor_si256(fold256(r1, k1024), load_be256(p + at + 32));
    r2 = _mm256_xor_si256(fold256(r2, k1024), load_be256(p + at + 64));
    r3 = _mm256_xor_si256(fold256(r3, k1024), load_be256(p + at + 96));
  }
  // Blocks b0..b7 in stream order; b0..b3 move forward by 64 bytes onto b4..b7.
  const __m128i b0 = _mm256_castsi256_si128(r0), b1 = _mm256_extracti128_si256(r0, 1);
  const __m128i b2 = _mm256_castsi256_si128(r1), b3 = _mm256_extracti128_si256(r1, 1);
  const __m128i b4 = _mm256_castsi256_si128(r2), b5 = _mm256_extracti128_si256(r2, 1);
  const __m128i b6 = _mm256_castsi256_si128(r3), b7 = _mm256_extracti128_si256(r3, 1);
  __m128i x0 = _mm_xor_si128(fold(b0, kFold512), b4);
  __m128i x1 = _mm_xor_si128(fold(b1, kFold512), b5);
  __m128i x2 = _mm_xor_si128(fold(b2, kFold512), b6);
  __m128i x3 = _mm_xor_si128(fold(b3, kFold512), b7);
  return crc_clmul_from(x0, x1, x2, x3, p, at, n);
}

bool have_vclmul() {
  static const bool yes = __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2");
  return yes;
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
  if (n >= 256 && have_vclmul()) return crc_vclmul(crc, data, n);
  if (n >= 64 && have_clmul()) return crc_clmul(crc, data, n);
  return ogg_crc_update_table(crc, data, n);
}
