// Explode: round trips for the four variants, and hand-built streams for tree descriptions, tree
// shapes, the longest lengths, distances before the start and the lookup-bits switch.
#include <gtest/gtest.h>

#include "legacy_encoders.h"
#include "legacy_support.h"

namespace unzip {
namespace {

using legacy_test::Extract;
using legacy_test::Outcome;

// These are flag bits of method 6: bit 1 selects the 8K dictionary and bit 2 the literal tree.
constexpr uint16_t k8k = 2, kLiteralTree = 4;

// Description of n code lengths, all the same: runs of 16 (n a multiple of 16).
std::string EvenTree(unsigned n, unsigned length) {
  // Each byte covers 16 lengths: a repeat field of 15 and length - 1. So 64 lengths of 6 become
  // four bytes.
  std::string runs(n / 16, static_cast<char>(0xF0 | (length - 1)));
  // The count byte is the number of run bytes minus one, 3 for a 64-symbol tree.
  return static_cast<char>(runs.size() - 1) + runs;
}

// Streams over even trees: the literal tree (8 bits, code = byte) and 6-bit length and distance trees
// (code = symbol); codes go out complemented, most significant bit first.
class ImplodeStream {
 public:
  explicit ImplodeStream(uint16_t flags) : flags_(flags) {}
  std::string Trees() const {
    // The literal tree comes first, and only when flag bit 2 is set. The length tree and then the
    // distance tree always follow.
    return (flags_ & kLiteralTree ? EvenTree(256, 8) : "") + EvenTree(64, 6) + EvenTree(64, 6);
  }
  ImplodeStream& Literal(uint8_t b) {
    // A 1 bit marks a literal. It is followed by the byte's complemented 8-bit code, or by the 8
    // raw bits when there is no literal tree.
    w_.Bits(1, 1);
    if (flags_ & kLiteralTree)
      w_.Code(~b & 0xFFu, 8);
    else
      w_.Bits(b, 8);
    return *this;
  }
  // distance = low + 64 or 128 x distanceSymbol + 1; length = minimum + lengthSymbol (+ extra for 63).
  ImplodeStream& Match(unsigned low, unsigned distanceSymbol, unsigned lengthSymbol, unsigned extra = 0) {
    w_.Bits(0, 1);
    // The low distance bits are sent raw: 7 of them with the 8K dictionary, otherwise 6.
    w_.Bits(low, flags_ & k8k ? 7 : 6);
    w_.Code(~distanceSymbol & 63u, 6);
    w_.Code(~lengthSymbol & 63u, 6);
    if (lengthSymbol == 63) w_.Bits(extra, 8);
    return *this;
  }
  // Tree descriptions are whole bytes, so the coded bits start on a byte boundary.
  std::string Take() { return Trees() + w_.Take(); }

 private:
  uint16_t flags_;
  unzip_test::BitWriter w_;
};

TEST(Explode, RoundTripsForTheFourVariants) {
  std::vector<std::string> cases = legacy_test::FixtureContents();
  cases.push_back(legacy_test::MixedData(300000, 6));
  // A one-byte input also goes through each variant, so even a single-token stream must decode.
  cases.push_back("q");
  for (uint16_t flags : {uint16_t{0}, k8k, kLiteralTree, uint16_t{k8k | kLiteralTree}}) {
    for (const std::string& data : cases) {
      std::string stream = legacy_test::Implode(data, flags & kLiteralTree, flags & k8k);
      Outcome r = Extract(6, flags, stream, data);
      EXPECT_EQ(r.code, unzip_Ok) << flags << " " << data.size();
      EXPECT_TRUE(r.content == data) << flags << " " << data.size();
    }
  }
}

TEST(Explode, BadTreeDescriptionsAndShapesGiveZipFileError) {
  const std::string six = EvenTree(64, 6);
  const std::string threeRunsOf6 = "\xF5\xF5\xF5";
  struct Case {
    const char* what;
    uint16_t flags;
    std::string trees;
  } cases[] = {
      {"literal tree of 257", kLiteralTree, std::string(1, 16) + std::string(16, '\xF7') + "\x07" + six + six},
      {"literal tree of 255", kLiteralTree, std::string(1, 15) + std::string(15, '\xF7') + "\xE7" + six + six},
      {"length tree of 65", 0, "\x04" + threeRunsOf6 + "\xF5\x05" + six},
      {"length tree of 63", 0, "\x03" + threeRunsOf6 + "\xE5" + six},
      {"over-subscribed: one 5, the rest 6", 0, six + "\x04\x04" + threeRunsOf6 + "\xE5"},
      {"incomplete: one 7, the rest 6", 0, six + "\x04\x06" + threeRunsOf6 + "\xE5"},
  };
  for (const Case& c : cases) {
    // Eight 0xFF bytes after the trees give the decoder input beyond its tree descriptions.
    Outcome r = Extract(6, c.flags, c.trees + std::string(8, '\xFF'), "x");
    EXPECT_EQ(r.code, unzip_ZipFileError) << c.what;
    EXPECT_EQ(r.content, "<missing>") << c.what;
  }
  // The even tree itself is complete.
  ImplodeStream ok(0);
  ok.Literal('x');
  EXPECT_EQ(Extract(6, 0, ok.Take(), "x").code, unzip_Ok);
}

TEST(Explode, LengthSymbol63ReadsAnotherByte) {
  ImplodeStream withLiterals(kLiteralTree);
  // The minimum length is 3 with a literal tree, so symbol 63 plus the extra byte 255 gives 321.
  // Together with the first 'x' that makes 322 bytes.
  withLiterals.Literal('x').Match(0, 0, 63, 255);  // distance 1, length 3 + 63 + 255
  Outcome r = Extract(6, kLiteralTree, withLiterals.Take(), std::string(1 + 321, 'x'));
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_EQ(r.content.size(), 322u);

  ImplodeStream plainLiterals(0);
  // Without a literal tree the minimum is 2, so the same symbols copy 320 bytes.
  plainLiterals.Literal('x').Match(0, 0, 63, 255);  // length 2 + 63 + 255
  r = Extract(6, 0, plainLiterals.Take(), std::string(1 + 320, 'x'));
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_EQ(r.content.size(), 321u);
}

TEST(Explode, DistancesBeforeTheStartYieldZeros) {
  ImplodeStream far8k(k8k);
  // The distance is 127 + 128 x 63 + 1 = 8192, which reaches before the start, so both copied
  // bytes come out as zero.
  far8k.Literal('A').Match(127, 63, 0);  // distance 127 + 8065 = 8192, length 2
  EXPECT_EQ(Extract(6, k8k, far8k.Take(), std::string("A\0\0", 3)).code, unzip_Ok);
  ImplodeStream far4k(0);
  far4k.Literal('A').Match(63, 63, 1);  // distance 63 + 4033 = 4096, length 3
  EXPECT_EQ(Extract(6, 0, far4k.Take(), std::string("A\0\0\0", 4)).code, unzip_Ok);

  ImplodeStream partly(0);
  // The match starts at position 3 and reaches 5 back. It yields two zeros from before the start,
  // then "ABC", then the first zero it wrote itself.
  partly.Literal('A').Literal('B').Literal('C').Match(4, 0, 4);  // distance 5, length 6
  Outcome r = Extract(6, 0, partly.Take(), std::string("ABC\0\0ABC\0", 9));
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_EQ(r.content, std::string("ABC\0\0ABC\0", 9));
}

TEST(Explode, EmptyEntryReadsOnlyItsTrees) {
  // No symbol follows the trees. The expected empty content means the decoder stops after the
  // descriptions.
  Outcome r = Extract(6, kLiteralTree, ImplodeStream(kLiteralTree).Take(), "");
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_EQ(r.content, "");
}

TEST(Explode, DistanceLookupBitsSwitchAbove200000BytesGivesTheSameOutput) {
  const std::string data = legacy_test::MixedData(280000, 7);
  std::string stream = legacy_test::Implode(data, true, true);
  // This keeps size - stream.size() from wrapping, so the padding stays non-negative.
  ASSERT_LT(stream.size(), 200000u);
  for (size_t size : {200000u, 200001u}) {
    // Zero padding behind the stream pushes the entry's compressed size to exactly 200000 and
    // 200001. The decoded output must be identical on both sides.
    std::string padded = stream + std::string(size - stream.size(), '\0');
    Outcome r = Extract(6, k8k | kLiteralTree, padded, data);
    EXPECT_EQ(r.code, unzip_Ok) << size;
    EXPECT_TRUE(r.content == data) << size;
  }
}

}  // namespace
}  // namespace unzip
