// Our ZIP writer against our ZIP engine: what is written comes back byte for byte.
#include <gtest/gtest.h>

#include "installer_fixture.h"
#include "platform/files.h"
#include "tools/pkgtool/deflate_encoder.h"
#include "unzip/extract_archive.h"

namespace installer_test {
namespace {

std::string Fixture(const std::string& name) {
  std::string content;
  EXPECT_TRUE(platform::ReadWholeFile(std::string(ZORVO_SOURCE_DIR "/tests/fixtures/plain/") + name, content))
      << name;
  return content;
}

TEST_F(InstallerTest, WrittenArchivesExtractExactly) {
  std::vector<zipwriter::Entry> entries;
  for (const char* name : {"prose_cp1250.txt", "records.bin", "random.bin", "runs.bin", "empty.txt", "exact32769.bin"})
    entries.push_back(FileEntry(name, Fixture(name)));
  entries.push_back(FileEntry("Sub\\Příliš.txt", std::string(70000, 'a') + "b"));  // Czech name, long match runs
  entries.push_back(FileEntry("stored.bin", "stored as it is", false));
  const std::string zip = zipwriter::BuildZip(entries);
  MakeFile(Root() + "w.zip", zip);
  bool stop = false;
  int32_t errors = 0;
  unzip::Extractor engine;
  unzip::ExtractArchive(engine, Root() + "w.zip", "*.*", Root() + "out\\", stop, errors);
  EXPECT_EQ(errors, 0);
  for (const auto& entry : entries) EXPECT_EQ(ReadFile(Root() + "out\\" + entry.name), entry.data) << entry.name;
  // Compressible input shrinks, random input is stored.
  EXPECT_LT(zipwriter::DeflateRaw(entries[0].data).size(), entries[0].data.size() / 2);
  EXPECT_LT(zip.size(), 900000u);
}

}  // namespace
}  // namespace installer_test
