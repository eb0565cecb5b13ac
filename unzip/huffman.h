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
// Complete also when all lengths are zero (*table null, lookup bits 0); an incomplete set is built (free
// it); after Invalid and OutOfMemory nothing stays allocated.
enum class TableBuild : int32_t { Complete = 0, Incomplete = 1, Invalid = 2, OutOfMemory = 3 };

TableBuild BuildHuffmanTable(const uint16_t* lengths, unsigned n, unsigned s, const uint16_t* bases,
                          const uint16_t* extraBits, HuffmanEntry** table, int32_t* lookupBits);
// What BuildHuffmanTable gives for these lengths when memory suffices and the symbols from s up have
// their bases, without building anything.
TableBuild CheckHuffmanLengths(const uint16_t* lengths, unsigned n);
// Releases the chain of tables that starts at the first-level table; accepts null.
void FreeHuffmanTable(HuffmanEntry* table);

}  // namespace unzip
