#pragma once
// The parts of the explode decoder (method 6); Explode itself is declared with the other decoders.
#include <cstdint>

#include "unzip/huffman.h"

namespace unzip {

// Reads a byte-coded tree description of n code lengths (1..16) into lengths. Returns 0, or 4 when the
// description gives more or fewer than n lengths.
int32_t ReadTreeLengths(uint16_t* lengths, uint16_t n);

// The decoding loops: with a literal tree (Lit) or plain literal bytes (NoLit), for the 8192-byte (8) or
// 4096-byte (4) dictionary. Tables and their lookup bits as BuildHuffmanTable returned them.
int32_t ExplodeLit8(const HuffmanEntry* tl, const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bl, unsigned bb,
                    unsigned bd);
int32_t ExplodeLit4(const HuffmanEntry* tl, const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bl, unsigned bb,
                    unsigned bd);
int32_t ExplodeNoLit8(const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bb, unsigned bd);
int32_t ExplodeNoLit4(const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bb, unsigned bd);

}  // namespace unzip
