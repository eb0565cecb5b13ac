// The index walk of the search and the plan of a download run, as plain functions on an index held in
// memory and status files on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "client/download_plan.h"
#include "client/index_file.h"
#include "client/index_walk.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace client {
namespace {

using Names = std::vector<std::string>;

// Index builds an IndexFile from raw text through SetText, so each case can state its whole index
// inline.
IndexFile Index(const std::string& text) {
  IndexFile index;
  index.SetText(text);
  return index;
}

// Flattens the walk into names in listed order and appends "*" when the package's downloaded flag
// is set. One comparison then checks both order and status; for example, a downloaded
// UpgKelmwage2203 becomes "UpgKelmwage2203*".
Names ListedNames(const IndexWalk& walk) {
  Names names;
  for (const ListedPackage& package : walk.listed) names.push_back(package.name + (package.downloaded ? "*" : ""));
  return names;
}

class WalkIndexTest : public ::testing::Test {
 protected:
  // Each test gets a temp folder named after itself. The folder is removed before it is created,
  // so files left by an earlier run cannot leak into this one.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zorvo_walk_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // upgradeDir_ is the same folder with a trailing separator and every '/' turned into '\', the
    // form this fixture hands to WalkIndex and the platform file helpers.
    upgradeDir_ = dir_.string() + "/";
    for (char& c : upgradeDir_)
      if (c == '/') c = '\\';
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes <upgradeDir>\<package>\<indexName>Status.ini holding a [POPIS] section and a CRLF-ended
  // Download= line. A failing ASSERT_TRUE here returns only from this helper, not from the test.
  void Status(const std::string& package, const std::string& indexName, const std::string& download) {
    ASSERT_TRUE(platform::ForceFolders(upgradeDir_ + package + "\\"));
    ASSERT_TRUE(platform::WriteWholeFile(upgradeDir_ + package + "\\" + indexName + "Status.ini",
                                         "[POPIS]\r\nDownload=" + download + "\r\n"));
  }

  fs::path dir_;
  std::string upgradeDir_;
};

TEST_F(WalkIndexTest, ListsDescendingAndEndsAtTheFirstOlderBuild) {
  // Each case pairs an index text and an installed build with the expected listed names and the
  // number of times the examine callback ran.
  struct Case {
    const char* what;
    std::string index, installed;
    Names listed;
    int examined;
  } cases[] = {
      {"the walk ends at P2; P1 is newer but never examined",
       "[UPGRADE]\nP1\nP2\nP3\n[P1]\nBuild=1.0.0.3\n[P2]\nBuild=1.0.0.1\n[P3]\nBuild=1.0.0.2\n",
       "00001.00000.00000.00002", {"P3"}, 2},
      {"an equal build is listed; names sort without regard to case",
       "[UPGRADE]\nb2\nA1\nC3\n[A1]\nBuild=2.0\n[b2]\nBuild=2.0\n[C3]\nBuild=2.0\n", "00002.00000.00000.00000",
       {"C3", "b2", "A1"}, 3},
      {"no build, a name=value line, an empty line and a comment are skipped",
       "[UPGRADE]\nP1\nP2=x\n\n;P3\nP4\n[P1]\nBuild=1.0\n[P2]\nBuild=1.0\n", "00000.00000.00000.00000", {"P1"}, 3},
      {"a name listed twice is listed twice", "[UPGRADE]\nP1\nP1\n[P1]\nBuild=1\n", "0", {"P1", "P1"}, 2},
      {"a dotted installed build is above every normalised one", "[UPGRADE]\nP1\n[P1]\nBuild=9.9.9.9\n", "2.2.0.1",
       {}, 1},
      {"no UPGRADE section", "[P1]\nBuild=1\n", "0", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int examined = 0;
    const IndexWalk walk = WalkIndex(Index(c.index), c.installed, upgradeDir_, "", [&] { ++examined; });
    EXPECT_EQ(ListedNames(walk), c.listed);
    EXPECT_EQ(examined, c.examined);
    // None of these names is refused, so refusedNames stays empty in every case.
    EXPECT_TRUE(walk.refusedNames.empty());
  }
}

TEST_F(WalkIndexTest, StatusFilesSortDownloadedPackagesAndUnsafeNamesAreRefused) {
  // All three packages share the index name UpgKelmwage. Only the status file reading Download=1
  // marks its package as downloaded.
  Status("UpgKelmwage2203", "UpgKelmwage", "1");
  Status("UpgKelmwage2202", "UpgKelmwage", "2");  // only exactly 1 counts
  Status("UpgKelmwage2201", "UpgKelmwage", "x");
  // CON9 has no section of its own, so AUX is the only name that shows up as refused.
  const IndexWalk walk = WalkIndex(Index("[UPGRADE]\nUpgKelmwage2201\nUpgKelmwage2202\nUpgKelmwage2203\nCON9\nAUX\n"
                                         "[UpgKelmwage2201]\nBuild=1\n[UpgKelmwage2202]\nBuild=1\n"
                                         "[UpgKelmwage2203]\nBuild=1\n[AUX]\nBuild=1\n"),
                                   "0", upgradeDir_);
  EXPECT_EQ(ListedNames(walk), (Names{"UpgKelmwage2203*", "UpgKelmwage2202", "UpgKelmwage2201"}));
  EXPECT_EQ(walk.refusedNames, (Names{"AUX"}));
}

TEST(PlanDownload, FilesBuildsAndCountFromTheCachedIndexes) {
  std::map<std::string, IndexFile> cache;
  cache["UpgKelmwage"] = Index(
      "[UPGRADE]\nUpgKelmwage2203\n[UpgKelmwage2203]\nBuild = 2.2.0.3 \nPocetPriloh=2\nSHA256.002=ab\nSize.exe=5\n"
      "[UpgKelmwage2204]\nBuild=2.2.0.4\nPocetPriloh=-3\n[UpgKelmwage2205]\nBuild=2.2.0.5\nPocetPriloh=x\n"
      "[UpgKelmwage2206]\nPocetPriloh=10\n[UpgKelmwage2207]\nPocetPriloh=2000000000\n"
      "[UpgKelmwage2208]\nPocetPriloh=99999999999999999999\n[UpgKelmwage2209]\nPocetPriloh=9\n");
  Names asked;
  // map::operator[] inserts an empty IndexFile for a name that was never cached, so "Other" is
  // planned from an empty index.
  auto indexOf = [&](const std::string& indexName) -> const IndexFile& {
    asked.push_back(indexName);
    return cache[indexName];  // an index not fetched is an empty one
  };
  const DownloadPlan plan = PlanDownload(
      {"UpgKelmwage2203", "Other1", "UpgKelmwage2204", "..\\x1", "UpgKelmwage2205", "UpgKelmwage2203",
       "UpgKelmwage2206", "UpgKelmwage2207", "UpgKelmwage2208", "UpgKelmwage2209"},
      indexOf);

  // There are nine lookups for ten names, because "..\x1" is refused before any lookup. Each index
  // name is the package name without its trailing digits, and a repeated UpgKelmwage2203 is looked
  // up again.
  EXPECT_EQ(asked, (Names{"UpgKelmwage", "Other", "UpgKelmwage", "UpgKelmwage", "UpgKelmwage", "UpgKelmwage",
                          "UpgKelmwage", "UpgKelmwage", "UpgKelmwage"}));
  EXPECT_EQ(plan.refusedNames, (Names{"..\\x1"}));
  // A count outside 0 to 9 skips its package (a huge one once ran out of memory); not a number is none.
  EXPECT_EQ(plan.badAttachmentCounts, (std::vector<std::pair<std::string, std::string>>{
                                          {"UpgKelmwage2204", "-3"},
                                          {"UpgKelmwage2206", "10"},
                                          {"UpgKelmwage2207", "2000000000"},
                                          {"UpgKelmwage2208", "99999999999999999999"}}));
  // Of the ten names, the refused one and the four with bad counts drop out, which leaves five.
  ASSERT_EQ(plan.packages.size(), 5u);
  struct Expect {
    const char* name;
    const char* build;
    int attachments;
    size_t files;
  } expected[] = {{"UpgKelmwage2203", "2.2.0.3", 2, 3},
                  {"Other1", "", 0, 1},
                  {"UpgKelmwage2205", "2.2.0.5", 0, 1},
                  {"UpgKelmwage2203", "2.2.0.3", 2, 3},
                  {"UpgKelmwage2209", "", 9, 10}};
  for (size_t i = 0; i < plan.packages.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(plan.packages[i].name, expected[i].name);
    EXPECT_EQ(plan.packages[i].build, expected[i].build);
    EXPECT_EQ(plan.packages[i].attachments, expected[i].attachments);
    EXPECT_EQ(plan.packages[i].files.size(), expected[i].files);
  }
  // totalFiles sums the files of every planned package, including the duplicate: 3+1+1+3+10 = 18.
  EXPECT_EQ(plan.totalFiles, 3 + 1 + 1 + 3 + 10);
  const PlannedPackage& first = plan.packages[0];
  // Size.exe applies to files[0], and SHA256.002 lands on files[2].
  EXPECT_TRUE(first.files[0].hasSize && !first.files[0].hasHash);
  EXPECT_EQ(first.files[0].size, "5");
  EXPECT_TRUE(first.files[2].hasHash);
  EXPECT_EQ(first.files[2].sha256, "ab");
}

}  // namespace
}  // namespace client
