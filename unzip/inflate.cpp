// Method 8 (deflate, RFC 1951): stored, fixed and dynamic blocks, decoded into the core's 32768-byte
// window, which doubles as the LZ77 history.
#include <algorithm>
#include <cstring>

#include "unzip/decoders.h"
#include "unzip/extractor.h"
#include "unzip/fast_paths.h"
#include "unzip/huffman.h"
#include "unzip/result_codes.h"

namespace unzip {
namespace {

// Literal/length symbols 257..287; 286 and 287 carry extra-bit value 99 so that they become invalid codes.
const uint16_t kLengthBases[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                   35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint16_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                   3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
// Distance symbols 0..31; 30 and 31 are invalid codes likewise.
const uint16_t kDistanceBases[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,  33,
                                     49,   65,   97,   129,  193,  257,   385,   513,   769, 1025, 1537,
                                     2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
const uint16_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3, 4, 4, 5, 5, 6, 6,
                                     7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 99, 99};
const uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr unsigned kMaxMatch = 258;
// The fast loop starts a pass only while this many input bytes remain in InBuf: a pass loads twice (at
// most 14 bytes taken, every 8-byte load inside InBuf), so no refill can fall inside it and refills keep
// their exact stream positions.
constexpr int kFastInputMargin = 16;
// A pass of the fast loop with this much window room left writes up to three literals and a match (or
// four literals) without a flush check; closer to the end it takes one symbol at a time.
constexpr unsigned kFastOutputMargin = 3 + kMaxMatch;

struct TablePair {
  HuffmanEntry* literals = nullptr;
  HuffmanEntry* distances = nullptr;
  ~TablePair() {
    FreeHuffmanTable(literals);
    FreeHuffmanTable(distances);
  }
};

inline bool PutByte(Extractor& x, uint8_t b) {
  x.Window[x.WindowPos++] = b;
  if (x.WindowPos == kWindowSize) {
    if (!x.FlushWindow(kWindowSize)) return false;
    x.WindowPos = 0;
  }
  return true;
}

// One symbol through the table chain; null for an invalid code (checked before anything is dropped).
const HuffmanEntry* DecodeSymbol(Extractor& x, const HuffmanEntry* table, unsigned bits) {
  x.NeedBits(bits);
  const HuffmanEntry* e = table + (x.BitBuf & MaskBits[bits]);
  while (e->Op > kOpLiteral) {
    if (e->Op == kOpInvalid) return nullptr;
    x.DumpBits(e->Bits);
    unsigned subBits = e->Op - 16u;
    x.NeedBits(subBits);
    e = e->Next + (x.BitBuf & MaskBits[subBits]);
  }
  x.DumpBits(e->Bits);
  return e;
}

// Copies a match in chunks that end at the window's end; overlapping or wrapping chunks go byte by byte.
bool CopyMatch(Extractor& x, unsigned length, unsigned source) {
  uint8_t* win = x.Window;
  while (length > 0) {
    source &= kWindowSize - 1;
    unsigned pos = x.WindowPos;
    unsigned chunk = kWindowSize - (source > pos ? source : pos);
    if (chunk > length) chunk = length;
    if (static_cast<int>(pos) - static_cast<int>(source) >= static_cast<int>(chunk)) {
      std::memcpy(win + pos, win + source, chunk);
    } else {
      for (unsigned k = 0; k < chunk; ++k) win[pos + k] = win[source + k];
    }
    source += chunk;
    length -= chunk;
    x.WindowPos = static_cast<uint16_t>(pos + chunk);
    if (x.WindowPos == kWindowSize) {
      if (!x.FlushWindow(kWindowSize)) return false;
      x.WindowPos = 0;
    }
  }
  return true;
}

constexpr int kFastContinue = -1;

// Flat decoding tables for the hot loop, built from the same code lengths as the HuffmanEntry tables:
// every code decodes to the same symbol, only the shape differs (a wider first level, 32-bit entries
// that carry the extra-bit count, sub-tables as offsets). Codes the set does not contain are invalid.
// Entry: bits 0-7 bits to drop (a base entry counts its extra bits in, so one shift consumes the whole
// code); 8-11 code bits of a base entry (or sub-table index bits); 12-15 kind; 16-31 literal, base value
// or sub-table offset.
enum : uint32_t { kFastLiteral = 0x1000, kFastEnd = 0x2000, kFastSub = 0x4000, kFastInvalid = 0x8000 };
constexpr unsigned kFastLiteralBits = 11;
constexpr unsigned kFastDistanceBits = 8;
// Room for the first level and the worst case of sub-tables (every symbol alone under a prefix).
constexpr size_t kFastLiteralSize = (1u << kFastLiteralBits) + 288 * (1u << (15 - kFastLiteralBits + 1));
constexpr size_t kFastDistanceSize = (1u << kFastDistanceBits) + 32 * (1u << (15 - kFastDistanceBits + 1));

struct FastTables {
  uint32_t literals[kFastLiteralSize];
  uint32_t distances[kFastDistanceSize];  // all invalid when the block has no distance code
};

// Kept in the engine between entries: the fixed codes' tables are built once.
struct InflateTables {
  FastTables fixed;
  bool fixedBuilt = false;
  FastTables dynamic;
};

uint32_t FastEntry(bool literalSet, unsigned symbol, unsigned bits) {
  if (literalSet) {
    if (symbol < 256) return kFastLiteral | symbol << 16 | bits;
    if (symbol == 256) return kFastEnd | bits;
    if (symbol >= 286) return kFastInvalid;
    const unsigned i = symbol - 257;
    return uint32_t{kLengthBases[i]} << 16 | bits << 8 | (bits + kLengthExtra[i]);
  }
  if (symbol >= 30) return kFastInvalid;
  return uint32_t{kDistanceBases[symbol]} << 16 | bits << 8 | (bits + kDistanceExtra[symbol]);
}

// The canonical code after a given one of the same length, both bit-reversed (as they are read).
unsigned NextReversedCode(unsigned reversed, unsigned len) {
  unsigned bit = 1u << (len - 1);
  while (reversed & bit) bit >>= 1;
  return bit ? (reversed & (bit - 1)) + bit : 0;
}

// Lengths come from a successful BuildHuffmanTable (none above 16, not over-subscribed); n is at most 288.
void BuildFastTable(const uint16_t* lengths, unsigned n, bool literalSet, unsigned mainBits, uint32_t* table) {
  unsigned count[kMaxCodeLength + 1] = {}, start[kMaxCodeLength + 2] = {};
  for (unsigned i = 0; i < n; ++i) ++count[lengths[i]];
  count[0] = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) start[len + 1] = start[len] + count[len];
  // Symbols in canonical order: by code length, then by symbol.
  uint16_t sorted[288];
  for (unsigned s = 0; s < n; ++s)
    if (lengths[s] != 0) sorted[start[lengths[s]]++] = static_cast<uint16_t>(s);
  const unsigned total = start[kMaxCodeLength];

  // The first level grows by doubling: after length len, its first 2^len entries hold every code up to
  // that length (and invalid entries elsewhere), and a copy of them extends it to the next length.
  table[0] = kFastInvalid;
  unsigned i = 0, reversed = 0;
  for (unsigned len = 1; len <= mainBits; ++len) {
    std::memcpy(table + (1u << (len - 1)), table, (1u << (len - 1)) * sizeof *table);
    for (unsigned k = 0; k < count[len]; ++k, ++i) {
      table[reversed] = FastEntry(literalSet, sorted[i], len);
      reversed = NextReversedCode(reversed, len);
    }
  }

  // Longer codes go to sub-tables under their first mainBits bits. Codes sharing those bits are
  // neighbours in canonical order, so the last of them is the longest and sizes the sub-table.
  const unsigned mainMask = (1u << mainBits) - 1;
  unsigned subNext = 1u << mainBits;
  while (i < total) {
    const unsigned prefix = reversed & mainMask;
    unsigned longest = lengths[sorted[i]];
    for (unsigned j = i, r = reversed; j < total && (r & mainMask) == prefix; ++j) {
      longest = lengths[sorted[j]];
      r = NextReversedCode(r, longest);
    }
    const unsigned subBits = longest - mainBits, base = subNext;
    std::fill(table + base, table + base + (1u << subBits), uint32_t{kFastInvalid});
    table[prefix] = kFastSub | base << 16 | subBits << 8 | mainBits;
    subNext += 1u << subBits;
    for (; i < total && (reversed & mainMask) == prefix; ++i) {
      const unsigned len = lengths[sorted[i]], subLen = len - mainBits;
      const uint32_t e = FastEntry(literalSet, sorted[i], subLen);
      for (unsigned k = reversed >> mainBits; k < (1u << subBits); k += 1u << subLen) table[base + k] = e;
      reversed = NextReversedCode(reversed, len);
    }
  }
}

// Base value plus extra bits of a length or distance entry; the caller then drops e & 0xFF bits.
inline unsigned BaseValue(uint32_t e, uint64_t bitbuf) {
  return (e >> 16) + static_cast<unsigned>((bitbuf & ((1u << (e & 0xFF)) - 1)) >> ((e >> 8) & 0xF));
}

// The hot loop: a 64-bit bit buffer refilled 8 bytes at a time from InBuf, used only while no refill
// can fall inside a symbol; window flushes happen at the same symbols as in the careful loop. Leaves the
// core's bit state as the careful loop expects (whole unread bytes handed back to InBuf). Returns
// kFastContinue or the result of the block (end of block, bad data, write error).
int FastCodes(Extractor& x, const FastTables& ft) {
  uint64_t bitbuf = x.BitBuf;
  unsigned bitcount = x.BitCount;
  const uint8_t* const start = x.InBuf + x.InPos;
  const uint8_t* in = start;
  // An index, not a pointer: with little input left the limit lies before the buffer.
  const long inLimit = static_cast<long>(x.InLast) + 1 - kFastInputMargin;
  uint8_t* const win = x.Window;
  unsigned pos = x.WindowPos;
  int result = kFastContinue;

  const uint64_t literalMask = (1u << kFastLiteralBits) - 1;
  uint32_t e = 0;
  // Starts a pass: refills the bit buffer and looks up the entry of its first symbol; false once the
  // input margin is reached.
  auto nextPass = [&] {
    if (in - x.InBuf > inLimit) return false;
    bitbuf |= Load64(in) << bitcount;
    in += (63 - bitcount) >> 3;
    bitcount |= 56;
    e = ft.literals[bitbuf & literalMask];
    return true;
  };

  for (bool more = nextPass(); more;) {
    // Near the window's end one symbol goes at a time, and the window is flushed where it fills.
    const bool roomy = pos < kWindowSize - kFastOutputMargin;
    if (roomy) {
      // Up to three literals per refill: each takes at most 15 of the 56 bits.
      for (int n = 0; n < 3 && (e & kFastLiteral); ++n) {
        bitbuf >>= e & 0xFF;
        bitcount -= e & 0xFF;
        win[pos++] = static_cast<uint8_t>(e >> 16);
        e = ft.literals[bitbuf & literalMask];
      }
      if (e & kFastLiteral) {
        more = nextPass();
        continue;
      }
    }
    if (e & (kFastSub | kFastLiteral | kFastEnd | kFastInvalid)) {  // anything but a length
      if (e & kFastSub) {
        bitbuf >>= kFastLiteralBits;
        bitcount -= kFastLiteralBits;
        e = ft.literals[(e >> 16) + (bitbuf & ((1u << ((e >> 8) & 0xF)) - 1))];
      }
      if (e & kFastLiteral) {
        bitbuf >>= e & 0xFF;
        bitcount -= e & 0xFF;
        win[pos++] = static_cast<uint8_t>(e >> 16);
        if (pos == kWindowSize) {
          if (!x.FlushWindow(kWindowSize)) {
            result = unzip_WriteError;
            break;
          }
          pos = 0;
        }
        more = nextPass();
        continue;
      }
      if (e & (kFastEnd | kFastInvalid)) {
        if (e & kFastInvalid) {
          result = unzip_ZipFileError;
        } else {
          bitbuf >>= e & 0xFF;
          bitcount -= e & 0xFF;
          result = unzip_Ok;
        }
        break;
      }
    }
    // After literals: room for the longest length and distance pair (48 bits). Refilled whatever the
    // count, which saves a branch; a pass still takes at most 14 bytes.
    bitbuf |= Load64(in) << bitcount;
    in += (63 - bitcount) >> 3;
    bitcount |= 56;
    {
      unsigned length = BaseValue(e, bitbuf);
      bitbuf >>= e & 0xFF;
      bitcount -= e & 0xFF;
      e = ft.distances[bitbuf & ((1u << kFastDistanceBits) - 1)];
      if (e & (kFastSub | kFastInvalid)) {
        if (e & kFastSub) {
          bitbuf >>= kFastDistanceBits;
          bitcount -= kFastDistanceBits;
          e = ft.distances[(e >> 16) + (bitbuf & ((1u << ((e >> 8) & 0xF)) - 1))];
        }
        if (e & kFastInvalid) {
          result = unzip_ZipFileError;
          break;
        }
      }
      unsigned dist = BaseValue(e, bitbuf);
      bitbuf >>= e & 0xFF;
      bitcount -= e & 0xFF;
      if (!roomy) {
        x.WindowPos = static_cast<uint16_t>(pos);
        if (!CopyMatch(x, length, (pos - dist) & (kWindowSize - 1))) {
          result = unzip_WriteError;
          break;
        }
        pos = x.WindowPos;
        more = nextPass();
        continue;
      }

      // The next pass's first lookup goes ahead of the copy, clear of its branches.
      more = nextPass();
      uint8_t* d = win + pos;
      const unsigned src = (pos - dist) & (kWindowSize - 1);
      // Chunks of 16 bytes copy in order while the source lies behind the output, or in the older part of
      // the circular window (or before the first output: zeros) at least a chunk ahead of it.
      if (dist <= pos || (dist <= kWindowSize - 16 && src + length <= kWindowSize)) {
        // Chunks may run up to 15 bytes past the match (and read as far past the window's end, into its
        // slack); the bytes past the match are older history and are put back afterwards.
        uint8_t after[16];
        std::memcpy(after, d + length, 16);
        unsigned k = 0;
        if (dist >= 16 || dist > pos) {
          const uint8_t* s = win + src;
          do {
            std::memcpy(d + k, s + k, 16);
            k += 16;
          } while (k < length);
        } else {
          unsigned step = dist;
          if (dist == 1) {
            // A run of one byte: whole words of it, no byte-to-byte dependency.
            const uint64_t run = d[-1] * uint64_t{0x0101010101010101};
            for (; k < length; k += 8) std::memcpy(d + k, &run, 8);
          } else if (dist < 8) {
            // A short period repeats at any multiple of it: copy one multiple of at least 8 bytes by
            // bytes, then continue in chunks from that distance.
            while (step < 8) step += dist;
            for (const uint8_t* s = d - dist; k < step && k < length; ++k) d[k] = s[k];
          }
          for (; k < length; k += 8) std::memcpy(d + k, d + k - step, 8);
        }
        std::memcpy(d + length, after, 16);
      } else {
        // The source wraps around the window's end, or comes within a chunk of the output.
        for (unsigned k = 0; k < length; ++k) d[k] = win[(src + k) & (kWindowSize - 1)];
      }
      pos += length;
    }
  }
  ReturnUnreadBytes(x, in, start, bitbuf, bitcount);
  x.WindowPos = static_cast<uint16_t>(pos);
  return result;
}

ResultCode InflateCodes(Extractor& x, const HuffmanEntry* tl, const HuffmanEntry* td, unsigned bl, unsigned bd,
                     const FastTables& ft) {
  while (!x.Abort && !x.EndOfInput) {
    // Between the fast loop's last pass and the next refill only careful steps remain.
    if (x.InLast + 1 - x.InPos >= kFastInputMargin) {
      int fast = FastCodes(x, ft);
      if (fast != kFastContinue) return static_cast<ResultCode>(fast);
    }

    const HuffmanEntry* e = DecodeSymbol(x, tl, bl);
    if (!e) return unzip_ZipFileError;
    if (e->Op == kOpLiteral) {
      if (!PutByte(x, static_cast<uint8_t>(e->Value))) return unzip_WriteError;
      continue;
    }
    if (e->Op == kOpEndOfBlock) return unzip_Ok;
    unsigned extra = e->Op;
    x.NeedBits(extra);
    unsigned length = e->Value + (x.BitBuf & MaskBits[extra]);
    x.DumpBits(extra);
    // A block whose distance lengths are all zero has no distance table: only literals may follow.
    if (!td) return unzip_ZipFileError;
    e = DecodeSymbol(x, td, bd);
    if (!e) return unzip_ZipFileError;
    extra = e->Op;
    x.NeedBits(extra);
    unsigned source = static_cast<uint16_t>(x.WindowPos - e->Value - (x.BitBuf & MaskBits[extra]));
    x.DumpBits(extra);
    if (!CopyMatch(x, length, source)) return unzip_WriteError;
  }
  return x.Abort ? unzip_UserAbort : unzip_ReadError;
}

ResultCode InflateStored(Extractor& x) {
  x.DumpBits(x.BitCount & 7);
  x.NeedBits(16);
  unsigned len = x.BitBuf & 0xFFFF;
  x.DumpBits(16);
  x.NeedBits(16);
  if ((~x.BitBuf & 0xFFFF) != len) return unzip_ZipFileError;
  x.DumpBits(16);
  while (len > 0 && !x.Abort && !x.EndOfInput) {
    if (x.BitCount >= 8) {
      --len;
      if (!PutByte(x, static_cast<uint8_t>(x.BitBuf))) return unzip_WriteError;
      x.DumpBits(8);
      continue;
    }
    // Byte aligned with an empty bit buffer: copy straight from InBuf. A refill that sets a flag still
    // delivers the byte being read, as the byte-wise loop would.
    if (x.InPos > x.InLast) x.FillInputBuffer();
    unsigned n = static_cast<unsigned>(x.InLast + 1 - x.InPos);
    if (x.Abort || x.EndOfInput) n = 1;
    if (n > len) n = len;
    unsigned room = kWindowSize - unsigned{x.WindowPos};
    if (n > room) n = room;
    std::memcpy(x.Window + x.WindowPos, x.InBuf + x.InPos, n);
    x.InPos = static_cast<int16_t>(x.InPos + n);
    x.WindowPos = static_cast<uint16_t>(x.WindowPos + n);
    len -= n;
    if (x.WindowPos == kWindowSize) {
      if (!x.FlushWindow(kWindowSize)) return unzip_WriteError;
      x.WindowPos = 0;
    }
  }
  if (x.Abort) return unzip_UserAbort;
  if (x.EndOfInput) return unzip_ReadError;
  return unzip_Ok;
}

ResultCode InflateFixed(Extractor& x) {
  uint16_t lengths[288];
  for (int i = 0; i < 144; ++i) lengths[i] = 8;
  for (int i = 144; i < 256; ++i) lengths[i] = 9;
  for (int i = 256; i < 280; ++i) lengths[i] = 7;
  for (int i = 280; i < 288; ++i) lengths[i] = 8;
  TablePair t;
  int32_t bl = 7;
  TableBuild r = BuildHuffmanTable(lengths, 288, 257, kLengthBases, kLengthExtra, &t.literals, &bl);
  // Out of memory has always been reported as a read error.
  if (r != TableBuild::Complete) return r == TableBuild::OutOfMemory ? unzip_ReadError : unzip_ZipFileError;
  uint16_t distanceLengths[30];
  for (int i = 0; i < 30; ++i) distanceLengths[i] = 5;
  int32_t bd = 5;
  r = BuildHuffmanTable(distanceLengths, 30, 0, kDistanceBases, kDistanceExtra, &t.distances, &bd);
  // The fixed distance code is incomplete by design (30 codes of 5 bits).
  if (r != TableBuild::Complete && r != TableBuild::Incomplete) return unzip_ZipFileError;
  InflateTables& tables = x.InflateStorage.Get<InflateTables>();
  FastTables& fixedFast = tables.fixed;
  if (!tables.fixedBuilt) {
    BuildFastTable(lengths, 288, true, kFastLiteralBits, fixedFast.literals);
    BuildFastTable(distanceLengths, 30, false, kFastDistanceBits, fixedFast.distances);
    tables.fixedBuilt = true;
  }
  return InflateCodes(x, t.literals, t.distances, static_cast<unsigned>(bl), static_cast<unsigned>(bd), fixedFast);
}

ResultCode InflateDynamic(Extractor& x) {
  x.NeedBits(5);
  unsigned nl = 257 + (x.BitBuf & 0x1F);
  x.DumpBits(5);
  x.NeedBits(5);
  unsigned nd = 1 + (x.BitBuf & 0x1F);
  x.DumpBits(5);
  x.NeedBits(4);
  unsigned nb = 4 + (x.BitBuf & 0xF);
  x.DumpBits(4);

  uint16_t lengths[288 + 32] = {};
  for (unsigned j = 0; j < nb; ++j) {
    x.NeedBits(3);
    lengths[kCodeLengthOrder[j]] = static_cast<uint16_t>(x.BitBuf & 7);
    x.DumpBits(3);
  }
  TablePair t;
  int32_t bl = 7;
  TableBuild r = BuildHuffmanTable(lengths, 19, 19, nullptr, nullptr, &t.literals, &bl);
  // Incomplete, invalid, or no code at all: nothing can be decoded with it.
  if (r != TableBuild::Complete || !t.literals) return unzip_ZipFileError;

  const unsigned n = nl + nd;
  unsigned i = 0;
  uint16_t prev = 0;
  while (i < n) {
    x.NeedBits(static_cast<unsigned>(bl));
    const HuffmanEntry* e = t.literals + (x.BitBuf & MaskBits[bl]);
    x.DumpBits(e->Bits);
    // Only a code-length code of a single 1-bit code has a filler entry; its missing code is bad data.
    if (e->Op == kOpInvalid) return unzip_ZipFileError;
    unsigned symbol = e->Value;
    if (symbol < 16) {
      lengths[i++] = prev = static_cast<uint16_t>(symbol);
    } else if (symbol == 16) {
      x.NeedBits(2);
      unsigned repeat = 3 + (x.BitBuf & 3);
      x.DumpBits(2);
      // A repeat past the last length has always given the CRC-error code, not the damaged-data one.
      if (i + repeat > n) return unzip_CrcError;
      while (repeat--) lengths[i++] = prev;
    } else {
      unsigned repeat;
      if (symbol == 17) {
        x.NeedBits(3);
        repeat = 3 + (x.BitBuf & 7);
        x.DumpBits(3);
        if (i + repeat > n) return unzip_CrcError;  // the old code, as for symbol 16
      } else {
        x.NeedBits(7);
        repeat = 11 + (x.BitBuf & 0x7F);
        x.DumpBits(7);
        if (i + repeat > n) return unzip_ZipFileError;
      }
      while (repeat--) lengths[i++] = 0;
      prev = 0;
    }
  }
  FreeHuffmanTable(t.literals);
  t.literals = nullptr;

  bl = 9;
  r = BuildHuffmanTable(lengths, nl, 257, kLengthBases, kLengthExtra, &t.literals, &bl);
  if (r != TableBuild::Complete || !t.literals) return unzip_ZipFileError;
  int32_t bd = 6;
  r = BuildHuffmanTable(lengths + nl, nd, 0, kDistanceBases, kDistanceExtra, &t.distances, &bd);
  // An incomplete distance code is accepted (a block may use a single distance code).
  if (r != TableBuild::Complete && r != TableBuild::Incomplete) return unzip_ZipFileError;
  FastTables& fast = x.InflateStorage.Get<InflateTables>().dynamic;  // the tables of the running block
  BuildFastTable(lengths, nl, true, kFastLiteralBits, fast.literals);
  if (t.distances) BuildFastTable(lengths + nl, nd, false, kFastDistanceBits, fast.distances);
  else std::fill(fast.distances, fast.distances + (1u << kFastDistanceBits), uint32_t{kFastInvalid});
  return InflateCodes(x, t.literals, t.distances, static_cast<unsigned>(bl), static_cast<unsigned>(bd), fast);
}

ResultCode InflateBlock(Extractor& x, bool& last) {
  x.NeedBits(1);
  last = x.BitBuf & 1;
  x.DumpBits(1);
  x.NeedBits(2);
  unsigned type = x.BitBuf & 3;
  x.DumpBits(2);
  switch (type) {
    case 0:
      return InflateStored(x);
    case 1:
      return InflateFixed(x);
    case 2:
      return InflateDynamic(x);
    default:
      return unzip_ZipFileError;
  }
}

}  // namespace

ResultCode Inflate(Extractor& x) {
  x.ResetInput();
  bool last = false;
  do {
    ResultCode r = InflateBlock(x, last);
    if (r != unzip_Ok) return r;
  } while (!last);
  return x.FlushWindow(x.WindowPos) ? unzip_Ok : unzip_WriteError;
}

}  // namespace unzip
