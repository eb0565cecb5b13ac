// The packaging tool's server index update: the package is listed once, its keys set, the rest kept.
#include <gtest/gtest.h>

#include "tools/pkgtool/server_index.h"

namespace {

using pkgtool::UpdateServerIndex;

TEST(ServerIndex, NewFileGetsTheListAndTheSection) {
  EXPECT_EQ(UpdateServerIndex("", "UpgKelmUpdt2202", "2.2.0.2", 0),
            "[UPGRADE]\r\nUpgKelmUpdt2202\r\n\r\n[UpgKelmUpdt2202]\r\nBuild=2.2.0.2\r\nPocetPriloh=0\r\n");
}

TEST(ServerIndex, ExistingPackageIsUpdatedInPlace) {
  const std::string before =
      "; server index\r\n[UPGRADE]\r\nUpgKelmUpdt2201\r\nupgkelmupdt2202\r\n\r\n[UpgKelmUpdt2201]\r\nBuild=2.2.0.1\r\n"
      "\r\n[UPGKELMUPDT2202]\r\n build = 2.2.0.0\r\nPopis=text\r\n";
  EXPECT_EQ(UpdateServerIndex(before, "UpgKelmUpdt2202", "2.2.0.2", 3),
            "; server index\r\n[UPGRADE]\r\nUpgKelmUpdt2201\r\nupgkelmupdt2202\r\n\r\n[UpgKelmUpdt2201]\r\nBuild=2.2.0.1\r\n"
            "\r\n[UPGKELMUPDT2202]\r\nBuild=2.2.0.2\r\nPopis=text\r\nPocetPriloh=3\r\n");
}

TEST(ServerIndex, NewPackageJoinsTheEndOfTheList) {
  const std::string before = "[UPGRADE]\nA1\n\n[A1]\nBuild=1\nPocetPriloh=0\n";
  EXPECT_EQ(UpdateServerIndex(before, "A2", "2", 1),
            "[UPGRADE]\r\nA1\r\nA2\r\n\r\n[A1]\r\nBuild=1\r\nPocetPriloh=0\r\n\r\n[A2]\r\nBuild=2\r\nPocetPriloh=1\r\n");
}

// The client reads the last section of a name and the last copy of a key in it: those are the ones changed.
TEST(ServerIndex, RepeatedKeyOrSectionChangesTheCopyTheClientReads) {
  const std::string before =
      "[UPGRADE]\r\nA1\r\n[A1]\r\nBuild=1\r\nPocetPriloh=0\r\nBUILD=0.9\r\n[a1]\r\nPocetPriloh=1\r\npocetpriloh=2\r\n";
  EXPECT_EQ(UpdateServerIndex(before, "A1", "3", 4),
            "[UPGRADE]\r\nA1\r\n[A1]\r\nBuild=1\r\nPocetPriloh=0\r\nBUILD=0.9\r\n[a1]\r\nPocetPriloh=1\r\nPocetPriloh=4\r\n"
            "Build=3\r\n");
}

}  // namespace
