#pragma once
// The parts of the explode decoder (method 6); Explode itself is declared with the other decoders.
#include <cstdint>

#include "unzip/extractor.h"
#include "unzip/huffman.h"
#include "unzip/result_codes.h"

namespace unzip {

// Reads a byte-coded tree description of n code lengths (1..16) into lengths. Returns 0, or 4 when the
// description gives more or fewer than n lengths.
ResultCode ReadTreeLengths(Extractor& x, uint16_t* lengths, uint16_t n);

// The decoding loops: with a literal tree (Lit) or plain literal bytes (NoLit), for the 8192-byte (8) or
// 4096-byte (4) dictionary. Tables and their lookup bits as BuildHuffmanTable built them.
ResultCode ExplodeLit8(Extractor& x, const HuffmanEntry* tl, const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bl, unsigned bb,
                    unsigned bd);
ResultCode ExplodeLit4(Extractor& x, const HuffmanEntry* tl, const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bl, unsigned bb,
                    unsigned bd);
ResultCode ExplodeNoLit8(Extractor& x, const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bb, unsigned bd);
ResultCode ExplodeNoLit4(Extractor& x, const HuffmanEntry* tb, const HuffmanEntry* td, unsigned bb, unsigned bd);

}  // namespace unzip
