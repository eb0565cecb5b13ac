#include "installer_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/headless_query.h"

namespace installer_test {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {
std::string UniqueName() {
  static int counter = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string("inst_") + info->name() + "_" + std::to_string(++counter);
}
}  // namespace
#endif

void InstallerTest::SetUp() {
  platform::headless::Reset();
  platform::headless::ResetQueries();
#ifdef _WIN32
  root_ = platform::SystemTempFolder() + UniqueName() + "\\";
  ASSERT_TRUE(platform::ForceFolders(root_));
  nativeRoot_ = root_;
#else
  std::string pattern = fs::temp_directory_path().string() + "/zorvo_inst_XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  nativeRoot_ = pattern;
  fs::create_directories(nativeRoot_ + "/c");
  platform::ClearDriveMap();
  platform::MapDrive('C', nativeRoot_ + "/c");
  root_ = "C:\\";
#endif
}

void InstallerTest::TearDown() {
  platform::headless::Reset();
  platform::headless::ResetQueries();
  std::error_code ignored;
#ifdef _WIN32
  fs::remove_all(fs::u8path(nativeRoot_), ignored);
#else
  platform::ClearDriveMap();
  fs::remove_all(nativeRoot_, ignored);
#endif
}

void InstallerTest::MapExtraDrive(char letter) {
#ifdef _WIN32
  (void)letter;
  GTEST_SKIP() << "drive letters are mapped natively only; the end-to-end tests probe real drives under Wine";
#else
  const std::string folder = nativeRoot_ + "/" + letter;
  fs::create_directories(folder);
  platform::MapDrive(letter, folder);
#endif
}

void InstallerTest::MakeFile(const std::string& path, const std::string& content) {
  const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
  ASSERT_TRUE(platform::ForceFolders(folder)) << folder;
  ASSERT_TRUE(platform::WriteWholeFile(path, content)) << path;
}

std::string InstallerTest::ReadFile(const std::string& path) {
  std::string content;
  EXPECT_TRUE(platform::ReadWholeFile(path, content)) << path;
  return content;
}

void InstallerTest::ConfigurePackage(const std::string& programFile, const std::vector<zipwriter::Entry>& entries,
                                     const std::string& payloadList, const std::string& partCount) {
  program_.file = programFile;
  MakeFile(programFile, "MZ");
  program_.strings = {{installer::kProgramLabel, "Kelm - ZorvoWebUpdate"},
                      {installer::kUpgradeLabel, "upgrade září 2013"},
                      {installer::kVersionLabel, "2.2.0.1"},
                      {installer::kPartCountText, partCount},
                      {installer::kPayloadListText, payloadList}};
  program_.hasArchive = true;
  program_.archive = zipwriter::BuildZip(entries);
}

std::map<std::string, std::string> InstallerTest::Tree() const {
  std::map<std::string, std::string> tree;
#ifdef _WIN32
  const fs::path top = fs::u8path(nativeRoot_);
#else
  const fs::path top = nativeRoot_;
#endif
  for (const auto& item : fs::recursive_directory_iterator(top)) {
    const std::string name = fs::relative(item.path(), top).generic_u8string();
    if (item.is_directory()) {
      tree[name] = "<folder>";
    } else {
      std::ifstream in(item.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

std::unique_ptr<installer::TForm1> InstallerTest::CreateForm(const std::string& commandLine) {
  platform::headless::SetCommandLine(commandLine);
  return std::make_unique<installer::TForm1>(program_);
}

std::vector<std::string> InstallerTest::DialogTexts() const {
  std::vector<std::string> texts;
  for (const auto& d : platform::headless::Dialogs()) texts.push_back(d.kind + "|" + d.title + "|" + d.text);
  return texts;
}

zipwriter::Entry FileEntry(const std::string& name, const std::string& data, bool deflate) {
  zipwriter::Entry entry;
  entry.name = name;
  entry.data = data;
  entry.time = {2013, 9, 9, 10, 42, 0};
  entry.deflate = deflate;
  return entry;
}

std::string DamageFirstEntry(std::string archive) {
  const size_t nameLength = static_cast<unsigned char>(archive[26]) | static_cast<unsigned char>(archive[27]) << 8;
  archive[30 + nameLength] ^= 0x55;
  return archive;
}

}  // namespace installer_test
