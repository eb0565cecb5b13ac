// CRC-32 by folding 64-byte blocks with carry-less multiplication, then a Barrett reduction. Compiled
// with -mpclmul -msse4.1 (the 256-bit variant also for VPCLMULQDQ and AVX2) and called only after the
// runtime checks in crc32.cpp.
#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#include <immintrin.h>
#include <smmintrin.h>
#include <wmmintrin.h>

#include <cstddef>
#include <cstdint>

namespace unzip {

// Folding constants for the reflected polynomial: x^(4*128+-32) and x^(128+-32) mod P, x^64 mod P, and
// P with its Barrett quotient.
alignas(16) static const uint64_t kFold4[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) static const uint64_t kFold1[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) static const uint64_t kFold64[2] = {0x0163cd6124, 0};
alignas(16) static const uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};

static inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// The four lanes folded to one, the 16-byte blocks left folded in, then 128 -> 32 bits.
static uint32_t FoldAndReduce(__m128i x1, __m128i x2, __m128i x3, __m128i x4, const uint8_t* p, size_t n) {
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
  x1 = Fold(x1, k, x2);
  x1 = Fold(x1, k, x3);
  x1 = Fold(x1, k, x4);
  while (n >= 16) {
    x1 = Fold(x1, k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    p += 16;
    n -= 16;
  }
  // 128 -> 64 bits.
  __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i t = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
  t = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00), t);
  // Barrett reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), k, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

// n is a multiple of 16 and at least 64.
uint32_t Crc32Clmul(uint32_t crc, const uint8_t* p, size_t n) {
  auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  p += 64;
  n -= 64;
  const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
  while (n >= 64) {
    x1 = Fold(x1, k, load(p));
    x2 = Fold(x2, k, load(p + 16));
    x3 = Fold(x3, k, load(p + 32));
    x4 = Fold(x4, k, load(p + 48));
    p += 64;
    n -= 64;
  }
  return FoldAndReduce(x1, x2, x3, x4, p, n);
}

#define ZORVO_VPCLMUL __attribute__((target("vpclmulqdq,avx2")))

ZORVO_VPCLMUL static inline __m256i Fold2(__m256i x, __m256i k, __m256i next) {
  const __m256i lo = _mm256_clmulepi64_epi128(x, k, 0x00);
  const __m256i hi = _mm256_clmulepi64_epi128(x, k, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(lo, hi), next);
}

ZORVO_VPCLMUL static inline __m256i Load2(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The same four lanes two to a register: x1|x2 and x3|x4, each folded 64 bytes ahead by one
// instruction pair. n is a multiple of 16 and at least 64.
ZORVO_VPCLMUL uint32_t Crc32Vpclmul(uint32_t crc, const uint8_t* p, size_t n) {
  __m256i a = _mm256_xor_si256(Load2(p), _mm256_set_m128i(_mm_setzero_si128(), _mm_cvtsi32_si128(static_cast<int>(crc))));
  __m256i b = Load2(p + 32);
  p += 64;
  n -= 64;
  const __m256i k = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kFold4)));
  while (n >= 64) {
    a = Fold2(a, k, Load2(p));
    b = Fold2(b, k, Load2(p + 32));
    p += 64;
    n -= 64;
  }
  const __m128i x1 = _mm256_castsi256_si128(a), x2 = _mm256_extracti128_si256(a, 1);
  const __m128i x3 = _mm256_castsi256_si128(b), x4 = _mm256_extracti128_si256(b, 1);
  // The compiler leaves the registers' upper halves dirty here; the SSE code after (the reduction and the
  // callers) would pay for that on every instruction.
  _mm256_zeroupper();
  return FoldAndReduce(x1, x2, x3, x4, p, n);
}

#undef ZORVO_VPCLMUL

}  // namespace unzip
#endif
