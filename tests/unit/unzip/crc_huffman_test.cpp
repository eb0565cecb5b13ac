#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "unzip/crc32.h"
#include "unzip/huffman.h"
#include "unzip/huffman_bound.h"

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
  // Every variant this processor runs, at lengths around the 16- and 64-byte steps of the fast paths
  // and odd starting offsets.
  std::vector<Crc32Function> variants = Crc32VariantsForThisCpu();
  variants.push_back(Crc32Update);
  for (size_t v = 0; v < variants.size(); ++v) {
    for (size_t length : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 127u, 128u, 200u, 1000u, 4093u}) {
      for (size_t start : {0u, 1u, 3u}) {
        uint32_t seed = static_cast<uint32_t>(rng());
        EXPECT_EQ(variants[v](seed, data.data() + start, length), Crc32Bytewise(seed, data.data() + start, length))
            << "variant " << v << " length " << length << " start " << start;
      }
    }
  }
}

// Decodes one code given as the stream bits (least significant first) through the table chain; `asked`
// receives the bits each step looks at, as a decoder asks for them.
template <size_t kEntries>
const HuffmanEntry* Lookup(const HuffmanTable<kEntries>& t, uint32_t bits, std::vector<unsigned>* asked = nullptr) {
  const HuffmanEntry* e = t.Root() + (bits & ((1u << t.LookupBits()) - 1));
  if (asked) asked->assign(1, t.LookupBits());
  while (e->Op > 16 && e->Op != 99) {
    bits >>= e->Bits;
    unsigned x = e->Op - 16u;
    if (asked) asked->push_back(x);
    e = t.Root() + e->Value + (bits & ((1u << x) - 1));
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
    HuffmanTable<MaxTableEntries({3, 7, 3, true})> t;
    const unsigned n = static_cast<unsigned>(c.lengths.size());
    EXPECT_EQ(t.Build(c.lengths.data(), n, 300, nullptr, nullptr, c.requested), c.result) << c.what;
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
  HuffmanTable<MaxTableEntries({17, 5, 16, false})> t;
  ASSERT_EQ(t.Build(lengths.data(), 17, 17, nullptr, nullptr, 5), TableBuild::Complete);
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
  HuffmanTable<MaxTableEntries({3, 2, 2, true})> u;
  ASSERT_EQ(u.Build(three, 3, 1, bases, extra, 2), TableBuild::Incomplete);
  const HuffmanEntry* root = u.Root();
  EXPECT_EQ(root[0].Op, 16);
  EXPECT_EQ(root[Reverse(1, 2)].Op, 3);
  EXPECT_EQ(root[Reverse(1, 2)].Value, 100);
  EXPECT_EQ(root[Reverse(2, 2)].Op, 99);
  EXPECT_EQ(root[Reverse(3, 2)].Op, 99);

  // Lists missing for a symbol that needs them; a table built before is let go.
  EXPECT_EQ(u.Build(three, 3, 1, nullptr, nullptr, 2), TableBuild::Invalid);
  EXPECT_EQ(u.Root(), nullptr);
}

TEST(BuildHuffmanTable, FreeCodesShareOneTableAndAskForTheBitsTheirOwnWould) {
  // One code of 1 bit and one of 10 under a 6-bit first level: the second sits in a 4-bit sub-table,
  // and the 31 other first-level slots under a 1 lead only to free codes.
  uint16_t lengths[2] = {1, 10};
  HuffmanTable<64 + 16 + 16> t;
  ASSERT_EQ(t.Build(lengths, 2, 2, nullptr, nullptr, 6), TableBuild::Incomplete);
  std::vector<unsigned> asked;
  EXPECT_EQ(Lookup(t, 0)->Value, 0);
  EXPECT_EQ(Lookup(t, 1, &asked)->Value, 1);  // code 1000000000
  EXPECT_EQ(asked, (std::vector<unsigned>{6, 4}));
  for (uint32_t bits = 3; bits < 1024; bits += 2) {
    const HuffmanEntry* e = Lookup(t, bits, &asked);
    ASSERT_EQ(e->Op, kOpInvalid) << bits;
    // A free code is found as deep as its own table would have put it.
    EXPECT_EQ(asked, (std::vector<unsigned>{6, 4})) << bits;
    EXPECT_EQ(e->Bits, 4) << bits;
  }
  // Every free slot under a 1 shares that one 16-entry table: a block one smaller cannot hold the set,
  // and says so instead of writing past its end.
  HuffmanTable<64 + 16 + 15> small;
  EXPECT_EQ(small.Build(lengths, 2, 2, nullptr, nullptr, 6), TableBuild::TooLarge);
  EXPECT_EQ(small.Root(), nullptr);
}

// Random complete codes (and incomplete ones where the shape allows them) in blocks sized for their
// shape: every set fits, and every code decodes to its symbol.
TEST(BuildHuffmanTable, EveryCodeOfAShapeFitsItsBlock) {
  std::mt19937 rng(11);
  const auto check = [&](auto& table, const TableShape& shape, unsigned rounds) {
    for (unsigned round = 0; round < rounds; ++round) {
      // Split random leaves of a code tree until it has the codes wanted, none longer than the shape's.
      const unsigned codes = 2 + rng() % (shape.symbols - 1);
      std::vector<unsigned> depths{0};
      while (depths.size() < codes) {
        unsigned& d = depths[rng() % depths.size()];
        if (d >= shape.longest) continue;
        depths.push_back(++d);
      }
      // A lone code as deep as the shape allows makes the widest first level an incomplete set can have.
      if (shape.incomplete && round % 2) depths.resize(round % 4 == 1 ? 1 : depths.size() - 1);
      if (shape.incomplete && round % 4 == 1) depths[0] = shape.longest;
      std::vector<uint16_t> lengths(shape.symbols, 0);
      for (unsigned i = 0; i < depths.size(); ++i) lengths[(i * 7 + round) % shape.symbols] = depths[i];
      const TableBuild r = table.Build(lengths.data(), shape.symbols, shape.symbols, nullptr, nullptr, shape.lookupBits);
      const bool complete = depths.size() == codes || (depths.size() == 1 && depths[0] == 1);
      ASSERT_EQ(r, complete ? TableBuild::Complete : TableBuild::Incomplete) << round;
      // Canonical codes: by length, then by symbol.
      uint32_t count[kMaxCodeLength + 1] = {}, next[kMaxCodeLength + 1] = {};
      for (uint16_t length : lengths) ++count[length];
      for (unsigned length = 1; length < kMaxCodeLength; ++length)
        next[length + 1] = (next[length] + count[length]) << 1;
      for (unsigned symbol = 0; symbol < shape.symbols; ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0) continue;
        ASSERT_EQ(Lookup(table, Reverse(next[length]++, length))->Value, symbol) << round;
      }
    }
  };
  constexpr TableShape literals{288, 9, 15, false}, distances{32, 6, 15, true}, tree{64, 7, 16, false};
  static HuffmanTable<MaxTableEntries(literals)> literalTable;
  static HuffmanTable<MaxTableEntries(distances)> distanceTable;
  static HuffmanTable<MaxTableEntries(tree)> treeTable;
  check(literalTable, literals, 200);
  check(distanceTable, distances, 400);
  check(treeTable, tree, 200);
}

}  // namespace
}  // namespace unzip
