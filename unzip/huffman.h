#pragma once
// Multi-level decoding tables for the Huffman codes of inflate and the Shannon-Fano trees of explode.
#include <cstdint>

namespace unzip {

// Op: 0..13 base with that many extra bits; 15 end of block; 16 literal; 17..32 link to a sub-table
// indexed by Op-16 further bits; 99 invalid code.
struct HuffmanEntry {
  uint8_t Op;
  uint8_t Bits;
  uint16_t Value;
  HuffmanEntry* Next;
};

enum : uint8_t { kOpEndOfBlock = 15, kOpLiteral = 16, kOpInvalid = 99 };
constexpr int kMaxCodeLength = 16;

// lengths: n code lengths (symbol 0 first). Symbols below s decode to themselves; a symbol v >= s to
// bases[v-s] with extraBits[v-s] extra bits (the lists may be null when no symbol reaches s).
// Returns 0 complete (also: all lengths zero, *table null, lookup bits 0), 1 incomplete but built (free
// it), 2 invalid input, 3 out of memory; on 2 and 3 nothing stays allocated.
int32_t BuildHuffmanTable(const uint16_t* lengths, unsigned n, unsigned s, const uint16_t* bases,
                          const uint16_t* extraBits, HuffmanEntry** table, int32_t* lookupBits);
// Releases the chain of tables that starts at the first-level table; accepts null.
void FreeHuffmanTable(HuffmanEntry* table);

}  // namespace unzip
