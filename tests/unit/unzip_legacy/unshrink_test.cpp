// Unshrink: round trips through our encoder, and hand-built code streams for raises, clears, the
// not-yet-defined code and corrupt chains.
#include <gtest/gtest.h>

#include <filesystem>

#include "legacy_encoders.h"
#include "legacy_support.h"
#include "unzip/extractor.h"

namespace unzip {
namespace {

using legacy_test::Extract;
using legacy_test::Outcome;

// Codes at the current code size, least significant bit first.
class ShrinkStream {
 public:
  ShrinkStream& Code(int code) {
    w_.Bits(static_cast<uint32_t>(code), size_);
    return *this;
  }
  ShrinkStream& Raise() {
    Code(256).Code(1);  // control code, sub-code 1: one bit more
    ++size_;
    return *this;
  }
  ShrinkStream& PartialClear() { return Code(256).Code(2); }
  std::string Take() { return w_.Take(); }

 private:
  unzip_test::BitWriter w_;
  int size_ = 9;
};

TEST(Unshrink, RoundTripsThroughOurEncoder) {
  std::string kwkwk(5000, 'a');  // every code is the one being defined
  const std::string cases[] = {"x", "ab", kwkwk, legacy_test::MixedData(1000, 1), legacy_test::MixedData(300000, 2)};
  std::vector<std::string> all(std::begin(cases), std::end(cases));
  for (const std::string& plain : legacy_test::FixtureContents()) all.push_back(plain);
  for (const std::string& data : all) {
    Outcome r = Extract(1, 0, legacy_test::Shrink(data), data);
    EXPECT_EQ(r.code, unzip_Ok) << data.size();
    EXPECT_TRUE(r.content == data) << data.size();
  }
}

TEST(Unshrink, CodeSizeRisesToThirteenAndNoFurther) {
  ShrinkStream s;
  s.Code('a');
  for (int i = 0; i < 4; ++i) s.Raise().Code('b' + i);  // 10, 11, 12 and 13 bits
  EXPECT_EQ(Extract(1, 0, s.Take(), "abcde").content, "abcde");

  ShrinkStream t;
  t.Code('a');
  for (int i = 0; i < 5; ++i) t.Raise();
  Outcome r = Extract(1, 0, t.Take(), "a");
  EXPECT_EQ(r.code, unzip_ZipFileError);
  EXPECT_EQ(r.content, "<missing>");
}

TEST(Unshrink, CodeNotYetDefinedIsThePreviousStringPlusItsFirstByte) {
  ShrinkStream s;
  s.Code('a').Code(257).Code(258).Code('b').Code(259);  // 257 = "aa", 258 = "aaa", 259 = "aaab"
  EXPECT_EQ(Extract(1, 0, s.Take(), "aaaaaabaaab").code, unzip_Ok);
}

TEST(Unshrink, StringsEndingExactlyAtTheOutputBlockBoundary) {
  // Strings of every length from 1 to 16 ("a", then 267 = "aa" ... 281 = 16 x "a"), padding, and 281
  // again so that it ends exactly at byte 767 of the output buffer.
  ShrinkStream s;
  std::string plain;
  for (int i = 0; i < 10; ++i) s.Code('b');
  s.Code('a');
  plain += std::string(10, 'b') + "a";
  for (int code = 267, length = 2; code <= 281; ++code, ++length) {
    s.Code(code);
    plain += std::string(static_cast<size_t>(length), 'a');
  }
  const size_t padding = 751 - plain.size();
  for (size_t i = 0; i < padding; ++i) s.Code('c');
  plain += std::string(padding, 'c');
  s.Code(281).Code('z');
  plain += std::string(16, 'a') + "z";
  Outcome r = Extract(1, 0, s.Take(), plain);
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_TRUE(r.content == plain);
}

TEST(Unshrink, PartialClearBeforeAnyCodeChangesNothing) {
  ShrinkStream s;
  s.Code('x').PartialClear().Code('y').Code(257);  // 257 = "xy"
  Outcome r = Extract(1, 0, s.Take(), "xyxy");
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_EQ(r.content, "xyxy");
}

TEST(Unshrink, PartialClearFreesUnextendedCodesForReuseInAscendingOrder) {
  // 257 = "ab", 258 = "ba", 259 = "abc": only 257 is extended by another code.
  ShrinkStream s;
  std::string plain = "ab" "ab" "c";
  s.Code('a').Code('b').Code(257).Code('c');
  s.PartialClear();  // frees 258 and 259; the list goes 258, 259, then 260 (never used)
  s.Code('x').Code('y').Code('z');  // 258 = "cx", 259 = "xy", 260 = "yz"
  s.Code(257).Code(258).Code(259).Code(260);
  plain += "xyz" "ab" "cx" "xy" "yz";
  Outcome r = Extract(1, 0, s.Take(), plain);
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_EQ(r.content, plain);

  // With a full table every code is examined; literals extend no table code, so all are freed and
  // handed out again from 257.
  ShrinkStream full;
  std::string fullPlain;
  for (int i = 0; i < 7937; ++i) {  // the first code assigns nothing; the next 7936 fill 257..8192
    full.Code('A' + i % 26);
    fullPlain += static_cast<char>('A' + i % 26);
  }
  full.PartialClear().Code('Q').Code('R').Code(257).Code(258);  // 257 = last + "Q", 258 = "QR"
  fullPlain += std::string("QR") + fullPlain.back() + "Q" + "QR";
  r = Extract(1, 0, full.Take(), fullPlain);
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_TRUE(r.content == fullPlain);
}

TEST(Unshrink, CorruptStreamsGiveZipFileError) {
  ShrinkStream circular;
  circular.Code(257).Code('a').Code(257);  // 257 = (257, 'a'): a chain without end
  ShrinkStream badControl;
  badControl.Code('a').Code(256).Code(3);
  for (std::string stream : {circular.Take(), badControl.Take()}) {
    Outcome r = Extract(1, 0, stream, "whatever");
    EXPECT_EQ(r.code, unzip_ZipFileError);
    EXPECT_EQ(r.content, "<missing>");
  }
}

TEST(Unshrink, EmptyStreamIsAnEmptyFile) {
  Outcome r = Extract(1, 0, "", "");
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_EQ(r.content, "");
}

TEST(Unshrink, StreamedEntryIsNotSupported) {
  const std::string data = "streamed shrink";
  Outcome r = Extract(1, 0, legacy_test::Shrink(data), data, /*streamed=*/true);
  EXPECT_EQ(r.code, unzip_NotSupported);
  EXPECT_EQ(r.content, "<missing>");
}

TEST(Unshrink, HugeCompressedSizeIsCountedWithoutOverflow) {
  // 8 x 2^29 does not fit in 32 bits. Counted right, decoding runs on past the entry's data into the
  // rest of the archive until that ends (3) or makes no sense (4); wrapped around, it would stop after
  // the first code and fail the CRC (1).
  const std::string data = legacy_test::MixedData(3000, 3);
  Outcome r = Extract(1, 0, legacy_test::Shrink(data), data, false, int64_t{1} << 29);
  EXPECT_TRUE(r.code == unzip_ReadError || r.code == unzip_ZipFileError) << r.code;
}

TEST(Unshrink, BlocksOf767BytesAreGatheredIntoLargerWrites) {
  // 1000 literals, then partial clears that only pad the input past one 2048-byte refill: when the
  // second refill reports progress, one block of 767 bytes is complete and 233 bytes follow.
  ShrinkStream s;
  std::string plain;
  for (int i = 0; i < 1000; ++i) {
    s.Code('a' + i % 7);
    plain += static_cast<char>('a' + i % 7);
  }
  for (int i = 0; i < 800; ++i) s.PartialClear();
  unzip_test::ScratchFolder dir;
  unzip_test::ZipEntry e;
  e.name = "block1000.txt";
  e.method = 1;
  e.data = s.Take();
  e.plain = plain;
  unzip_test::ZipLayout zip = unzip_test::BuildZip({e});
  unzip_test::WriteFile(dir / "a.zip", zip.bytes);
  // The output grows in the engine's temporary file beside the target.
  std::vector<uintmax_t> sizes;
  auto notify = [&](int16_t, uint16_t*) {
    for (const std::string& name : dir.Listing())
      if (name.rfind("~zu", 0) == 0) sizes.push_back(std::filesystem::file_size(dir.Native(name)));
  };
  EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir / "a.zip", dir / "out.txt", 0x20, 0, notify, 1), unzip_Ok);
  EXPECT_EQ(unzip_test::ReadFileOrMissing(dir / "out.txt"), plain);
  // The 767-byte blocks are gathered: none of them reaches the file on its own.
  ASSERT_GE(sizes.size(), 2u);
  for (uintmax_t size : sizes) EXPECT_EQ(size, 0u);
}

}  // namespace
}  // namespace unzip
