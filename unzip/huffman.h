#pragma once
// Multi-level decoding tables for the Huffman codes of inflate and the Shannon-Fano trees of explode.
#include <cstddef>
#include <cstdint>

namespace unzip {

// Op: 0..13 base with that many extra bits; 15 end of block; 16 literal; 17..32 link to a sub-table
// indexed by Op-16 further bits, which starts at entry Value of the same block; 99 invalid code.
struct HuffmanEntry {
  uint8_t Op;
  uint8_t Bits;
  uint16_t Value;
};

enum : uint8_t { kOpEndOfBlock = 15, kOpLiteral = 16, kOpInvalid = 99 };
constexpr unsigned kMaxCodeLength = 16;
constexpr unsigned kMaxHuffmanSymbols = 320;

// Complete also when all lengths are zero (no table, lookup bits 0) and for a single code of length 1;
// an incomplete set is built all the same. TooLarge: the table's block cannot hold the set's tables,
// which its shape rules out (huffman_bound.h).
enum class TableBuild : int32_t { Complete = 0, Incomplete = 1, Invalid = 2, TooLarge = 3 };

// What a set of code lengths holds; the one check of a set, which the builder starts from.
struct CodeLengthCounts {
  unsigned count[kMaxCodeLength + 1];  // codes of each length; count[0]: symbols without a code
  unsigned shortest, longest;          // of the lengths in use (0 when there are none)
  unsigned freeCodes;                  // codes of the longest length left unused by the set
};
// Invalid for more than kMaxHuffmanSymbols lengths, a length above kMaxCodeLength or more codes than
// their lengths allow; else Complete or Incomplete as BuildHuffmanTable would say.
TableBuild CountCodeLengths(const uint16_t* lengths, unsigned n, CodeLengthCounts& counts);

// lengths: n code lengths (symbol 0 first). Symbols below s decode to themselves; a symbol v >= s to
// bases[v-s] with extraBits[v-s] extra bits (the lists may be null when no symbol reaches s). The first
// level takes lookupBits bits, kept between the shortest and the longest length; rootBits receives it
// (0 when nothing was built). Codes the set leaves free decode as invalid. The tables go into `entries`,
// at most `capacity` of them.
TableBuild BuildHuffmanTable(const uint16_t* lengths, unsigned n, unsigned s, const uint16_t* bases,
                             const uint16_t* extraBits, unsigned lookupBits, HuffmanEntry* entries, size_t capacity,
                             unsigned& rootBits);

// A built table in one flat block: the first level at Root(), sub-tables behind it. kEntries is the
// MaxTableEntries of every shape the table is built for.
template <size_t kEntries>
class HuffmanTable {
  static_assert(kEntries <= size_t{1} << 16, "a link holds its sub-table's place in 16 bits");

 public:
  const HuffmanEntry* Root() const { return lookupBits_ ? entries_ : nullptr; }  // null when the set has no code
  unsigned LookupBits() const { return lookupBits_; }                             // index bits of the first level

  // As the function above; whatever the result, the table holds only what this call built.
  TableBuild Build(const uint16_t* lengths, unsigned n, unsigned s, const uint16_t* bases, const uint16_t* extraBits,
                   unsigned lookupBits) {
    return BuildHuffmanTable(lengths, n, s, bases, extraBits, lookupBits, entries_, kEntries, lookupBits_);
  }

 private:
  HuffmanEntry entries_[kEntries];
  unsigned lookupBits_ = 0;
};

}  // namespace unzip
