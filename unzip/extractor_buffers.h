#pragma once
// The fixed-size storage of an Extractor, kept off the caller's stack.
#include <cstddef>
#include <cstdint>

#include "unzip/extractor.h"

namespace unzip {

struct Extractor::Buffers {
  alignas(64) uint8_t window[kWindowSize + kWindowSlack];
  uint8_t ownInBuf[kInBufSize];
  // Read-ahead under the 2048-byte refills: the same bytes reach InBuf at the same refills, with one
  // system call per 64 KiB instead of one per refill, and whole refills are not even copied.
  uint8_t readAhead[65536];
  size_t readAheadPos = 0, readAheadEnd = 0;
  // Gathers the target's writes: small entries and the legacy decoders' small blocks leave in one write.
  uint8_t output[65536];
};

}  // namespace unzip
