// Method 8 (deflate, RFC 1951): stored, fixed and dynamic blocks, decoded into the core's window used
// as one linear buffer: 32 KiB of LZ77 history, then the output block. The output leaves in writes of
// 32 KiB, each made as soon as its last byte is decoded, as from a circular window.
#include <algorithm>
#include <cstring>

#include "unzip/decoders.h"
#include "unzip/extractor.h"
#include "unzip/fast_paths.h"
#include "unzip/huffman.h"
#include "unzip/huffman_bound.h"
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

// Each table's block holds the most that any code it is built for can need.
constexpr size_t kLiteralEntries = std::max(MaxTableEntries({288, 9, 15, false}),  // dynamic
                                            MaxTableEntries({288, 7, 9, false}));  // fixed
constexpr size_t kDistanceEntries = std::max(MaxTableEntries({32, 6, 15, true}),   // dynamic, may be incomplete
                                             MaxTableEntries({30, 5, 5, true}));   // fixed: 30 of 32 codes
constexpr size_t kCodeLengthEntries = MaxTableEntries({19, 7, 7, false});

struct TablePair {
  HuffmanTable<kLiteralEntries> literals;
  HuffmanTable<kDistanceEntries> distances;
};

// The careful loop's tables of a block. A dynamic block's are built at the loop's first careful step:
// a block that ends inside the fast loop (every small entry's) never needs them.
struct CarefulTables {
  const TablePair* ready = nullptr;  // built (the fixed codes' tables, or `dynamic` once built)
  const uint16_t* lengths = nullptr;  // a dynamic block's literal/length then distance code lengths
  unsigned literalCount = 0, distanceCount = 0;
  TablePair* dynamic = nullptr;  // where a dynamic block's are built
};

// One entry's inflate: the engine, the decoder's kept tables, and the linear window: bytes before
// `flushed` were written out, and the kWindowSize bytes before `pos` are the history.
struct Inflater {
  Extractor& x;
  DecoderStorage& tables;
  uint8_t* const win = x.Window();
  unsigned pos = kWindowSize;  // the zeroed history comes first
  unsigned flushed = kWindowSize;
};

// From here on, the output block has no room left for the fast loop's longest pass.
constexpr unsigned kSlideAt = kWindowSize + kOutputBlockSize - kFastOutputRoom;
static_assert(kSlideAt > 2 * kWindowSize + kFastOutputRoom, "after a slide the block holds a whole write and a pass");

// After every step that wrote output: the next 32 KiB written out once complete, and the history moved
// to the front once the block is nearly full. False when the write failed.
bool Settle(Inflater& d) {
  if (d.pos - d.flushed >= kWindowSize) {
    if (!d.x.Flush(d.win + d.flushed, kWindowSize)) return false;
    d.flushed += kWindowSize;
  }
  if (d.pos >= kSlideAt) {
    d.x.HistoryStillZero(false);
    const unsigned shift = d.flushed - kWindowSize;
    std::memmove(d.win, d.win + shift, d.pos - shift);
    d.pos -= shift;
    d.flushed = kWindowSize;
  }
  return true;
}

inline bool PutByte(Inflater& d, uint8_t b) {
  d.win[d.pos++] = b;
  return Settle(d);
}

// One symbol through the table chain; null for an invalid code (checked before anything is dropped).
const HuffmanEntry* DecodeSymbol(Extractor& x, const HuffmanEntry* table, unsigned bits) {
  x.NeedBits(bits);
  const HuffmanEntry* e = table + (x.BitBuf() & MaskBits[bits]);
  while (e->Op > kOpLiteral) {
    if (e->Op == kOpInvalid) return nullptr;
    x.DumpBits(e->Bits);
    unsigned subBits = e->Op - 16u;
    x.NeedBits(subBits);
    e = table + e->Value + (x.BitBuf() & MaskBits[subBits]);
  }
  x.DumpBits(e->Bits);
  return e;
}

// The source lies behind the output in the linear window; an overlapping match repeats its period.
bool CopyMatch(Inflater& d, unsigned length, unsigned distance) {
  uint8_t* const out = d.win + d.pos;
  if (distance >= length)
    std::memcpy(out, out - distance, length);
  else
    CopyRepeating(out, distance, length);
  d.pos += length;
  return Settle(d);
}

// Kept in the engine between entries: the fixed codes' tables are built once.
struct InflateTables {
  FastTables fixed;
  TablePair fixedCareful;
  bool fixedBuilt = false;
  FastTables dynamic;
  TablePair dynamicCareful;
};

// A dynamic block's careful tables from lengths that were checked already.
ResultCode BuildDynamicTables(CarefulTables& c) {
  TablePair& t = *c.dynamic;
  if (t.literals.Build(c.lengths, c.literalCount, 257, kLengthBases, kLengthExtra, 9) != TableBuild::Complete ||
      !t.literals.Root())
    return unzip_ZipFileError;
  const TableBuild r =
      t.distances.Build(c.lengths + c.literalCount, c.distanceCount, 0, kDistanceBases, kDistanceExtra, 6);
  if (r != TableBuild::Complete && r != TableBuild::Incomplete) return unzip_ZipFileError;
  c.ready = &t;
  return unzip_Ok;
}

// The fast loop on the engine's input and window, up to where the next 32 KiB are due to be written
// out; whole bytes it loaded ahead go back.
FastResult RunFastLoop(Inflater& d, const FastTables& ft) {
  Extractor& x = d.x;
  const Extractor::InputRange input = x.TakeInput();
  const unsigned flushDue = d.flushed + kWindowSize;
  FastStream s{input.next, input.end - kFastInputMargin, input.bitBuf, input.bitCount, d.win, d.pos,
               flushDue < kSlideAt ? flushDue : kSlideAt};
  FastResult result = InflateFast(s, ft);
  ReturnUnreadBytes(x, s.in, input.next, s.bitBuf, s.bitCount);
  d.pos = s.pos;
  return result;
}

ResultCode InflateCodes(Inflater& d, CarefulTables& careful, const FastTables& ft) {
  Extractor& x = d.x;
  while (!x.Aborted() && !x.EndOfInput()) {
    // Between the fast loop's last pass and the next refill only careful steps remain.
    if (const Extractor::InputRange input = x.TakeInput(); input.end - input.next >= kFastInputMargin) {
      const FastResult fast = RunFastLoop(d, ft);
      if (!Settle(d)) return unzip_WriteError;
      if (fast == FastResult::EndOfBlock) return unzip_Ok;
      if (fast == FastResult::BadData) return unzip_ZipFileError;
      // Stopped for output: written out, the loop goes on with input to spare.
      if (const Extractor::InputRange left = x.TakeInput(); left.end - left.next >= kFastInputMargin) continue;
    }
    if (!careful.ready)
      if (ResultCode built = BuildDynamicTables(careful); built != unzip_Ok) return built;
    const HuffmanEntry* tl = careful.ready->literals.Root();
    const HuffmanEntry* td = careful.ready->distances.Root();
    const unsigned bl = careful.ready->literals.LookupBits();
    const unsigned bd = careful.ready->distances.LookupBits();

    const HuffmanEntry* e = DecodeSymbol(x, tl, bl);
    if (!e) return unzip_ZipFileError;
    if (e->Op == kOpLiteral) {
      if (!PutByte(d, static_cast<uint8_t>(e->Value))) return unzip_WriteError;
      continue;
    }
    if (e->Op == kOpEndOfBlock) return unzip_Ok;
    unsigned extra = e->Op;
    x.NeedBits(extra);
    unsigned length = e->Value + (x.BitBuf() & MaskBits[extra]);
    x.DumpBits(extra);
    // A block whose distance lengths are all zero has no distance table: only literals may follow.
    if (!td) return unzip_ZipFileError;
    e = DecodeSymbol(x, td, bd);
    if (!e) return unzip_ZipFileError;
    extra = e->Op;
    x.NeedBits(extra);
    const unsigned distance = e->Value + (x.BitBuf() & MaskBits[extra]);
    x.DumpBits(extra);
    if (!CopyMatch(d, length, distance)) return unzip_WriteError;
  }
  return x.Aborted() ? unzip_UserAbort : unzip_ReadError;
}

ResultCode InflateStored(Inflater& d) {
  Extractor& x = d.x;
  x.DumpBits(x.BitCount() & 7);
  x.NeedBits(16);
  unsigned len = x.BitBuf() & 0xFFFF;
  x.DumpBits(16);
  x.NeedBits(16);
  if ((~x.BitBuf() & 0xFFFF) != len) return unzip_ZipFileError;
  x.DumpBits(16);
  while (len > 0 && !x.Aborted() && !x.EndOfInput()) {
    if (x.BitCount() >= 8) {
      --len;
      if (!PutByte(d, static_cast<uint8_t>(x.BitBuf()))) return unzip_WriteError;
      x.DumpBits(8);
      continue;
    }
    // Byte aligned with an empty bit buffer: straight from the input, up to the next write or the
    // block's end.
    const unsigned flushDue = d.flushed + kWindowSize;
    const unsigned room = (flushDue < kSlideAt ? flushDue : kSlideAt) - d.pos;
    const unsigned n = x.CopyInput(d.win + d.pos, len < room ? len : room);
    d.pos += n;
    len -= n;
    if (!Settle(d)) return unzip_WriteError;
  }
  if (x.Aborted()) return unzip_UserAbort;
  if (x.EndOfInput()) return unzip_ReadError;
  return unzip_Ok;
}

ResultCode InflateFixed(Inflater& d) {
  InflateTables& tables = d.tables.Get<InflateTables>();
  if (!tables.fixedBuilt) {
    uint16_t lengths[288];
    for (int i = 0; i < 144; ++i) lengths[i] = 8;
    for (int i = 144; i < 256; ++i) lengths[i] = 9;
    for (int i = 256; i < 280; ++i) lengths[i] = 7;
    for (int i = 280; i < 288; ++i) lengths[i] = 8;
    TablePair& t = tables.fixedCareful;
    TableBuild r = t.literals.Build(lengths, 288, 257, kLengthBases, kLengthExtra, 7);
    if (r != TableBuild::Complete) return unzip_ZipFileError;
    uint16_t distanceLengths[30];
    for (int i = 0; i < 30; ++i) distanceLengths[i] = 5;
    r = t.distances.Build(distanceLengths, 30, 0, kDistanceBases, kDistanceExtra, 5);
    // The fixed distance code is incomplete by design (30 codes of 5 bits).
    if (r != TableBuild::Complete && r != TableBuild::Incomplete) return unzip_ZipFileError;
    BuildFastLiteralTable(lengths, 288, kLengthBases, kLengthExtra, tables.fixed.literals);
    BuildFastDistanceTable(distanceLengths, 30, kDistanceBases, kDistanceExtra, tables.fixed.distances);
    tables.fixedBuilt = true;
  }
  CarefulTables careful;
  careful.ready = &tables.fixedCareful;
  return InflateCodes(d, careful, tables.fixed);
}

ResultCode InflateDynamic(Inflater& d) {
  Extractor& x = d.x;
  x.NeedBits(5);
  unsigned nl = 257 + (x.BitBuf() & 0x1F);
  x.DumpBits(5);
  x.NeedBits(5);
  unsigned nd = 1 + (x.BitBuf() & 0x1F);
  x.DumpBits(5);
  x.NeedBits(4);
  unsigned nb = 4 + (x.BitBuf() & 0xF);
  x.DumpBits(4);

  uint16_t lengths[288 + 32] = {};
  for (unsigned j = 0; j < nb; ++j) {
    x.NeedBits(3);
    lengths[kCodeLengthOrder[j]] = static_cast<uint16_t>(x.BitBuf() & 7);
    x.DumpBits(3);
  }
  HuffmanTable<kCodeLengthEntries> codeLengthCode;
  const TableBuild r = codeLengthCode.Build(lengths, 19, 19, nullptr, nullptr, 7);
  // Incomplete, invalid, or no code at all: nothing can be decoded with it.
  if (r != TableBuild::Complete || !codeLengthCode.Root()) return unzip_ZipFileError;
  const unsigned bl = codeLengthCode.LookupBits();

  const unsigned n = nl + nd;
  unsigned i = 0;
  uint16_t prev = 0;
  while (i < n) {
    x.NeedBits(bl);
    const HuffmanEntry* e = codeLengthCode.Root() + (x.BitBuf() & MaskBits[bl]);
    x.DumpBits(e->Bits);
    // Only a code-length code of a single 1-bit code has a filler entry; its missing code is bad data.
    if (e->Op == kOpInvalid) return unzip_ZipFileError;
    unsigned symbol = e->Value;
    if (symbol < 16) {
      lengths[i++] = prev = static_cast<uint16_t>(symbol);
    } else if (symbol == 16) {
      x.NeedBits(2);
      unsigned repeat = 3 + (x.BitBuf() & 3);
      x.DumpBits(2);
      // A repeat past the last length has always given the CRC-error code, not the damaged-data one.
      if (i + repeat > n) return unzip_CrcError;
      while (repeat--) lengths[i++] = prev;
    } else {
      unsigned repeat;
      if (symbol == 17) {
        x.NeedBits(3);
        repeat = 3 + (x.BitBuf() & 7);
        x.DumpBits(3);
        if (i + repeat > n) return unzip_CrcError;  // the old code, as for symbol 16
      } else {
        x.NeedBits(7);
        repeat = 11 + (x.BitBuf() & 0x7F);
        x.DumpBits(7);
        if (i + repeat > n) return unzip_ZipFileError;
      }
      while (repeat--) lengths[i++] = 0;
      prev = 0;
    }
  }

  // The codes are checked now, by the builder's own check; the careful tables are built when first needed.
  CodeLengthCounts literalCounts, distanceCounts;
  if (CountCodeLengths(lengths, nl, literalCounts) != TableBuild::Complete || literalCounts.longest == 0)
    return unzip_ZipFileError;
  // An incomplete distance code is accepted (a block may use a single distance code).
  if (CountCodeLengths(lengths + nl, nd, distanceCounts) == TableBuild::Invalid) return unzip_ZipFileError;
  InflateTables& tables = d.tables.Get<InflateTables>();  // the tables of the running block
  BuildFastLiteralTable(lengths, nl, kLengthBases, kLengthExtra, tables.dynamic.literals);
  // No distance code at all gives a table of invalid codes: only literals may follow.
  BuildFastDistanceTable(lengths + nl, nd, kDistanceBases, kDistanceExtra, tables.dynamic.distances);
  CarefulTables careful;
  careful.dynamic = &tables.dynamicCareful;
  careful.lengths = lengths;
  careful.literalCount = nl;
  careful.distanceCount = nd;
  return InflateCodes(d, careful, tables.dynamic);
}

ResultCode InflateBlock(Inflater& d, bool& last) {
  Extractor& x = d.x;
  x.NeedBits(1);
  last = x.BitBuf() & 1;
  x.DumpBits(1);
  x.NeedBits(2);
  unsigned type = x.BitBuf() & 3;
  x.DumpBits(2);
  switch (type) {
    case 0:
      return InflateStored(d);
    case 1:
      return InflateFixed(d);
    case 2:
      return InflateDynamic(d);
    default:
      return unzip_ZipFileError;
  }
}

}  // namespace

ResultCode Inflate(Extractor& x, DecoderStorage& tables) {
  Inflater d{x, tables};
  x.HistoryStillZero(true);  // output goes behind the history until it first moves to the front
  bool last = false;
  do {
    ResultCode r = InflateBlock(d, last);
    if (r != unzip_Ok) return r;
  } while (!last);
  return x.Flush(d.win + d.flushed, d.pos - d.flushed) ? unzip_Ok : unzip_WriteError;
}

}  // namespace unzip
