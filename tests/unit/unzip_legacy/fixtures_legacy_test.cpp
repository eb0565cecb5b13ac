// The shared fixture archives of the legacy methods extract to the plain contents of their manifest.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "test_support.h"
#include "unzip/extract_archive.h"

namespace unzip {
namespace {

TEST(LegacyFixtures, EveryArchiveExtractsToThePlainContents) {
  const char* const names[] = {"prose_cp1250.txt", "settings.ini", "records.bin",    "random.bin",
                               "runs.bin",         "ramps.bin",    "empty.txt",      "tiny13.txt",
                               "exact32768.bin",   "exact32769.bin", "block1000.txt"};
  platform::headless::Reset();
  for (const char* archive : {"m1_shrink.zip", "m2_reduce1.zip", "m3_reduce2.zip", "m4_reduce3.zip", "m5_reduce4.zip",
                              "m6_implode_4k_2trees.zip", "m6_implode_8k_2trees.zip", "m6_implode_4k_3trees.zip",
                              "m6_implode_8k_3trees.zip"}) {
    unzip_test::ScratchFolder dir;
    bool stop = false;
    int32_t errors = 0;
    ExtractArchive(unzip_test::FixturesFolder() + archive, "*.*", dir.Path(), stop, errors);
    EXPECT_EQ(errors, 0) << archive;
    EXPECT_TRUE(platform::headless::Dialogs().empty()) << archive;
    platform::headless::Reset();
    for (const char* name : names) {
      std::string expected = unzip_test::ReadFileOrMissing(unzip_test::FixturesFolder() + "plain\\" + name);
      ASSERT_NE(expected, "<missing>") << name;
      EXPECT_TRUE(unzip_test::ReadFileOrMissing(dir / name) == expected) << archive << " " << name;
    }
  }
}

}  // namespace
}  // namespace unzip
