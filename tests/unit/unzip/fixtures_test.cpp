// The shared fixture archives of methods 0 and 8 extract to the contents their manifest gives.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/headless.h"
#include "test_support.h"
#include "unzip/directory.h"
#include "unzip/extract_archive.h"

namespace unzip {
namespace {

struct PlainFile {
  std::string name;
  size_t bytes;
  uint32_t crc;
};

// The "Plain contents" table of MANIFEST.md: | # | name | bytes | CRC-32 | SHA-256 | what it is |
std::vector<PlainFile> ManifestPlainFiles() {
  std::string manifest = unzip_test::ReadFileOrMissing(unzip_test::FixturesFolder() + "MANIFEST.md");
  std::vector<PlainFile> files;
  std::istringstream lines(manifest);
  std::string line;
  bool inTable = false;
  while (std::getline(lines, line)) {
    if (line.rfind("## ", 0) == 0) inTable = line == "## Plain contents";
    if (!inTable || line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    std::string cell;
    while (std::getline(row, cell, '|')) cells.push_back(cell);
    if (cells.size() < 4 || cells[0].find_first_not_of(" 0123456789") != std::string::npos) continue;
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(" `"));
      s.erase(s.find_last_not_of(" `") + 1);
      return s;
    };
    files.push_back({trim(cells[1]), std::stoul(trim(cells[2])), static_cast<uint32_t>(std::stoul(trim(cells[3]), nullptr, 16))});
  }
  return files;
}

TEST(Fixtures, Methods0And8ExtractToTheManifestContents) {
  const std::vector<PlainFile> plain = ManifestPlainFiles();
  ASSERT_EQ(plain.size(), 11u);
  platform::headless::Reset();
  for (const char* archive : {"m0_stored.zip", "m8_deflate_l6.zip", "m8_deflate_l9.zip", "m8_deflate_l6_datadesc.zip"}) {
    unzip_test::ScratchFolder dir;
    bool stop = false;
    int32_t errors = 0;
    ExtractArchive(unzip_test::FixturesFolder() + archive, "*.*", dir.Path(), stop, errors);
    EXPECT_EQ(errors, 0) << archive;
    EXPECT_TRUE(platform::headless::Dialogs().empty()) << archive;
    for (const PlainFile& f : plain) {
      std::string content = unzip_test::ReadFileOrMissing(dir / f.name);
      EXPECT_EQ(content.size(), f.bytes) << archive << " " << f.name;
      EXPECT_EQ(unzip_test::Crc32Of(content), f.crc) << archive << " " << f.name;
      EXPECT_TRUE(content == unzip_test::ReadFileOrMissing(unzip_test::FixturesFolder() + "plain\\" + f.name))
          << archive << " " << f.name;
    }
  }
}

}  // namespace
}  // namespace unzip
