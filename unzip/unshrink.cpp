// Method 1 (shrinking): LZW with codes of 9 to 13 bits, raised and partially cleared by the control
// code 256. All tables live inside the core's 32768-byte window, so output leaves in 767-byte blocks.
#include <cstddef>
#include <cstring>

#include "unzip/decoders.h"
#include "unzip/extractor.h"
#include "unzip/fast_paths.h"
#include "unzip/result_codes.h"

namespace unzip {
namespace {

constexpr int kControlCode = 256;
constexpr int kFirstTableCode = 257;
constexpr int kLastTableCode = 8192;  // assignable, though 13-bit codes never reach it
constexpr int kTableCodes = kLastTableCode - kFirstTableCode + 1;
constexpr int kMaxCodeSize = 13;

// Window layout: output buffer, prefix table (16-bit), suffix table, expansion stack.
constexpr unsigned kOutputSize = 767;
constexpr unsigned kPrefixOffset = kOutputSize;
constexpr unsigned kSuffixOffset = kPrefixOffset + 2 * kTableCodes;
constexpr unsigned kStackOffset = kSuffixOffset + kTableCodes;
constexpr int kStackTop = 8192;
static_assert(kSuffixOffset == 16639 && kStackOffset == 24575, "unshrink window layout");
static_assert(kStackOffset + kStackTop + 1 == kWindowSize, "the expansion stack ends the window");

// Prefix entries sit at odd offsets of the window, so they are read and written bytewise.
inline int16_t Prefix(const uint8_t* win, int code) {
  int16_t v;
  std::memcpy(&v, win + kPrefixOffset + 2 * (code - kFirstTableCode), sizeof v);
  return v;
}
inline void SetPrefix(uint8_t* win, int code, int value) {
  int16_t v = static_cast<int16_t>(value);
  std::memcpy(win + kPrefixOffset + 2 * (code - kFirstTableCode), &v, sizeof v);
}
inline uint8_t& Suffix(uint8_t* win, int code) { return win[kSuffixOffset + (code - kFirstTableCode)]; }

// The strings of codes in use, kept beside the window: most codes are then copied in one block instead
// of walked back through the prefix table. The tables in the window stay the reference; a partial clear
// drops the whole cache, and a code whose string is not cached is walked as before.
struct StringCache {
  static constexpr uint32_t kArenaSize = 1u << 18;
  uint16_t length[kLastTableCode + 1];  // 0: not cached
  uint32_t offset[kLastTableCode + 1];
  uint32_t used;
  uint8_t arena[kArenaSize + 16];  // short strings are moved as 16-byte blocks

  void Clear() {
    std::memset(length, 0, sizeof length);
    used = 0;
  }
  // Caches bytes[0, n) followed by last (when withLast); sourceInArena: bytes are a cached string.
  void Store(int code, const uint8_t* bytes, unsigned n, bool withLast, uint8_t last, bool sourceInArena) {
    unsigned total = n + (withLast ? 1 : 0);
    if (total > 0xFFFF) return;
    if (used + total > kArenaSize) {
      Clear();  // bytes may have been in the arena: this code stays uncached
      return;
    }
    uint8_t* dst = arena + used;
    if (n <= 16 && sourceInArena)  // an earlier string: its 16-byte block ends at or before dst + 16
      std::memmove(dst, bytes, 16);
    else
      std::memmove(dst, bytes, n);
    if (withLast) dst[n] = last;
    offset[code] = used;
    length[code] = static_cast<uint16_t>(total);
    used += total;
  }
};
struct Decoder {
  Decoder(Extractor& engine, DecoderStorage& storage)
      : x(engine), cache(storage.Get<StringCache>()), win(engine.Window()) {}

  Extractor& x;
  StringCache& cache;
  uint8_t* win;
  unsigned outPos = 0;
  int head = kFirstTableCode;  // next code to assign; above kLastTableCode the table is full
  int codeSize = 9;
  int previous = 0;            // the code read before the current one
  uint8_t firstByte = 0;       // the first byte of the last string output
  int64_t bitsLeft = 0;        // compressed bits not yet read

  // Output buffer [0, 767): a full buffer goes to the target.
  bool PutUnshrunkByte(uint8_t b) {
    win[outPos++] = b;
    if (outPos < kOutputSize) return true;
    outPos = 0;
    return x.FlushWindow(kOutputSize);
  }

  bool PutBytes(const uint8_t* bytes, unsigned n) {
    if (outPos + 16 <= kOutputSize && n < 16) {  // never fills the buffer: no flush due
      std::memcpy(win + outPos, bytes, 16);  // the bytes beyond n are overwritten later
      outPos += n;
      return true;
    }
    if (outPos + n < kOutputSize) {
      std::memcpy(win + outPos, bytes, n);
      outPos += n;
      return true;
    }
    while (n > 0) {
      unsigned take = kOutputSize - outPos < n ? kOutputSize - outPos : n;
      std::memcpy(win + outPos, bytes, take);
      bytes += take;
      n -= take;
      outPos += take;
      if (outPos == kOutputSize) {
        outPos = 0;
        if (!x.FlushWindow(kOutputSize)) return false;
      }
    }
    return true;
  }

  // Frees every assigned code that no other code extends; the freed codes are assigned again first,
  // in ascending order.
  void PartialClear() {
    const int last = head - 1;
    for (int c = kFirstTableCode; c <= last; ++c) SetPrefix(win, c, Prefix(win, c) | 0x8000);
    for (int c = kFirstTableCode; c <= last; ++c) {
      int p = static_cast<uint16_t>(Prefix(win, c)) & 0x7FFF;
      // Free entries give values beyond the table; codes above the examined ones are left alone, so
      // that corrupt data cannot break the free list.
      if (p >= kFirstTableCode && p <= last) SetPrefix(win, p, Prefix(win, p) & 0x7FFF);
    }
    int firstFreed = 0, lastFreed = 0;
    for (int c = kFirstTableCode; c <= last; ++c) {
      if (!(static_cast<uint16_t>(Prefix(win, c)) & 0xC000)) continue;  // extended, or never marked
      if (lastFreed)
        SetPrefix(win, lastFreed, -c);
      else
        firstFreed = c;
      lastFreed = c;
    }
    if (!lastFreed) return;
    SetPrefix(win, lastFreed, -head);
    head = firstFreed;
    cache.Clear();
  }

  // Outputs the string of a code and defines the next code. Returns -1 to go on, else a result.
  int Expand(int code) {
    const int incoming = code;
    if (code < kControlCode) {
      firstByte = static_cast<uint8_t>(code);
      if (!PutUnshrunkByte(firstByte)) return unzip_WriteError;
    } else if (cache.length[code]) {  // only codes in use are cached
      const uint8_t* bytes = cache.arena + cache.offset[code];
      firstByte = bytes[0];
      if (!PutBytes(bytes, cache.length[code])) return unzip_WriteError;
    } else {
      uint8_t* const stack = win + kStackOffset;
      const bool defined = Prefix(win, code) >= 0;
      const int walked = code;
      int top = kStackTop;
      if (!defined) {
        // Not defined yet: the code being defined by this very step, the previous string plus its
        // own first byte.
        stack[top--] = firstByte;
        code = previous;
      }
      while (code > kControlCode) {
        if (top < 0) return unzip_ZipFileError;  // a chain longer than any real string, or a cycle
        stack[top--] = Suffix(win, code);
        code = Prefix(win, code);
      }
      firstByte = static_cast<uint8_t>(code);
      if (!PutUnshrunkByte(firstByte) || !PutBytes(stack + top + 1, static_cast<unsigned>(kStackTop - top)))
        return unzip_WriteError;
      if (defined && top >= 0) {
        stack[top] = firstByte;
        cache.Store(walked, stack + top, static_cast<unsigned>(kStackTop - top + 1), false, 0, false);
      }
    }

    if (head <= kLastTableCode) {
      int c = head;
      head = -Prefix(win, c);
      SetPrefix(win, c, previous);
      Suffix(win, c) = firstByte;
      // The new code's string is the previous string plus this string's first byte.
      if (previous < kControlCode) {
        const uint8_t single = static_cast<uint8_t>(previous);
        cache.Store(c, &single, 1, true, firstByte, false);
      } else if (cache.length[previous]) {
        cache.Store(c, cache.arena + cache.offset[previous], cache.length[previous], true, firstByte, true);
      }
    }
    previous = incoming;
    return -1;
  }

  // Control code 256 with its sub-code. Returns -1 to go on, else a result.
  int Control(int sub) {
    if (sub == 1) return ++codeSize > kMaxCodeSize ? unzip_ZipFileError : -1;
    if (sub != 2) return unzip_ZipFileError;
    PartialClear();
    return -1;
  }

  // Codes read through a 64-bit buffer filled 8 bytes at a time from InBuf, while no refill can fall
  // inside a code; refills then happen at the same stream positions as with NeedBits, and the unread
  // whole bytes go back to InBuf. Returns -1 when the careful loop has to go on, else a result.
  int FastCodes() {
    const Extractor::InputRange input = x.TakeInput();
    const uint8_t* const start = input.next;
    const uint8_t* in = start;
    uint64_t bitbuf = input.bitBuf;
    unsigned bitcount = input.bitCount;
    int result = -1;
    while (input.end - in >= 8 && codeSize <= bitsLeft) {
      if (bitcount < 2 * kMaxCodeSize) {
        uint64_t v;
        std::memcpy(&v, in, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        v = __builtin_bswap64(v);
#endif
        bitbuf |= v << bitcount;
        in += (63 - bitcount) >> 3;
        bitcount |= 56;
      }
      const unsigned size = static_cast<unsigned>(codeSize);
      int code = static_cast<int>(bitbuf & MaskBits[size]);
      bitbuf >>= size;
      bitcount -= size;
      bitsLeft -= size;
      if (code == kControlCode) {
        int sub = static_cast<int>(bitbuf & MaskBits[size]);
        bitbuf >>= size;
        bitcount -= size;
        bitsLeft -= size;
        result = Control(sub);
      } else {
        result = Expand(code);
      }
      if (result >= 0) break;
    }
    ReturnUnreadBytes(x, in, start, bitbuf, bitcount);
    return result;
  }

  ResultCode Run() {
    std::memset(win, 0, kWindowSize);
    cache.Clear();
    for (int c = kFirstTableCode; c <= kLastTableCode; ++c) SetPrefix(win, c, -(c + 1));

    // Fewer than 9 bits hold no code at all: an empty entry, not a first byte read from what follows.
    if (int64_t{x.CompressedSize()} * 8 < 9) return x.FlushWindow(0) ? unzip_Ok : unzip_WriteError;
    x.NeedBits(9);
    previous = static_cast<int>(x.BitBuf() & 511);
    x.DumpBits(9);
    firstByte = static_cast<uint8_t>(previous);
    if (!PutUnshrunkByte(firstByte)) return unzip_WriteError;
    // Counted in 64 bits: 8 x a compressed size above 268,435,455 does not fit in 32.
    bitsLeft = 8 * int64_t{x.CompressedSize()} - 9;

    // EndOfInput is looked at too: a damaged header may claim far more data than the archive holds.
    while (!x.Aborted() && !x.EndOfInput() && codeSize <= bitsLeft) {
      int result = FastCodes();
      if (result >= 0) return static_cast<ResultCode>(result);
      if (codeSize > bitsLeft) break;

      const unsigned size = static_cast<unsigned>(codeSize);
      x.NeedBits(size);
      int code = static_cast<int>(x.BitBuf() & MaskBits[size]);
      x.DumpBits(size);
      bitsLeft -= size;
      if (code == kControlCode) {
        x.NeedBits(size);
        int sub = static_cast<int>(x.BitBuf() & MaskBits[size]);
        x.DumpBits(size);
        bitsLeft -= size;
        result = Control(sub);
      } else {
        result = Expand(code);
      }
      if (result >= 0) return static_cast<ResultCode>(result);
    }
    if (x.Aborted()) return unzip_UserAbort;
    if (!x.FlushWindow(outPos)) return unzip_WriteError;
    return x.EndOfInput() ? unzip_ReadError : unzip_Ok;
  }
};

}  // namespace

ResultCode Unshrink(Extractor& x, DecoderStorage& cache) {
  // A streamed entry does not say how many code bits it holds.
  if (x.CompressedSize() == kStreamingPlaceholder) return unzip_NotSupported;
  Decoder d(x, cache);
  return d.Run();
}

}  // namespace unzip
