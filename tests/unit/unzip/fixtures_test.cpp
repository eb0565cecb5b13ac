// The shared fixture archives of methods 0 and 8 extract to the contents their manifest gives.
#include <gtest/gtest.h>

#include "test_support.h"

namespace unzip {
namespace {

using unzip_test::PlainFile;

// Each of the four archives goes into a fresh scratch folder, and every one of the 11 manifest
// files is checked three ways: size, CRC and a byte-for-byte match with its plain copy in the
// fixtures folder.
TEST(Fixtures, Methods0And8ExtractToTheManifestContents) {
  const std::vector<PlainFile> plain = unzip_test::ManifestPlainFiles();
  ASSERT_EQ(plain.size(), 11u);
  // The harness is reset only once, so a question asked while extracting any archive also fails
  // the empty-questions check for every later archive.
  unzip_test::Harness().Reset();
  for (const char* archive : {"m0_stored.zip", "m8_deflate_l6.zip", "m8_deflate_l9.zip", "m8_deflate_l6_datadesc.zip"}) {
    unzip_test::ScratchFolder dir;
    EXPECT_EQ(unzip_test::ExtractFixture(archive, dir), 0) << archive;
    EXPECT_TRUE(unzip_test::Harness().questions.empty()) << archive;
    for (const PlainFile& f : plain) {
      std::string content = unzip_test::ReadFileOrMissing(dir / f.name);
      EXPECT_EQ(content.size(), f.bytes) << archive << " " << f.name;
      EXPECT_EQ(unzip_test::Crc32Of(content), f.crc) << archive << " " << f.name;
      // The path separator is a backslash, as in the Windows-style paths used elsewhere in these
      // tests.
      EXPECT_TRUE(content == unzip_test::ReadFileOrMissing(unzip_test::FixturesFolder() + "plain\\" + f.name))
          << archive << " " << f.name;
    }
  }
}

}  // namespace
}  // namespace unzip
