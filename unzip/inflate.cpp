// Method 8 (deflate, RFC 1951): stored, fixed and dynamic blocks, decoded into the core's 32768-byte
// window, which doubles as the LZ77 history.
#include <cstring>

#include "unzip/decoders.h"
#include "unzip/extraction_state.h"
#include "unzip/fast_paths.h"
#include "unzip/huffman.h"
#include "unzip/inflate_fast.h"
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

struct TablePair {
  HuffmanEntry* literals = nullptr;
  HuffmanEntry* distances = nullptr;
  ~TablePair() {
    FreeHuffmanTable(literals);
    FreeHuffmanTable(distances);
  }
};

inline bool PutByte(uint8_t b) {
  state.Window[state.WindowPos++] = b;
  if (state.WindowPos == kWindowSize) {
    if (!FlushWindow(kWindowSize)) return false;
    state.WindowPos = 0;
  }
  return true;
}

// One symbol through the table chain; null for an invalid code (checked before anything is dropped).
const HuffmanEntry* DecodeSymbol(const HuffmanEntry* table, unsigned bits) {
  NeedBits(bits);
  const HuffmanEntry* e = table + (state.BitBuf & MaskBits[bits]);
  while (e->Op > kOpLiteral) {
    if (e->Op == kOpInvalid) return nullptr;
    DumpBits(e->Bits);
    unsigned x = e->Op - 16u;
    NeedBits(x);
    e = e->Next + (state.BitBuf & MaskBits[x]);
  }
  DumpBits(e->Bits);
  return e;
}

// Copies a match in chunks that end at the window's end; overlapping or wrapping chunks go byte by byte.
bool CopyMatch(unsigned length, unsigned source) {
  uint8_t* win = state.Window;
  while (length > 0) {
    source &= kWindowSize - 1;
    unsigned pos = state.WindowPos;
    unsigned chunk = kWindowSize - (source > pos ? source : pos);
    if (chunk > length) chunk = length;
    if (static_cast<int>(pos) - static_cast<int>(source) >= static_cast<int>(chunk)) {
      std::memcpy(win + pos, win + source, chunk);
    } else {
      for (unsigned k = 0; k < chunk; ++k) win[pos + k] = win[source + k];
    }
    source += chunk;
    length -= chunk;
    state.WindowPos = static_cast<uint16_t>(pos + chunk);
    if (state.WindowPos == kWindowSize) {
      if (!FlushWindow(kWindowSize)) return false;
      state.WindowPos = 0;
    }
  }
  return true;
}

bool FlushFullWindow(void*) { return FlushWindow(kWindowSize); }

// The fast loop on the core's input and window; whole bytes it loaded ahead go back to InBuf.
FastResult RunFastLoop(const FastTables& ft) {
  const uint8_t* start = state.InBuf + state.InPos;
  FastStream s{start,        state.InBuf + (state.InLast + 1 - kFastInputMargin),
               state.BitBuf, state.BitCount,
               state.Window, state.WindowPos,
               FlushFullWindow, nullptr};
  FastResult result = InflateFast(s, ft);
  ReturnUnreadBytes(s.in, start, s.bitBuf, s.bitCount);
  state.WindowPos = static_cast<uint16_t>(s.windowPos);
  return result;
}

int32_t InflateCodes(const HuffmanEntry* tl, const HuffmanEntry* td, unsigned bl, unsigned bd,
                     const FastTables& ft) {
  while (!state.Abort && !state.EndOfInput) {
    // Between the fast loop's last pass and the next refill only careful steps remain.
    if (state.InLast + 1 - state.InPos >= kFastInputMargin) {
      FastResult fast = RunFastLoop(ft);
      if (fast == FastResult::EndOfBlock) return unzip_Ok;
      if (fast == FastResult::BadData) return unzip_ZipFileError;
      if (fast == FastResult::WriteError) return unzip_WriteError;
    }

    const HuffmanEntry* e = DecodeSymbol(tl, bl);
    if (!e) return unzip_ZipFileError;
    if (e->Op == kOpLiteral) {
      if (!PutByte(static_cast<uint8_t>(e->Value))) return unzip_WriteError;
      continue;
    }
    if (e->Op == kOpEndOfBlock) return unzip_Ok;
    unsigned extra = e->Op;
    NeedBits(extra);
    unsigned length = e->Value + (state.BitBuf & MaskBits[extra]);
    DumpBits(extra);
    // A block whose distance lengths are all zero has no distance table: only literals may follow.
    if (!td) return unzip_ZipFileError;
    e = DecodeSymbol(td, bd);
    if (!e) return unzip_ZipFileError;
    extra = e->Op;
    NeedBits(extra);
    unsigned source = static_cast<uint16_t>(state.WindowPos - e->Value - (state.BitBuf & MaskBits[extra]));
    DumpBits(extra);
    if (!CopyMatch(length, source)) return unzip_WriteError;
  }
  return state.Abort ? unzip_UserAbort : unzip_ReadError;
}

int32_t InflateStored() {
  DumpBits(state.BitCount & 7);
  NeedBits(16);
  unsigned len = state.BitBuf & 0xFFFF;
  DumpBits(16);
  NeedBits(16);
  if ((~state.BitBuf & 0xFFFF) != len) return unzip_ZipFileError;
  DumpBits(16);
  while (len > 0 && !state.Abort && !state.EndOfInput) {
    if (state.BitCount >= 8) {
      --len;
      if (!PutByte(static_cast<uint8_t>(state.BitBuf))) return unzip_WriteError;
      DumpBits(8);
      continue;
    }
    // Byte aligned with an empty bit buffer: copy straight from InBuf. A refill that sets a flag still
    // delivers the byte being read, as the byte-wise loop would.
    if (state.InPos > state.InLast) FillInputBuffer();
    unsigned n = static_cast<unsigned>(state.InLast + 1 - state.InPos);
    if (state.Abort || state.EndOfInput) n = 1;
    if (n > len) n = len;
    unsigned room = kWindowSize - unsigned{state.WindowPos};
    if (n > room) n = room;
    std::memcpy(state.Window + state.WindowPos, state.InBuf + state.InPos, n);
    state.InPos = static_cast<int16_t>(state.InPos + n);
    state.WindowPos = static_cast<uint16_t>(state.WindowPos + n);
    len -= n;
    if (state.WindowPos == kWindowSize) {
      if (!FlushWindow(kWindowSize)) return unzip_WriteError;
      state.WindowPos = 0;
    }
  }
  if (state.Abort) return unzip_UserAbort;
  if (state.EndOfInput) return unzip_ReadError;
  return unzip_Ok;
}

int32_t InflateFixed() {
  uint16_t lengths[288];
  for (int i = 0; i < 144; ++i) lengths[i] = 8;
  for (int i = 144; i < 256; ++i) lengths[i] = 9;
  for (int i = 256; i < 280; ++i) lengths[i] = 7;
  for (int i = 280; i < 288; ++i) lengths[i] = 8;
  TablePair t;
  int32_t bl = 7;
  int32_t r = BuildHuffmanTable(lengths, 288, 257, kLengthBases, kLengthExtra, &t.literals, &bl);
  if (r != 0) return r == 3 ? unzip_ReadError : unzip_ZipFileError;
  uint16_t distanceLengths[30];
  for (int i = 0; i < 30; ++i) distanceLengths[i] = 5;
  int32_t bd = 5;
  r = BuildHuffmanTable(distanceLengths, 30, 0, kDistanceBases, kDistanceExtra, &t.distances, &bd);
  if (r > 1) return unzip_ZipFileError;
  static FastTables fixedFast;
  static bool fixedFastBuilt = false;
  if (!fixedFastBuilt) {
    BuildFastLiteralTable(lengths, 288, kLengthBases, kLengthExtra, fixedFast.literals);
    BuildFastDistanceTable(distanceLengths, 30, kDistanceBases, kDistanceExtra, fixedFast.distances);
    fixedFastBuilt = true;
  }
  return InflateCodes(t.literals, t.distances, static_cast<unsigned>(bl), static_cast<unsigned>(bd), fixedFast);
}

int32_t InflateDynamic() {
  NeedBits(5);
  unsigned nl = 257 + (state.BitBuf & 0x1F);
  DumpBits(5);
  NeedBits(5);
  unsigned nd = 1 + (state.BitBuf & 0x1F);
  DumpBits(5);
  NeedBits(4);
  unsigned nb = 4 + (state.BitBuf & 0xF);
  DumpBits(4);

  uint16_t lengths[288 + 32] = {};
  for (unsigned j = 0; j < nb; ++j) {
    NeedBits(3);
    lengths[kCodeLengthOrder[j]] = static_cast<uint16_t>(state.BitBuf & 7);
    DumpBits(3);
  }
  TablePair t;
  int32_t bl = 7;
  int32_t r = BuildHuffmanTable(lengths, 19, 19, nullptr, nullptr, &t.literals, &bl);
  // Incomplete, invalid, or no code at all: nothing can be decoded with it.
  if (r != 0 || !t.literals) return unzip_ZipFileError;

  const unsigned n = nl + nd;
  unsigned i = 0;
  uint16_t prev = 0;
  while (i < n) {
    NeedBits(static_cast<unsigned>(bl));
    const HuffmanEntry* e = t.literals + (state.BitBuf & MaskBits[bl]);
    DumpBits(e->Bits);
    // Only a code-length code of a single 1-bit code has a filler entry; its missing code is bad data.
    if (e->Op == kOpInvalid) return unzip_ZipFileError;
    unsigned symbol = e->Value;
    if (symbol < 16) {
      lengths[i++] = prev = static_cast<uint16_t>(symbol);
    } else if (symbol == 16) {
      NeedBits(2);
      unsigned repeat = 3 + (state.BitBuf & 3);
      DumpBits(2);
      if (i + repeat > n) return unzip_CrcError;
      while (repeat--) lengths[i++] = prev;
    } else {
      unsigned repeat;
      if (symbol == 17) {
        NeedBits(3);
        repeat = 3 + (state.BitBuf & 7);
        DumpBits(3);
        if (i + repeat > n) return unzip_CrcError;
      } else {
        NeedBits(7);
        repeat = 11 + (state.BitBuf & 0x7F);
        DumpBits(7);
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
  if (r != 0 || !t.literals) return unzip_ZipFileError;
  int32_t bd = 6;
  r = BuildHuffmanTable(lengths + nl, nd, 0, kDistanceBases, kDistanceExtra, &t.distances, &bd);
  if (r > 1) return unzip_ZipFileError;
  static FastTables fast;  // one extraction at a time: the tables of the running block
  BuildFastLiteralTable(lengths, nl, kLengthBases, kLengthExtra, fast.literals);
  // No distance code at all gives a table of invalid codes: only literals may follow.
  BuildFastDistanceTable(lengths + nl, nd, kDistanceBases, kDistanceExtra, fast.distances);
  return InflateCodes(t.literals, t.distances, static_cast<unsigned>(bl), static_cast<unsigned>(bd), fast);
}

int32_t InflateBlock(bool& last) {
  NeedBits(1);
  last = state.BitBuf & 1;
  DumpBits(1);
  NeedBits(2);
  unsigned type = state.BitBuf & 3;
  DumpBits(2);
  switch (type) {
    case 0:
      return InflateStored();
    case 1:
      return InflateFixed();
    case 2:
      return InflateDynamic();
    default:
      return unzip_ZipFileError;
  }
}

}  // namespace

int32_t Inflate() {
  ResetInput();
  bool last = false;
  do {
    int32_t r = InflateBlock(last);
    if (r != unzip_Ok) return r;
  } while (!last);
  return FlushWindow(state.WindowPos) ? unzip_Ok : unzip_WriteError;
}

}  // namespace unzip
