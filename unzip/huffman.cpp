#include "unzip/huffman.h"

#include <algorithm>

namespace unzip {
namespace {

constexpr unsigned kNoEndOfBlock = kMaxCodeLength;
constexpr size_t kNoTable = ~size_t{0};

// One table of the chain being laid out: where it starts in the block, its index bits, and the
// (bit-reversed) code that was current when it was opened.
struct Level {
  size_t offset;
  unsigned width;
  unsigned pattern;
};

// The layout of a checked set's tables in one block, filled in one walk that stops before a table would
// pass the block's end.
class TableLayout {
 public:
  TableLayout(const uint16_t* lengths, unsigned n, unsigned s, const uint16_t* bases, const uint16_t* extraBits,
              const CodeLengthCounts& counts, unsigned lookupBits)
      : s_(s), bases_(bases), extraBits_(extraBits), counts_(counts), lookupBits_(lookupBits) {
    // The free codes of the longest length count as codes too when tables are sized; they decode as invalid.
    slots_[counts.longest] = counts.count[counts.longest] + counts.freeCodes;
    for (unsigned length = 1; length < counts.longest; ++length) slots_[length] = counts.count[length];
    // Symbols in canonical order: by code length, ties by symbol number.
    unsigned next[kMaxCodeLength + 1] = {};
    for (unsigned length = 1; length < kMaxCodeLength; ++length) next[length + 1] = next[length] + counts.count[length];
    for (unsigned symbol = 0; symbol < n; ++symbol)
      if (lengths[symbol] != 0) symbols_[next[lengths[symbol]]++] = symbol;
    symbolCount_ = n - counts.count[0];
    // The end-of-block code never sits in a table wider than it needs, so that decoding it asks for no
    // bit past it.
    endOfBlockLength_ = n > 256 ? lengths[256] : kNoEndOfBlock;
  }

  // Lays the tables out into the capacity entries; false when they do not fit.
  bool Run(HuffmanEntry* entries, size_t capacity) const {
    Level levels[kMaxCodeLength + 1] = {};
    size_t fillerTables[kMaxCodeLength + 1];
    std::fill(fillerTables, fillerTables + kMaxCodeLength + 1, kNoTable);
    int depth = -1;         // the table the current code goes into
    unsigned resolved = 0;  // code bits taken by the tables above it
    unsigned code = 0;      // the current code, bit-reversed as it is read
    unsigned nextSymbol = 0;
    size_t used = 0;
    for (unsigned length = counts_.shortest; length <= counts_.longest; ++length) {
      for (unsigned left = slots_[length]; left > 0;) {
        if (nextSymbol >= symbolCount_ && length > resolved + levels[depth].width) {
          // The free codes fill the rest of the code space, so all those under this slot are free: one
          // link to the shared table of them stands for their own tables.
          const Level& table = levels[depth];
          const unsigned below = resolved + table.width;
          const size_t filler = FillerTable(below, entries, capacity, fillerTables, used);
          if (filler == kNoTable) return false;
          entries[table.offset + ((code & ((1u << below) - 1)) >> resolved)] = {
              static_cast<uint8_t>(16 + SubTableWidth(counts_.longest, 0, below)), static_cast<uint8_t>(table.width),
              static_cast<uint16_t>(filler)};
          const unsigned skipped = 1u << (length - below);
          left -= skipped;
          nextSymbol += skipped;
          code = NextCode(code & ((1u << below) - 1), below);
        } else {
          // Open tables until one reaches this code's length; a new one is linked from its parent.
          while (length > resolved + (depth >= 0 ? levels[depth].width : 0)) {
            resolved += depth >= 0 ? levels[depth].width : 0;
            ++depth;
            const unsigned width = depth == 0 ? lookupBits_ : SubTableWidth(length, left, resolved);
            if (used + (size_t{1} << width) > capacity) return false;
            levels[depth] = {used, width, code};
            if (depth > 0) {
              const Level& parent = levels[depth - 1];
              const unsigned slot = (code & ((1u << resolved) - 1)) >> (resolved - parent.width);
              entries[parent.offset + slot] = {static_cast<uint8_t>(16 + width), static_cast<uint8_t>(parent.width),
                                               static_cast<uint16_t>(used)};
            }
            used += size_t{1} << width;
          }

          // The code's entry fills every slot of its table whose low bits are the code's remaining bits.
          const Level& table = levels[depth];
          const HuffmanEntry entry = Entry(nextSymbol < symbolCount_ ? static_cast<int>(symbols_[nextSymbol]) : -1,
                                           length - resolved);
          for (unsigned slot = code >> resolved; slot < (1u << table.width); slot += 1u << (length - resolved))
            entries[table.offset + slot] = entry;
          --left;
          ++nextSymbol;
          code = NextCode(code, length);
        }

        // Close the tables the next code does not fall under.
        while ((code & ((1u << resolved) - 1)) != levels[depth].pattern) {
          --depth;
          resolved -= levels[depth].width;
        }
      }
    }
    return true;
  }

 private:
  // The code after this one of the same length, both bit-reversed: plus one from the first bit read.
  static unsigned NextCode(unsigned code, unsigned length) {
    unsigned bit = 1u << (length - 1);
    while (code & bit) {
      code ^= bit;
      bit >>= 1;
    }
    return code ^ bit;
  }

  // The table of the free codes under `resolved` code bits, shared by every slot with only free codes
  // beneath it, laid out on first use as a free code's own table would be. Returns where it starts, or
  // kNoTable when it does not fit.
  size_t FillerTable(unsigned resolved, HuffmanEntry* entries, size_t capacity, size_t* starts, size_t& used) const {
    if (starts[resolved] != kNoTable) return starts[resolved];
    const unsigned width = SubTableWidth(counts_.longest, 0, resolved);
    if (used + (size_t{1} << width) > capacity) return kNoTable;
    const size_t start = starts[resolved] = used;
    used += size_t{1} << width;
    HuffmanEntry entry{kOpInvalid, static_cast<uint8_t>(width), 0};
    // Cut short at the end-of-block code's length: the rest lies one table further down.
    if (resolved + width < counts_.longest) {
      const size_t next = FillerTable(resolved + width, entries, capacity, starts, used);
      if (next == kNoTable) return kNoTable;
      entry = {static_cast<uint8_t>(16 + SubTableWidth(counts_.longest, 0, resolved + width)),
               static_cast<uint8_t>(width), static_cast<uint16_t>(next)};
    }
    std::fill(entries + start, entries + start + (size_t{1} << width), entry);
    return start;
  }

  // A sub-table's index bits, opened for a code of this length with `left` codes of it to go: wide
  // enough that the codes of the next lengths fill it, at most the first level's width or what the
  // longest code still needs, never past the end-of-block code's length.
  unsigned SubTableWidth(unsigned length, unsigned left, unsigned resolved) const {
    const unsigned limit = counts_.longest - resolved < lookupBits_ ? counts_.longest - resolved : lookupBits_;
    unsigned width = length - resolved;
    unsigned open = 1u << width;  // slots of the table at this width
    if (open > left + 1) {
      open -= left + 1;  // less those this length's codes take
      for (unsigned next = length; width < limit && ++width < limit;) {
        open <<= 1;
        if (open <= slots_[++next]) break;
        open -= slots_[next];
      }
    }
    if (resolved + width > endOfBlockLength_ && resolved < endOfBlockLength_) width = endOfBlockLength_ - resolved;
    return width;
  }

  // The entry of a symbol (-1: a free code) whose code has `bits` bits in its table.
  HuffmanEntry Entry(int symbol, unsigned bits) const {
    HuffmanEntry entry{kOpInvalid, static_cast<uint8_t>(bits), 0};
    if (symbol < 0) return entry;
    const unsigned v = static_cast<unsigned>(symbol);
    if (v < s_) {
      entry.Op = v < 256 ? kOpLiteral : kOpEndOfBlock;
      entry.Value = static_cast<uint16_t>(v);
    } else {
      entry.Op = static_cast<uint8_t>(extraBits_[v - s_] & 0xFF);
      entry.Value = bases_[v - s_];
    }
    return entry;
  }

  const unsigned s_;
  const uint16_t* const bases_;
  const uint16_t* const extraBits_;
  const CodeLengthCounts& counts_;
  const unsigned lookupBits_;
  unsigned slots_[kMaxCodeLength + 1] = {};
  unsigned symbols_[kMaxHuffmanSymbols] = {};
  unsigned symbolCount_ = 0;
  unsigned endOfBlockLength_ = kNoEndOfBlock;
};

}  // namespace

TableBuild CountCodeLengths(const uint16_t* lengths, unsigned n, CodeLengthCounts& counts) {
  counts = {};
  if (n > kMaxHuffmanSymbols) return TableBuild::Invalid;
  for (unsigned i = 0; i < n; ++i) {
    if (lengths[i] > kMaxCodeLength) return TableBuild::Invalid;
    ++counts.count[lengths[i]];
  }
  if (counts.count[0] == n) return TableBuild::Complete;  // no code at all
  counts.shortest = 1;
  while (counts.count[counts.shortest] == 0) ++counts.shortest;
  counts.longest = kMaxCodeLength;
  while (counts.count[counts.longest] == 0) --counts.longest;

  // Each length takes its codes from those the shorter lengths left; none may run short.
  int left = 1 << counts.shortest;
  for (unsigned length = counts.shortest; length <= counts.longest; ++length) {
    left -= static_cast<int>(counts.count[length]);
    if (left < 0) return TableBuild::Invalid;
    if (length < counts.longest) left <<= 1;
  }
  counts.freeCodes = static_cast<unsigned>(left);
  // A single code of length 1 counts as complete.
  return left != 0 && counts.longest != 1 ? TableBuild::Incomplete : TableBuild::Complete;
}

TableBuild BuildHuffmanTable(const uint16_t* lengths, unsigned n, unsigned s, const uint16_t* bases,
                             const uint16_t* extraBits, unsigned lookupBits, HuffmanEntry* entries, size_t capacity,
                             unsigned& rootBits) {
  rootBits = 0;

  // The check of the lengths; nothing to build without a code.
  CodeLengthCounts counts;
  const TableBuild result = CountCodeLengths(lengths, n, counts);
  if (result == TableBuild::Invalid || counts.longest == 0) return result;
  // Symbols from s up need their bases.
  if (!bases || !extraBits)
    for (unsigned symbol = s; symbol < n; ++symbol)
      if (lengths[symbol] != 0) return TableBuild::Invalid;

  // The first level between the shortest and the longest code.
  if (lookupBits < counts.shortest) lookupBits = counts.shortest;
  if (lookupBits > counts.longest) lookupBits = counts.longest;

  if (!TableLayout(lengths, n, s, bases, extraBits, counts, lookupBits).Run(entries, capacity))
    return TableBuild::TooLarge;
  rootBits = lookupBits;
  return result;
}

}  // namespace unzip
