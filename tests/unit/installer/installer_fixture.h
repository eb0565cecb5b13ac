#pragma once
// A folder of its own per test, reached through Windows path texts (natively drive C: is mapped onto it;
// on Windows it is a folder below the temporary folder), a program context the test fills in, and a
// clean headless kit.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installer/configuration.h"
#include "installer/form1.h"
#include "tests/support/test_files.h"
#include "tools/pkgtool/zip_writer.h"

namespace installer_test {

class FakeProgram : public installer::ProgramContext {
 public:
  std::string file;
  std::map<int, std::string> strings;
  bool hasArchive = false;
  std::string archive;

  std::string ProgramFile() const override { return file; }
  std::string String(int id) const override {
    auto found = strings.find(id);
    return found == strings.end() ? std::string() : found->second;
  }
  bool Archive(std::string& bytes) const override {
    if (hasArchive) bytes = archive;
    return hasArchive;
  }
};

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The test's folder as a Windows path text ending in "\".
  const std::string& Root() const { return root_; }
  // Natively: maps another drive letter onto a fresh folder (drive probing runs natively only).
  void MapExtraDrive(char letter);
  void MakeFile(const std::string& path, const std::string& content = "x");
  std::string ReadFile(const std::string& path);
  // Every folder and file below the test's folder with its content ("<folder>" for a folder).
  std::map<std::string, std::string> Tree() const;
  // The package of the web update client, its archive holding the given entries.
  void ConfigurePackage(const std::string& programFile, const std::vector<zipwriter::Entry>& entries,
                        const std::string& payloadList = "ZorvoWebUpdate.exe=", const std::string& partCount = "0");
  std::unique_ptr<installer::TForm1> CreateForm(const std::string& commandLine = "UpgradeSetup.exe");
  // The test's folder on the disk (natively drive C: is mapped onto its "c").
  const test::TempFolder& Folder() const { return *folder_; }
  // Texts of the dialogs shown so far, as "kind|title|text".
  std::vector<std::string> DialogTexts() const;

  FakeProgram program_;

 private:
  // Goes with the fixture, after what derived fixtures hold in it (such as locked folders).
  std::unique_ptr<test::TempFolder> folder_;
  std::string root_;
};

// The bytes of the client program in the packages the tests make.
extern const std::string kClientProgram;

// A suite in Root()\Kelm\ (Prg\Kelm.exe, Set\Kelm.dat) and the client's package
// Upgrade\UpgKelmUpdt2201\UpgKelmUpdt2201.exe carrying kClientProgram.
class SuiteTest : public InstallerTest {
 protected:
  void SetUp() override;

  // Opens the window, types the target and presses "&Instalovat".
  std::unique_ptr<installer::TForm1> Install(const std::string& target, const std::string& commandLine = "UpgradeSetup.exe");

  std::string suite_, packageFolder_;
};

zipwriter::Entry FileEntry(const std::string& name, const std::string& data, bool deflate = true);
// The archive with the stored data of its first entry damaged, so that its CRC check fails.
std::string DamageFirstEntry(std::string archive);
// A package of one.exe, Sub/two.dll, three.exe (stored, damaged: its CRC check fails) and four.exe with
// the given content.
std::string ArchiveWithDamagedThirdEntry(const std::string& fourContent);

}  // namespace installer_test
