#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "unzip/crc32.h"
#include "unzip/huffman.h"

namespace unzip {
namespace {

TEST(Crc32, KnownValuesAndFastPathsAgreeWithTheTable) {
  const std::string check = "123456789";
  EXPECT_EQ(~Crc32Update(0xFFFFFFFF, reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(kCrc32Table[1], 0x77073096u);
  EXPECT_EQ(kCrc32Table[255], 0x2D02EF8Du);

  std::mt19937 rng(7);
  std::vector<uint8_t> data(5000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  // Lengths around the 16- and 64-byte steps of the fast paths, and odd starting offsets.
  for (size_t length : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 127u, 128u, 200u, 1000u, 4093u}) {
    for (size_t start : {0u, 1u, 3u}) {
      uint32_t seed = static_cast<uint32_t>(rng());
      EXPECT_EQ(Crc32Update(seed, data.data() + start, length), Crc32Bytewise(seed, data.data() + start, length))
          << "length " << length << " start " << start;
    }
  }
}

// Decodes one code given as the stream bits (least significant first) through the table chain.
const HuffmanEntry* Lookup(const HuffmanTable& t, uint32_t bits) {
  const HuffmanEntry* e = t.Root() + (bits & ((1u << t.LookupBits()) - 1));
  while (e->Op > 16 && e->Op != 99) {
    bits >>= e->Bits;
    unsigned x = e->Op - 16u;
    e = e->Next + (bits & ((1u << x) - 1));
  }
  return e;
}

uint32_t Reverse(uint32_t code, unsigned length) {
  uint32_t r = 0;
  for (unsigned i = 0; i < length; ++i) r |= ((code >> i) & 1u) << (length - 1 - i);
  return r;
}

TEST(BuildHuffmanTable, ResultsForCompleteIncompleteAndInvalidSets) {
  struct Case {
    const char* what;
    std::vector<uint16_t> lengths;
    unsigned requested;
    TableBuild result;
    unsigned lookupBits;
    bool hasTable;
  };
  const Case cases[] = {
      {"complete 1,2,3,3", {1, 2, 3, 3}, 7, TableBuild::Complete, 3, true},
      {"incomplete 2,2,2", {2, 2, 2}, 1, TableBuild::Incomplete, 2, true},
      {"single code of length 1 counts as complete", {0, 1}, 7, TableBuild::Complete, 1, true},
      {"over-subscribed", {1, 1, 1}, 7, TableBuild::Invalid, 0, false},
      {"length above 16", {17, 1}, 7, TableBuild::Invalid, 0, false},
      {"all zero", {0, 0, 0}, 7, TableBuild::Complete, 0, false},
  };
  for (const Case& c : cases) {
    HuffmanTable t;
    const unsigned n = static_cast<unsigned>(c.lengths.size());
    EXPECT_EQ(BuildHuffmanTable(c.lengths.data(), n, 300, nullptr, nullptr, c.requested, t), c.result) << c.what;
    EXPECT_EQ(t.LookupBits(), c.lookupBits) << c.what;
    EXPECT_EQ(t.Root() != nullptr, c.hasTable) << c.what;
    // The decoders' check of lengths without a table says the same.
    CodeLengthCounts counts;
    EXPECT_EQ(CountCodeLengths(c.lengths.data(), n, counts), c.result) << c.what;
  }
}

TEST(BuildHuffmanTable, LongCodesGoThroughSubTablesAndFillersAreInvalid) {
  // Lengths 1..15 plus two codes of 16 make a complete set deeper than the 5-bit first level.
  std::vector<uint16_t> lengths;
  for (uint16_t l = 1; l <= 15; ++l) lengths.push_back(l);
  lengths.push_back(16);
  lengths.push_back(16);
  HuffmanTable t;
  ASSERT_EQ(BuildHuffmanTable(lengths.data(), 17, 17, nullptr, nullptr, 5, t), TableBuild::Complete);
  ASSERT_EQ(t.LookupBits(), 5u);
  // Canonical codes: symbol s < 15 has s+1 bits: s ones followed by a zero.
  for (unsigned s = 0; s < 17; ++s) {
    unsigned length = lengths[s];
    uint32_t code = s < 15 ? ((1u << length) - 2) : (s == 15 ? 0xFFFE : 0xFFFF);
    const HuffmanEntry* e = Lookup(t, Reverse(code, length));
    EXPECT_EQ(e->Op, 16) << s;
    EXPECT_EQ(e->Value, s) << s;
  }

  // Symbols at and above s take base and extra bits from the lists; a missing code is a filler (99).
  const uint16_t bases[2] = {100, 200}, extra[2] = {3, 99};
  const uint16_t three[3] = {2, 2, 2};
  HuffmanTable u;
  ASSERT_EQ(BuildHuffmanTable(three, 3, 1, bases, extra, 2, u), TableBuild::Incomplete);
  const HuffmanEntry* root = u.Root();
  EXPECT_EQ(root[0].Op, 16);
  EXPECT_EQ(root[Reverse(1, 2)].Op, 3);
  EXPECT_EQ(root[Reverse(1, 2)].Value, 100);
  EXPECT_EQ(root[Reverse(2, 2)].Op, 99);
  EXPECT_EQ(root[Reverse(3, 2)].Op, 99);

  // Lists missing for a symbol that needs them; a table built before is let go.
  EXPECT_EQ(BuildHuffmanTable(three, 3, 1, nullptr, nullptr, 2, u), TableBuild::Invalid);
  EXPECT_EQ(u.Root(), nullptr);
}

}  // namespace
}  // namespace unzip
