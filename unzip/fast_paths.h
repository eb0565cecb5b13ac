#pragma once
// Pieces shared by the decoders' fast loops: a 64-bit little-endian load, handing whole unread bytes of
// a wide bit buffer back to InBuf, and the copy of an overlapping match.
#include <cstdint>
#include <cstring>

#include "unzip/extractor.h"

namespace unzip {

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

// Leaves the core's bit state as the careful loops expect: the bits still buffered, less the whole
// bytes that were loaded ahead from InBuf (never more than this fast run took).
inline void ReturnUnreadBytes(Extractor& x, const uint8_t* in, const uint8_t* start, uint64_t bitbuf, unsigned bitcount) {
  unsigned back = bitcount >> 3;
  if (back > static_cast<unsigned>(in - start)) back = static_cast<unsigned>(in - start);
  in -= back;
  bitcount -= back * 8;
  x.ReturnInput(in, static_cast<uint32_t>(bitbuf & ((uint64_t{1} << bitcount) - 1)), bitcount);
}

// Copies count bytes from dst - period to dst where the two overlap: the bytes repeat with that period,
// and doubling block copies give the same bytes as a byte-by-byte copy.
inline void CopyRepeating(uint8_t* dst, unsigned period, unsigned count) {
  std::memcpy(dst, dst - period, period);
  for (unsigned done = period; done < count;) {
    unsigned n = done < count - done ? done : count - done;
    std::memcpy(dst + done, dst, n);
    done += n;
  }
}

}  // namespace unzip
