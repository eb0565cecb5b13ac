// Methods 2 to 5 (reducing, factors 1 to 4): bytes coded through follower sets, then expanded by a
// run-length/distance state machine around the escape byte 144 over a 16384-byte dictionary (the first
// part of the core's window).
#include <cstdlib>
#include <cstring>

#include "unzip/decoders.h"
#include "unzip/extractor.h"
#include "unzip/fast_paths.h"
#include "unzip/result_codes.h"

namespace unzip {
namespace {

constexpr uint8_t kEscape = 144;
constexpr unsigned kDictionarySize = 16384;
constexpr unsigned kMaxFollowers = 64;
static_assert(kDictionarySize <= static_cast<unsigned>(kWindowSize), "the dictionary is part of the window");

// L(f), the distance shift and the distance mask of factors 1..4.
struct Factor {
  unsigned lengthMask, distanceShift, distanceMask;
};
const Factor kFactors[5] = {{0, 0, 0}, {127, 7, 1}, {63, 6, 3}, {31, 5, 7}, {15, 4, 15}};

struct FollowerSets {
  uint8_t length[256];
  uint16_t* slots;  // 64 per set, allocated together, zero-filled
  const uint16_t* Set(unsigned b) const { return slots + b * kMaxFollowers; }
};

// Bits of a follower index for a set of n followers: 1 for n = 1, else the significant bits of n - 1.
unsigned B(unsigned n) {
  unsigned bits = 1;
  while (n - 1 >= (1u << bits)) ++bits;
  return bits;
}

// Stops early on Abort: the next refill would forget the request.
void LoadFollowerSets(Extractor& x, FollowerSets& sets) {
  for (int b = 255; b >= 0 && !x.Aborted(); --b) {
    x.NeedBits(6);
    sets.length[b] = static_cast<uint8_t>(x.BitBuf() & 63);
    x.DumpBits(6);
    uint16_t* slot = sets.slots + b * kMaxFollowers;
    for (unsigned i = 0; i < sets.length[b]; ++i) {
      x.NeedBits(8);
      slot[i] = static_cast<uint16_t>(x.BitBuf() & 255);
      x.DumpBits(8);
    }
  }
}

struct Output {
  explicit Output(Extractor& engine) : x(engine), win(engine.Window()) {}

  Extractor& x;
  uint8_t* win;
  unsigned w = 0;
  bool nothingFlushed = true;

  bool Advance(unsigned n) {
    w += n;
    if (w < kDictionarySize) return true;
    w = 0;
    nothingFlushed = false;
    return x.FlushWindow(kDictionarySize);
  }

  bool Put(uint8_t b) {
    win[w] = b;
    return Advance(1);
  }

  bool Copy(unsigned length, unsigned source) {
    while (length > 0) {
      source &= kDictionarySize - 1;
      unsigned chunk = kDictionarySize - (source > w ? source : w);
      if (chunk > length) chunk = length;
      uint8_t* dst = win + w;
      if (nothingFlushed && w <= source) {
        std::memset(dst, 0, chunk);  // reaches before the first output byte
      } else if (static_cast<int>(w) - static_cast<int>(source) >= static_cast<int>(chunk)) {
        std::memcpy(dst, win + source, chunk);
      } else if (source >= w) {
        std::memmove(dst, win + source, chunk);  // ahead in the circular dictionary: a forward copy
      } else {
        CopyRepeating(dst, w - source, chunk);
      }
      source += chunk;
      length -= chunk;
      if (!Advance(chunk)) return false;
    }
    return true;
  }
};

ResultCode Expand(Extractor& x, const FollowerSets& sets, const Factor& f) {
  Output out(x);
  unsigned previous = 0, expansionState = 0, v = 0, len = 0;
  int32_t remaining = x.UncompressedSize();

  // Abort is looked at as in the other decoders, so that a long entry can be stopped.
  while (remaining > 0 && !x.EndOfInput() && !x.Aborted()) {
    unsigned c;
    const unsigned setLength = sets.length[previous];
    if (setLength == 0) {
      x.NeedBits(8);
      c = x.BitBuf() & 255;
      x.DumpBits(8);
    } else {
      x.NeedBits(1);
      unsigned literal = x.BitBuf() & 1;
      x.DumpBits(1);
      if (literal) {
        x.NeedBits(8);
        c = x.BitBuf() & 255;
        x.DumpBits(8);
      } else {
        unsigned bits = B(setLength);
        x.NeedBits(bits);
        unsigned i = x.BitBuf() & MaskBits[bits];
        x.DumpBits(bits);
        c = sets.Set(previous)[i];  // an index beyond the set's length reads a zero slot
      }
    }

    switch (expansionState) {
      case 0:
        if (c == kEscape) {
          expansionState = 1;
        } else {
          --remaining;
          if (!out.Put(static_cast<uint8_t>(c))) return unzip_WriteError;
        }
        break;
      case 1:
        if (c == 0) {
          --remaining;
          if (!out.Put(kEscape)) return unzip_WriteError;
          expansionState = 0;
        } else {
          v = c;
          len = v & f.lengthMask;
          expansionState = len == f.lengthMask ? 2 : 3;
        }
        break;
      case 2:
        len += c;
        expansionState = 3;
        break;
      default: {
        unsigned length = len + 3;
        unsigned distance = (((v >> f.distanceShift) & f.distanceMask) << 8) + c + 1;
        remaining -= static_cast<int32_t>(length);
        if (!out.Copy(length, static_cast<uint16_t>(out.w - distance))) return unzip_WriteError;
        expansionState = 0;
        break;
      }
    }
    previous = c;
  }
  if (x.Aborted()) return unzip_UserAbort;
  return x.FlushWindow(out.w) ? unzip_Ok : unzip_WriteError;
}

}  // namespace

ResultCode Unreduce(Extractor& x, uint16_t method) {
  // The dispatch passes methods 2..5 only.
  const Factor& f = kFactors[method >= 2 && method <= 5 ? method - 1 : 1];
  FollowerSets sets;
  sets.slots = static_cast<uint16_t*>(std::calloc(256 * kMaxFollowers, sizeof(uint16_t)));
  if (!sets.slots) return unzip_ReadError;  // out of memory, as inflate reports it
  LoadFollowerSets(x, sets);
  ResultCode result = x.Aborted() ? unzip_UserAbort : Expand(x, sets, f);
  std::free(sets.slots);
  return result;
}

}  // namespace unzip
