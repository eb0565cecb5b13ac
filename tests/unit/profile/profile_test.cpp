// The same tests run against the native backend and, in the MinGW tree under Wine, against the
// system's profile calls; both read the files the other wrote (fixtures written by each backend).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/profile.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;
using platform::IniFile;

namespace {

const std::string kFixtures = ZORVO_SOURCE_DIR "/tests/unit/profile/fixtures/";

using test::ReadFileBytes;

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = folder_.Path(); }

  // A copy of a fixture in the test's folder, as a path text for IniFile.
  std::string Copy(const std::string& fixture) {
    fs::copy_file(kFixtures + fixture, dir_ / fixture);
    return (dir_ / fixture).string();
  }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  test::TempFolder folder_{"profile"};
  fs::path dir_;
};

// The sequence whose result each backend wrote into a fixture.
void WriteSample(IniFile& ini) {
  ASSERT_TRUE(ini.WriteString("Proxy", "Server", "proxy.firma.cz"));
  ASSERT_TRUE(ini.WriteString("Proxy", "Port", "3128"));
  ASSERT_TRUE(ini.WriteString("POPIS", "Download", "0"));
  ASSERT_TRUE(ini.WriteString("POPIS", "Poznámka", "Žluťoučký kůň"));
  ASSERT_TRUE(ini.WriteString("popis", "download", "1"));
  ASSERT_TRUE(ini.WriteString("Smazat", "Klic", "x"));
  ASSERT_TRUE(ini.EraseSection("SMAZAT"));
  ASSERT_TRUE(ini.Flush());
}

void ExpectSample(const IniFile& ini) {
  EXPECT_EQ(ini.ReadString("proxy", "SERVER", "?"), "proxy.firma.cz");
  EXPECT_EQ(ini.ReadInteger("Proxy", "Port", 80), 3128);
  EXPECT_EQ(ini.ReadInteger("POPIS", "Download", -1), 1);
  EXPECT_EQ(ini.ReadString("POPIS", "Poznámka", "?"), "Žluťoučký kůň");
  EXPECT_FALSE(ini.SectionExists("Smazat"));
  EXPECT_EQ(ini.ReadString("Smazat", "Klic", "default"), "default");
}

}  // namespace

TEST_F(ProfileTest, ReadsValuesNamesWithoutCaseAndDefaults) {
  IniFile ini(Copy("sample.ini"));
  EXPECT_EQ(ini.ReadString("PROXY", "server", ""), "proxy.example.cz");  // blanks around the value dropped
  EXPECT_EQ(ini.ReadInteger("Proxy", "Port", 80), 8080);
  EXPECT_EQ(ini.ReadString("POPIS", "Nazev", ""), "Mzdy a personalistika");  // quotes dropped
  EXPECT_EQ(ini.ReadString("Popis", "Poznamka", ""), "Účetnictví – ŘÍJEN");  // code page 1250 in the file
  EXPECT_EQ(ini.ReadInteger("POPIS", "Cislo", 7), 7);
  EXPECT_EQ(ini.ReadInteger("POPIS", "Zaporne", 7), -42);
  EXPECT_EQ(ini.ReadInteger("POPIS", "Chybi", 5), 5);
  EXPECT_EQ(ini.ReadString("Chybi", "Port", "dflt"), "dflt");
  EXPECT_TRUE(ini.SectionExists("instalace"));
  EXPECT_FALSE(ini.SectionExists("Instal"));
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
  IniFile ini(PathOf("missing.ini"));
  EXPECT_EQ(ini.ReadString("Proxy", "Server", "x"), "x");
  EXPECT_EQ(ini.ReadInteger("Proxy", "Port", 80), 80);
  EXPECT_FALSE(ini.SectionExists("Proxy"));
}

TEST_F(ProfileTest, WritesAndEraseCreateTheFileAndReadBack) {
  IniFile ini(PathOf("new.ini"));
  WriteSample(ini);
  ExpectSample(ini);
  // Czech text is stored in code page 1250, as the other programs read it.
  std::string bytes = ReadFileBytes(PathOf("new.ini"));
  EXPECT_NE(bytes.find("\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2"), std::string::npos) << bytes;
  if (const char* dump = std::getenv("ZORVO_PROFILE_DUMP")) fs::copy_file(PathOf("new.ini"), dump, fs::copy_options::overwrite_existing);
}

TEST_F(ProfileTest, ReadsFileWrittenByNativeBackend) { ExpectSample(IniFile(Copy("written_native.ini"))); }

// The fixture is what the Win32 backend writes under Wine: ZORVO_PROFILE_DUMP=<file> profile_test.exe.
TEST_F(ProfileTest, ReadsFileWrittenByWin32Backend) {
  if (!fs::exists(kFixtures + "written_win32.ini")) GTEST_SKIP() << "written_win32.ini not yet recorded under Wine";
  ExpectSample(IniFile(Copy("written_win32.ini")));
}

TEST_F(ProfileTest, EraseSectionRemovesOnlyThatSection) {
  IniFile ini(Copy("sample.ini"));
  ASSERT_TRUE(ini.EraseSection("proxy"));
  EXPECT_FALSE(ini.SectionExists("Proxy"));
  EXPECT_EQ(ini.ReadString("Proxy", "Server", "none"), "none");
  EXPECT_EQ(ini.ReadString("POPIS", "Nazev", ""), "Mzdy a personalistika");
  EXPECT_EQ(ini.ReadString("INSTALACE", "Datum", ""), "17.12.2024");
  // Erasing what is not there changes nothing and is no error.
  EXPECT_TRUE(ini.EraseSection("Nic"));
  IniFile none(PathOf("none.ini"));
  EXPECT_TRUE(none.EraseSection("Proxy"));
}

TEST_F(ProfileTest, WriteIntoMissingFolderFailsNamingTheFile) {
  std::string path = (dir_ / "Set" / "ZorvoWebUpdate.ini").string();
  IniFile ini(path);
  ASSERT_FALSE(ini.WriteString("Proxy", "Server", "x") && ini.Flush());
  EXPECT_EQ(ini.LastError().text, "Unable to write to " + path);
  EXPECT_NE(ini.LastError().code, 0u);
  EXPECT_FALSE(fs::exists(dir_ / "Set"));
}

#ifndef _WIN32
// The native writer touches only the line or section concerned; the system's calls may rewrite the
// whole file, so these byte checks hold for the native backend only.
TEST_F(ProfileTest, NativeWritesKeepOtherBytes) {
  std::string path = Copy("sample.ini");
  std::string before = ReadFileBytes(path);
  IniFile ini(path);

  ASSERT_TRUE(ini.WriteString("proxy", "PORT", "3128"));  // replaces the value, keeps the key's spelling
  std::string expected = before;
  expected.replace(expected.find("Port=8080"), 9, "Port=3128");
  EXPECT_EQ(ReadFileBytes(path), expected);

  ASSERT_TRUE(ini.WriteString("Proxy", "Novy", "a"));  // new key after the section's last line
  expected.insert(expected.find("\r\n\r\n[popis]") + 2, "Novy=a\r\n");
  EXPECT_EQ(ReadFileBytes(path), expected);

  ASSERT_TRUE(ini.WriteString("Dalsi", "K", "v"));  // new section at the end
  expected += "[Dalsi]\r\nK=v\r\n";
  EXPECT_EQ(ReadFileBytes(path), expected);

  ASSERT_TRUE(ini.EraseSection("POPIS"));
  size_t from = expected.find("[popis]");
  expected.erase(from, expected.find("[INSTALACE]") - from);
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(ProfileTest, NativeWriterMatchesItsFixture) {
  IniFile ini(PathOf("new.ini"));
  WriteSample(ini);
  EXPECT_EQ(ReadFileBytes(PathOf("new.ini")), ReadFileBytes(kFixtures + "written_native.ini"));
}

TEST_F(ProfileTest, NativeAddsLineEndToLastLineWithoutOne) {
  std::string path = PathOf("noeol.ini");
  std::ofstream(path, std::ios::binary) << "[A]\nx=1";
  IniFile ini(path);
  ASSERT_TRUE(ini.WriteString("A", "y", "2"));
  ASSERT_TRUE(ini.WriteString("B", "z", "3"));
  EXPECT_EQ(ReadFileBytes(path), "[A]\nx=1\ny=2\n[B]\nz=3\n");
}
#endif
