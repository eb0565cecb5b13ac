// The parts of a program file outside its sections that the packaging tool takes off before writing
// resources and puts back after: a signature and the COFF symbol table. The images are built field by
// field: one section of code, then the symbol table with its string table, then the certificate table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tools/pkgtool/pe_image.h"

namespace {

using pkgtool::PeTail;

void Put32(std::string& s, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(value >> (8 * i));
}
void Put16(std::string& s, size_t at, uint16_t value) {
  s[at] = static_cast<char>(value);
  s[at + 1] = static_cast<char>(value >> 8);
}
uint32_t Get32(const std::string& s, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(s[at + i]);
  return value;
}

constexpr size_t kPe = 0x40, kFileHeader = kPe + 4, kOptional = kFileHeader + 20, kSection = kOptional + 224;
constexpr size_t kSecurityEntry = kOptional + 96 + 4 * 8, kChecksum = kOptional + 64;
constexpr size_t kCode = 0x200, kCodeSize = 0x200;

// A PE32 program of one section; symbols: that many 18-byte symbols and a string table.
std::string Program(uint32_t symbols) {
  std::string image(kCode + kCodeSize, '\0');
  image[0] = 'M', image[1] = 'Z';
  Put32(image, 0x3C, kPe);                                // e_lfanew
  image.replace(kPe, 4, std::string("PE\0\0", 4));
  Put16(image, kFileHeader, 0x14C);                       // machine: i386
  Put16(image, kFileHeader + 2, 1);                       // one section
  Put16(image, kFileHeader + 16, 224);                    // size of the optional header
  Put16(image, kOptional, 0x10B);                         // PE32
  Put32(image, kOptional + 60, kCode);                    // size of the headers
  Put32(image, kOptional + 92, 16);                       // data directories
  image.replace(kSection, 5, ".text");
  Put32(image, kSection + 16, kCodeSize);                 // raw size
  Put32(image, kSection + 20, kCode);                     // raw pointer
  for (size_t i = 0; i < kCodeSize; ++i) image[kCode + i] = static_cast<char>(0x90 + i % 7);
  if (symbols) {
    Put32(image, kFileHeader + 8, static_cast<uint32_t>(image.size()));  // pointer to the symbol table
    Put32(image, kFileHeader + 12, symbols);
    image += std::string(18 * symbols, 's');
    const std::string strings = ".debug_info";
    std::string size(4, '\0');
    Put32(size, 0, static_cast<uint32_t>(4 + strings.size() + 1));
    image += size + strings + '\0';
  }
  return image;
}

// Appends a certificate table as signing tools do: padded to 8 bytes, named by data directory 4.
std::string Signed(std::string image) {
  image.append((8 - image.size() % 8) % 8, '\0');
  Put32(image, kSecurityEntry, static_cast<uint32_t>(image.size()));
  Put32(image, kSecurityEntry + 4, 24);
  return image + std::string(24, 'c');
}

TEST(PeImage, SignatureAndSymbolsComeOffAndTheSymbolsGoBackAtTheNewEnd) {
  for (uint32_t symbols : {0u, 3u}) {
    for (bool sign : {false, true}) {
      SCOPED_TRACE(std::to_string(symbols) + " symbols, signed " + std::to_string(sign));
      const std::string original = Program(symbols);
      std::string image = sign ? Signed(original) : original;
      EXPECT_EQ(pkgtool::HasSignature(image), sign);
      PeTail tail;
      std::string error;
      ASSERT_TRUE(pkgtool::DetachTail(image, tail, error)) << error;
      EXPECT_EQ(image.size(), kCode + kCodeSize) << "only the headers and the section stay";
      EXPECT_FALSE(pkgtool::HasSignature(image));
      EXPECT_EQ(Get32(image, kSecurityEntry), 0u);
      EXPECT_EQ(Get32(image, kFileHeader + 8), 0u);
      EXPECT_EQ(Get32(image, kFileHeader + 12), 0u);
      EXPECT_EQ(tail.symbols, original.substr(image.size()));

      // The resource update grows the section.
      image += std::string(0x200, 'r');
      Put32(image, kSection + 16, kCodeSize + 0x200);
      ASSERT_TRUE(pkgtool::AttachTail(image, tail, error)) << error;
      EXPECT_EQ(Get32(image, kFileHeader + 8), symbols ? kCode + kCodeSize + 0x200 : 0u);
      EXPECT_EQ(Get32(image, kFileHeader + 12), symbols);
      EXPECT_EQ(image.substr(kCode + kCodeSize + 0x200), tail.symbols);
      EXPECT_EQ(Get32(image, kChecksum), pkgtool::PeChecksum(image));
    }
  }
}

TEST(PeImage, ChecksumLeavesItsOwnFieldOut) {
  std::string image = Program(2);
  const unsigned sum = pkgtool::PeChecksum(image);
  EXPECT_NE(sum, 0u);
  Put32(image, kChecksum, 0xDEADBEEF);
  EXPECT_EQ(pkgtool::PeChecksum(image), sum);
  image[kCode] ^= 1;
  EXPECT_NE(pkgtool::PeChecksum(image), sum);
  EXPECT_EQ(pkgtool::PeChecksum("not a program"), 0u);
}

TEST(PeImage, PartsThatAreNotWhereTheyBelongAreRefused) {
  struct Case {
    const char* what;
    std::string image;
    const char* error;
  };
  std::string signatureInside = Signed(Program(0));
  Put32(signatureInside, kSecurityEntry, kCode);
  std::string dataAfterSignature = Signed(Program(0)) + "x";
  std::string symbolsInside = Program(2);
  Put32(symbolsInside, kFileHeader + 8, kCode + 16);
  std::string stringsTooLong = Program(2);
  Put32(stringsTooLong, kCode + kCodeSize + 2 * 18, 0x10000);
  std::string sectionOutside = Program(0);
  Put32(sectionOutside, kSection + 16, 0x10000);
  Case cases[] = {
      {"not MZ", "ZM" + Program(0).substr(2), "not a Windows program (PE)"},
      {"too short", Program(0).substr(0, 0x80), "not a Windows program (PE)"},
      {"signature inside the section", signatureInside, "the program's signature is not at its end"},
      {"data after the signature", dataAfterSignature, "the program's signature is not at its end"},
      {"symbols inside the section", symbolsInside, "the program's symbol table is not at its end"},
      {"string table past the end", stringsTooLong, "the program's symbol table is not at its end"},
      {"section past the end", sectionOutside, "a section of the program lies outside the file"},
  };
  for (Case& c : cases) {
    PeTail tail;
    std::string error;
    EXPECT_FALSE(pkgtool::DetachTail(c.image, tail, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

}  // namespace
