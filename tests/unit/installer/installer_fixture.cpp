/*
 * Gives each test its own folder, reached through Windows path texts, and a headless kit that is
 * reset before and after the test. On non-Windows hosts the drive map is cleared and C: is mapped
 * onto the folder's "c". ConfigurePackage fills program_, which CreateForm hands to the TForm1 it
 * builds, so a package must be configured before a form is created. SuiteTest builds a small suite
 * plus the client's package on top of that. The archive helpers build ZIPs with a fixed entry time
 * and can damage an entry's data.
 */
#include "installer_fixture.h"

#include <filesystem>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/headless_query.h"

namespace installer_test {

namespace fs = std::filesystem;

void InstallerTest::SetUp() {
  platform::headless::Reset();
  platform::headless::ResetQueries();
  // The folder is made after the headless state is reset, so each test starts with no dialogs or
  // queries from an earlier one.
  folder_ = std::make_unique<test::TempFolder>("inst");
#ifdef _WIN32
  root_ = folder_->WindowsPath();
#else
  // The "c" folder must exist before C: is mapped onto it. Clearing the map first drops drives
  // that an earlier test mapped.
  fs::create_directories(folder_->Path() / "c");
  platform::ClearDriveMap();
  platform::MapDrive('C', (folder_->Path() / "c").string());
  root_ = "C:\\";
#endif
}

void InstallerTest::TearDown() {
  platform::headless::Reset();
  platform::headless::ResetQueries();
#ifndef _WIN32
  platform::ClearDriveMap();
#endif
}

void InstallerTest::MapExtraDrive(char letter) {
#ifdef _WIN32
  (void)letter;
  GTEST_SKIP() << "drive letters are mapped natively only; the end-to-end tests probe real drives under Wine";
#else
  const fs::path folder = folder_->Path() / std::string(1, letter);
  fs::create_directories(folder);
  platform::MapDrive(letter, folder.string());
#endif
}

void InstallerTest::MakeFile(const std::string& path, const std::string& content) {
  // The folder keeps its trailing backslash. A path with no backslash gives npos, +1 makes 0, and
  // so an empty folder.
  const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
  ASSERT_TRUE(platform::ForceFolders(folder)) << folder;
  ASSERT_TRUE(platform::WriteWholeFile(path, content)) << path;
}

std::string InstallerTest::ReadFile(const std::string& path) {
  std::string content;
  // A failed read is recorded as a test failure, and the empty string is returned.
  EXPECT_TRUE(platform::ReadWholeFile(path, content)) << path;
  return content;
}

void InstallerTest::ConfigurePackage(const std::string& programFile, const std::vector<zipwriter::Entry>& entries,
                                     const std::string& payloadList, const std::string& partCount) {
  program_.file = programFile;
  MakeFile(programFile, "MZ");
  // Ids missing from this map read as empty through FakeProgram::String.
  program_.strings = {{installer::kProgramLabel, "Kelm - ZorvoWebUpdate"},
                      {installer::kUpgradeLabel, "upgrade září 2013"},
                      {installer::kVersionLabel, "2.2.0.1"},
                      {installer::kPartCountText, partCount},
                      {installer::kPayloadListText, payloadList}};
  program_.hasArchive = true;
  program_.archive = zipwriter::BuildZip(entries);
}

std::map<std::string, std::string> InstallerTest::Tree() const { return test::FolderTree(folder_->Path()); }

std::unique_ptr<installer::TForm1> InstallerTest::CreateForm(const std::string& commandLine) {
  platform::headless::SetCommandLine(commandLine);
  return std::make_unique<installer::TForm1>(program_);
}

std::vector<std::string> InstallerTest::DialogTexts() const {
  std::vector<std::string> texts;
  for (const auto& d : platform::headless::Dialogs()) texts.push_back(d.kind + "|" + d.title + "|" + d.text);
  return texts;
}

const std::string kClientProgram = "MZ client program bytes, repeated repeated repeated repeated";

void SuiteTest::SetUp() {
  InstallerTest::SetUp();
  suite_ = Root() + "Kelm\\";
  // Both files get the default content "x".
  MakeFile(suite_ + "Prg\\Kelm.exe");
  MakeFile(suite_ + "Set\\Kelm.dat");
  packageFolder_ = suite_ + "Upgrade\\UpgKelmUpdt2201\\";
  ConfigurePackage(packageFolder_ + "UpgKelmUpdt2201.exe", {FileEntry("ZorvoWebUpdate.exe", kClientProgram)});
}

std::unique_ptr<installer::TForm1> SuiteTest::Install(const std::string& target, const std::string& commandLine) {
  auto form = CreateForm(commandLine);
  // The window is shown before the target is typed, then the OK button is pressed.
  form->Show();
  form->ComboBoxUmisteni.SetText(target);
  EXPECT_TRUE(platform::headless::Press(form->BitBtnOK));
  return form;
}

std::string ArchiveWithDamagedThirdEntry(const std::string& fourContent) {
  std::string archive = zipwriter::BuildZip({FileEntry("one.exe", "new one"), FileEntry("Sub/two.dll", "new two"),
                                             FileEntry("three.exe", "THIRD ENTRY", false),
                                             FileEntry("four.exe", fourContent)});
  // three.exe is stored rather than deflated, so its text appears verbatim in the archive and find
  // locates it. Flipping bits in its first byte makes the CRC check fail.
  archive[archive.find("THIRD ENTRY")] ^= 0x55;
  return archive;
}

zipwriter::Entry FileEntry(const std::string& name, const std::string& data, bool deflate) {
  zipwriter::Entry entry;
  entry.name = name;
  entry.data = data;
  // A fixed time keeps the entries' stamps independent of when the test runs.
  entry.time = {2013, 9, 9, 10, 42, 0};
  entry.deflate = deflate;
  return entry;
}

std::string DamageFirstEntry(std::string archive) {
  // A ZIP local file header is 30 bytes long, with the name length stored little-endian at offsets
  // 26 and 27. For "one.exe" (length 7), the byte at 37 is flipped.
  const size_t nameLength = static_cast<unsigned char>(archive[26]) | static_cast<unsigned char>(archive[27]) << 8;
  archive[30 + nameLength] ^= 0x55;
  return archive;
}

}  // namespace installer_test
