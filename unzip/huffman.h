#pragma once
// Multi-level decoding tables for the Huffman codes of inflate and the Shannon-Fano trees of explode.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace unzip {

// Op: 0..13 base with that many extra bits; 15 end of block; 16 literal; 17..32 link to a sub-table
// indexed by Op-16 further bits; 99 invalid code.
struct HuffmanEntry {
  uint8_t Op;
  uint8_t Bits;
  uint16_t Value;
  const HuffmanEntry* Next;  // a link's sub-table, inside the same table
};

enum : uint8_t { kOpEndOfBlock = 15, kOpLiteral = 16, kOpInvalid = 99 };
constexpr unsigned kMaxCodeLength = 16;
constexpr unsigned kMaxHuffmanSymbols = 320;

// Complete also when all lengths are zero (no table, lookup bits 0) and for a single code of length 1;
// an incomplete set is built all the same.
enum class TableBuild : int32_t { Complete = 0, Incomplete = 1, Invalid = 2, OutOfMemory = 3 };

// What a set of code lengths holds; the one check of a set, which the builder starts from.
struct CodeLengthCounts {
  unsigned count[kMaxCodeLength + 1];  // codes of each length; count[0]: symbols without a code
  unsigned shortest, longest;          // of the lengths in use (0 when there are none)
  unsigned freeCodes;                  // codes of the longest length left unused by the set
};
// Invalid for more than kMaxHuffmanSymbols lengths, a length above kMaxCodeLength or more codes than
// their lengths allow; else Complete or Incomplete as BuildHuffmanTable would say.
TableBuild CountCodeLengths(const uint16_t* lengths, unsigned n, CodeLengthCounts& counts);

// A built table: the first level at Root(), sub-tables behind it in the same block.
class HuffmanTable {
 public:
  const HuffmanEntry* Root() const { return entries_.get(); }  // null when the set has no code
  unsigned LookupBits() const { return lookupBits_; }          // index bits of the first level

 private:
  friend TableBuild BuildHuffmanTable(const uint16_t*, unsigned, unsigned, const uint16_t*, const uint16_t*,
                                      unsigned, HuffmanTable&);
  std::unique_ptr<HuffmanEntry[]> entries_;
  unsigned lookupBits_ = 0;
};

// lengths: n code lengths (symbol 0 first). Symbols below s decode to themselves; a symbol v >= s to
// bases[v-s] with extraBits[v-s] extra bits (the lists may be null when no symbol reaches s). The first
// level takes lookupBits bits, kept between the shortest and the longest length. Codes the set leaves
// free decode as invalid. Whatever the result, the table holds only what this call built.
TableBuild BuildHuffmanTable(const uint16_t* lengths, unsigned n, unsigned s, const uint16_t* bases,
                             const uint16_t* extraBits, unsigned lookupBits, HuffmanTable& table);

}  // namespace unzip
