// The shared fixture archives of the legacy methods extract to the plain contents of their manifest.
#include <gtest/gtest.h>

#include "test_support.h"

namespace unzip {
namespace {

// Every listed fixture archive is extracted into its own folder. Each one must report no errors,
// ask the harness no question, and match every file of the manifest byte for byte.
TEST(LegacyFixtures, EveryArchiveExtractsToThePlainContents) {
  const std::vector<unzip_test::PlainFile> plain = unzip_test::ManifestPlainFiles();
  // The reset clears questions left by earlier tests, so the first archive is judged only by its
  // own.
  unzip_test::Harness().Reset();
  for (const char* archive : {"m1_shrink.zip", "m2_reduce1.zip", "m3_reduce2.zip", "m4_reduce3.zip", "m5_reduce4.zip",
                              "m6_implode_4k_2trees.zip", "m6_implode_8k_2trees.zip", "m6_implode_4k_3trees.zip",
                              "m6_implode_8k_3trees.zip"}) {
    unzip_test::ScratchFolder dir;
    EXPECT_EQ(unzip_test::ExtractFixture(archive, dir), 0) << archive;
    EXPECT_TRUE(unzip_test::Harness().questions.empty()) << archive;
    // The reset runs after each archive, so one archive's questions never count against the next.
    unzip_test::Harness().Reset();
    for (const unzip_test::PlainFile& file : plain) {
      const std::string& name = file.name;
      std::string expected = unzip_test::ReadFileOrMissing(unzip_test::FixturesFolder() + "plain\\" + name);
      // A missing plain fixture stops the test, because comparing against kMissing would prove
      // nothing.
      ASSERT_NE(expected, "<missing>") << name;
      EXPECT_TRUE(unzip_test::ReadFileOrMissing(dir / name) == expected) << archive << " " << name;
    }
  }
}

}  // namespace
}  // namespace unzip
