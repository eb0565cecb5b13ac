// Method 6 (imploding): two or three Shannon-Fano trees described at the start of the data, then literals
// and matches over a 4096- or 8192-byte dictionary, decoded into the core's 32768-byte window.
#include "unzip/explode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "unzip/decoders.h"
#include "unzip/extractor.h"
#include "unzip/fast_paths.h"
#include "unzip/huffman.h"
#include "unzip/huffman_bound.h"
#include "unzip/result_codes.h"

namespace unzip {
namespace {

constexpr uint16_t kFlagDictionary8k = 0x0002;
constexpr uint16_t kFlagLiteralTree = 0x0004;
constexpr int32_t kLargeEntry = 200000;  // above it the distance tree gets a wider first level
constexpr unsigned kTreeSymbols = 64;
constexpr unsigned kLiteralSymbols = 256;

struct ConstantLists {
  uint16_t lengthBases3[kTreeSymbols];  // with a literal tree the shortest match is 3
  uint16_t lengthBases2[kTreeSymbols];  // without one it is 2
  uint16_t extraBits[kTreeSymbols];     // only symbol 63 reads a further byte of length
  uint16_t distanceBases8k[kTreeSymbols];
  uint16_t distanceBases4k[kTreeSymbols];
  ConstantLists() {
    for (unsigned i = 0; i < kTreeSymbols; ++i) {
      lengthBases3[i] = static_cast<uint16_t>(i + 3);
      lengthBases2[i] = static_cast<uint16_t>(i + 2);
      extraBits[i] = i == kTreeSymbols - 1 ? 8 : 0;
      distanceBases8k[i] = static_cast<uint16_t>(128 * i + 1);
      distanceBases4k[i] = static_cast<uint16_t>(64 * i + 1);
    }
  }
};
const ConstantLists kLists;

// Each tree's block holds the most a complete tree of its symbols can need (an incomplete one is refused).
// The length tree and a small entry's distance tree take 7 first-level bits, a large entry's 8.
constexpr size_t kLiteralEntries = MaxTableEntries({kLiteralSymbols, 9, 16, false});
constexpr size_t kTreeEntries =
    std::max(MaxTableEntries({kTreeSymbols, 7, 16, false}), MaxTableEntries({kTreeSymbols, 8, 16, false}));

struct Trees {
  HuffmanTable<kLiteralEntries> literals;
  HuffmanTable<kTreeEntries> lengths;
  HuffmanTable<kTreeEntries> distances;
};

// The trees' codes are sent complemented: the table is indexed with the inverted stream bits.
inline const HuffmanEntry* DecodeComplemented(Extractor& x, const HuffmanEntry* table, unsigned bits) {
  x.NeedBits(bits);
  const HuffmanEntry* e = table + (~x.BitBuf() & MaskBits[bits]);
  while (e->Op > kOpLiteral) {
    if (e->Op == kOpInvalid) return nullptr;
    x.DumpBits(e->Bits);
    unsigned subBits = e->Op - 16u;
    x.NeedBits(subBits);
    e = table + e->Value + (~x.BitBuf() & MaskBits[subBits]);
  }
  x.DumpBits(e->Bits);
  return e;
}

// Reads a tree description and builds its table. Returns 0, or 4 for a bad description or tree.
template <size_t kEntries>
ResultCode ReadTree(Extractor& x, unsigned n, unsigned s, const uint16_t* bases, unsigned lookupBits,
                    HuffmanTable<kEntries>& table) {
  uint16_t lengths[kLiteralSymbols];
  if (ReadTreeLengths(x, lengths, static_cast<uint16_t>(n)) != 0) return unzip_ZipFileError;
  // An incomplete tree cannot be used (one too large for the block is incomplete as well).
  TableBuild r = table.Build(lengths, n, s, bases, bases ? kLists.extraBits : nullptr, lookupBits);
  return r == TableBuild::Complete ? unzip_Ok : unzip_ZipFileError;
}

// Copies a match in chunks that end at the window's end. Before the first flush, the part that lies
// before the first output byte is zeros. Returns false when a flush fails.
bool CopyMatch(Extractor& x, unsigned length, unsigned source, unsigned& w, bool& nothingFlushed) {
  uint8_t* const win = x.Window();
  while (length > 0) {
    source &= kWindowSize - 1;
    unsigned chunk = kWindowSize - (source > w ? source : w);
    if (chunk > length) chunk = length;
    uint8_t* dst = win + w;
    if (nothingFlushed && w <= source) {
      std::memset(dst, 0, chunk);
    } else if (static_cast<int>(w) - static_cast<int>(source) >= static_cast<int>(chunk)) {
      std::memcpy(dst, win + source, chunk);
    } else if (source > w) {
      std::memmove(dst, win + source, chunk);  // ahead in the circular window: a forward copy
    } else {
      CopyRepeating(dst, w - source, chunk);
    }
    source += chunk;
    w += chunk;
    length -= chunk;
    if (w == kWindowSize) {
      if (!x.FlushWindow(kWindowSize)) return false;
      w = 0;
      nothingFlushed = false;
    }
  }
  return true;
}

// The longest match (66 + 255) plus the 8-byte blocks a copy may write beyond it.
constexpr unsigned kFastOutputMargin = 321 + 8;
// A symbol takes at most 1 + 7 + 16 + 16 + 8 bits; 16 bytes keep every 8-byte read inside InBuf.
constexpr int kFastInputMargin = 16;

inline const HuffmanEntry* FastDecode(const HuffmanEntry* table, unsigned bits, uint64_t& bitbuf, unsigned& bitcount) {
  const HuffmanEntry* e = table + (~bitbuf & MaskBits[bits]);
  while (e->Op > kOpLiteral) {
    if (e->Op == kOpInvalid) return nullptr;
    bitbuf >>= e->Bits;
    bitcount -= e->Bits;
    e = table + e->Value + (~bitbuf & MaskBits[e->Op - 16u]);
  }
  bitbuf >>= e->Bits;
  bitcount -= e->Bits;
  return e;
}

// The hot loop: a 64-bit bit buffer filled 8 bytes at a time from InBuf, used only while no refill and
// no flush can fall inside a symbol, so refills happen at the same stream positions as in the careful
// loop; the unread whole bytes go back to InBuf. Returns false for an invalid code.
template <bool kLiteralTree, unsigned kLowDistanceBits>
bool FastSymbols(Extractor& x, const HuffmanEntry* tl, unsigned bl, const HuffmanEntry* tb, unsigned bb, const HuffmanEntry* td,
                 unsigned bd, unsigned& w, bool& nothingFlushed, int32_t& remaining) {
  const Extractor::InputRange input = x.TakeInput();
  const uint8_t* const start = input.next;
  const uint8_t* in = start;
  uint64_t bitbuf = input.bitBuf;
  unsigned bitcount = input.bitCount;
  uint8_t* const win = x.Window();
  bool ok = true;

  while (input.end - in >= kFastInputMargin && w <= kWindowSize - kFastOutputMargin && remaining > 0) {
    bitbuf |= Load64(in) << bitcount;
    in += (63 - bitcount) >> 3;
    bitcount |= 56;
    if (bitbuf & 1) {
      bitbuf >>= 1;
      --bitcount;
      --remaining;
      if (kLiteralTree) {
        const HuffmanEntry* e = FastDecode(tl, bl, bitbuf, bitcount);
        if (!e) {
          ok = false;
          break;
        }
        win[w++] = static_cast<uint8_t>(e->Value);
      } else {
        win[w++] = static_cast<uint8_t>(bitbuf);
        bitbuf >>= 8;
        bitcount -= 8;
      }
      continue;
    }
    unsigned low = static_cast<unsigned>(bitbuf >> 1) & MaskBits[kLowDistanceBits];
    bitbuf >>= 1 + kLowDistanceBits;
    bitcount -= 1 + kLowDistanceBits;
    const HuffmanEntry* d = FastDecode(td, bd, bitbuf, bitcount);
    const HuffmanEntry* l = d ? FastDecode(tb, bb, bitbuf, bitcount) : nullptr;
    if (!l) {
      ok = false;
      break;
    }
    unsigned distance = low + d->Value, length = l->Value;
    if (l->Op != 0) {
      length += static_cast<unsigned>(bitbuf & 0xFF);
      bitbuf >>= 8;
      bitcount -= 8;
    }
    remaining -= static_cast<int32_t>(length);
    if (distance > w) {
      // Reaches before the start or around the window's end; no flush can fall inside it here.
      CopyMatch(x, length, static_cast<uint16_t>(w - distance), w, nothingFlushed);
      continue;
    }
    // Blocks of 8 may write up to 7 bytes beyond the match: bytes that no match reaches before they
    // are written again, since distances stop at 8192.
    uint8_t* dst = win + w;
    unsigned step = distance, k = 0;
    if (distance < 8) {
      while (step < 8) step += distance;
      const uint8_t* src = dst - distance;
      for (; k < step && k < length; ++k) dst[k] = src[k];
    }
    for (; k < length; k += 8) std::memcpy(dst + k, dst + k - step, 8);
    w += length;
  }
  ReturnUnreadBytes(x, in, start, bitbuf, bitcount);
  return ok;
}

// One decoding loop for the four variants: literals from a tree or as plain bytes, and the number of
// low distance bits sent before the distance symbol (7 for the 8192-byte dictionary, 6 for 4096).
template <bool kLiteralTree, unsigned kLowDistanceBits>
ResultCode ExplodeLoop(Extractor& x, const HuffmanEntry* tl, unsigned bl, const HuffmanEntry* tb, unsigned bb, const HuffmanEntry* td,
                    unsigned bd) {
  uint8_t* const win = x.Window();
  unsigned w = 0;
  bool nothingFlushed = true;
  int32_t remaining = x.UncompressedSize();

  while (remaining > 0 && !x.Aborted() && !x.EndOfInput()) {
    if (!FastSymbols<kLiteralTree, kLowDistanceBits>(x, tl, bl, tb, bb, td, bd, w, nothingFlushed, remaining))
      return unzip_ZipFileError;
    if (remaining <= 0) break;

    x.NeedBits(1);
    if (x.BitBuf() & 1) {
      x.DumpBits(1);
      --remaining;
      uint8_t literal;
      if (kLiteralTree) {
        const HuffmanEntry* e = DecodeComplemented(x, tl, bl);
        if (!e) return unzip_ZipFileError;
        literal = static_cast<uint8_t>(e->Value);
      } else {
        x.NeedBits(8);
        literal = static_cast<uint8_t>(x.BitBuf());
        x.DumpBits(8);
      }
      win[w++] = literal;
      if (w == kWindowSize) {
        if (!x.FlushWindow(kWindowSize)) return unzip_WriteError;
        w = 0;
        nothingFlushed = false;
      }
      continue;
    }
    x.DumpBits(1);
    x.NeedBits(kLowDistanceBits);
    unsigned low = x.BitBuf() & MaskBits[kLowDistanceBits];
    x.DumpBits(kLowDistanceBits);
    const HuffmanEntry* e = DecodeComplemented(x, td, bd);
    if (!e) return unzip_ZipFileError;
    unsigned source = static_cast<uint16_t>(w - low - e->Value);
    e = DecodeComplemented(x, tb, bb);
    if (!e) return unzip_ZipFileError;
    unsigned length = e->Value;
    if (e->Op != 0) {
      x.NeedBits(8);
      length += x.BitBuf() & 0xFF;
      x.DumpBits(8);
    }
    remaining -= static_cast<int32_t>(length);
    if (!CopyMatch(x, length, source, w, nothingFlushed)) return unzip_WriteError;
  }
  if (x.Aborted()) return unzip_UserAbort;
  if (!x.FlushWindow(w)) return unzip_WriteError;
  return x.EndOfInput() ? unzip_ReadError : unzip_Ok;
}

}  // namespace

ResultCode ReadTreeLengths(Extractor& x, uint16_t* lengths, uint16_t n) {
  unsigned count = x.ReadByte() + 1u;
  unsigned k = 0;
  while (count-- > 0) {
    uint8_t b = x.ReadByte();
    unsigned length = (b & 15u) + 1;
    unsigned repeat = (b >> 4) + 1u;
    if (k + repeat > n) return unzip_ZipFileError;
    while (repeat-- > 0) lengths[k++] = static_cast<uint16_t>(length);
  }
  return k == n ? unzip_Ok : unzip_ZipFileError;
}

ResultCode ExplodeLit8(Extractor& x, const HuffmanEntry* tl, const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bl, unsigned bb,
                    unsigned bd) {
  return ExplodeLoop<true, 7>(x, tl, bl, tb, bb, td, bd);
}

ResultCode ExplodeLit4(Extractor& x, const HuffmanEntry* tl, const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bl, unsigned bb,
                    unsigned bd) {
  return ExplodeLoop<true, 6>(x, tl, bl, tb, bb, td, bd);
}

ResultCode ExplodeNoLit8(Extractor& x, const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bb, unsigned bd) {
  return ExplodeLoop<false, 7>(x, nullptr, 0, tb, bb, td, bd);
}

ResultCode ExplodeNoLit4(Extractor& x, const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bb, unsigned bd) {
  return ExplodeLoop<false, 6>(x, nullptr, 0, tb, bb, td, bd);
}

ResultCode Explode(Extractor& x) {
  const bool dictionary8k = x.Flags() & kFlagDictionary8k;
  const uint16_t* distanceBases = dictionary8k ? kLists.distanceBases8k : kLists.distanceBases4k;
  const unsigned distanceBits = x.CompressedSize() > kLargeEntry ? 8 : 7;
  Trees t;

  if (x.Flags() & kFlagLiteralTree) {
    if (ReadTree(x, kLiteralSymbols, kLiteralSymbols, nullptr, 9, t.literals) != 0 ||
        ReadTree(x, kTreeSymbols, 0, kLists.lengthBases3, 7, t.lengths) != 0 ||
        ReadTree(x, kTreeSymbols, 0, distanceBases, distanceBits, t.distances) != 0)
      return unzip_ZipFileError;
    const unsigned bl = t.literals.LookupBits(), bb = t.lengths.LookupBits(), bd = t.distances.LookupBits();
    return dictionary8k ? ExplodeLit8(x, t.literals.Root(), t.lengths.Root(), t.distances.Root(), bl, bb, bd)
                        : ExplodeLit4(x, t.literals.Root(), t.lengths.Root(), t.distances.Root(), bl, bb, bd);
  }
  if (ReadTree(x, kTreeSymbols, 0, kLists.lengthBases2, 7, t.lengths) != 0 ||
      ReadTree(x, kTreeSymbols, 0, distanceBases, distanceBits, t.distances) != 0)
    return unzip_ZipFileError;
  const unsigned bb = t.lengths.LookupBits(), bd = t.distances.LookupBits();
  return dictionary8k ? ExplodeNoLit8(x, t.lengths.Root(), t.distances.Root(), bb, bd)
                      : ExplodeNoLit4(x, t.lengths.Root(), t.distances.Root(), bb, bd);
}

}  // namespace unzip
