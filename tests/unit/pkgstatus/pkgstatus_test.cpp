// Package names, file layout, the package status file and the installation log, on real files
// (natively and, in the MinGW tree, through the system's profile calls under Wine).
#include "upgrade_layout/pkgstatus.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/test_files.h"

namespace pkgstatus {
namespace {

// Each test gets its own temporary folder. upgradeDir_ is that folder's Windows-style path, so
// appending a name yields a backslash path.
class PackageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { upgradeDir_ = folder_.WindowsPath(); }

  // Returns the file's whole text; the tests search it for the keys that were written.
  std::string Content(const std::string& path) {
    std::string content;
    platform::ReadWholeFile(path, content);
    return content;
  }

  test::TempFolder folder_{"pkgstatus"};
  std::string upgradeDir_;  // Windows path text with its trailing backslash
};

// LeadingNonDigits cuts at the first digit, so "UpgKelmUpdt2201a3" gives "UpgKelmUpdt". A name
// that starts with a digit gives "", which makes StatusFileName("1balik") plain "Status.ini".
TEST(PackageNames, IndexNameFolderAndFileNames) {
  EXPECT_EQ(LeadingNonDigits("UpgKelmwage0102"), "UpgKelmwage");
  EXPECT_EQ(LeadingNonDigits("UpgKelmUpdt2201a3"), "UpgKelmUpdt");
  EXPECT_EQ(LeadingNonDigits("UpgKelmwagex"), "UpgKelmwagex");
  EXPECT_EQ(LeadingNonDigits("7zip"), "");
  EXPECT_EQ(LeadingNonDigits(""), "");

  EXPECT_EQ(StatusFileName("UpgKelmwage0102"), "UpgKelmwageStatus.ini");
  EXPECT_EQ(StatusFileName("UpgKelmwagex"), "UpgKelmwagexStatus.ini");
  EXPECT_EQ(StatusFileName("1balik"), "Status.ini");
  // The full package name becomes a folder under the base, and the ".." in the base is kept as
  // given.
  EXPECT_EQ(StatusFilePath("C:\\Kelm\\Prg\\..\\Upgrade\\", "UpgKelmwage0102"),
            "C:\\Kelm\\Prg\\..\\Upgrade\\UpgKelmwage0102\\UpgKelmwageStatus.ini");
  EXPECT_EQ(PackageProgramName("P1"), "P1.exe");
  // Attachment numbers are zero-padded to three digits.
  EXPECT_EQ(AttachmentName("P1", 1), "P1.001");
  EXPECT_EQ(AttachmentName("P1", 12), "P1.012");
  EXPECT_EQ(AttachmentName("P1", 999), "P1.999");
  // Beyond three digits the number stays whole rather than naming another part.
  EXPECT_EQ(AttachmentName("P1", 1000), "P1.1000");
  EXPECT_EQ(InstallationLogPath("U\\", "UpgKelmwage"), "U\\UpgKelmwageStatus.ini");
  EXPECT_EQ(InstallationLogKey("UpgKelmwage0102.exe"), "UpgKelmwage0102");
  // The key is the text before the first dot, with blanks trimmed.
  EXPECT_EQ(InstallationLogKey(" UpgKelmwage0102 .x.exe"), "UpgKelmwage0102");
  EXPECT_EQ(InstallationLogKey("NoDot"), "NoDot");

  // ModuleIndexName puts a fixed prefix before the lowercased module name. It contains no digits,
  // so LeadingNonDigits gives it back unchanged once a number is appended.
  EXPECT_EQ(ModuleIndexName("WageLite"), "UpgKelmwagelite");
  EXPECT_EQ(LeadingNonDigits(ModuleIndexName("Wage") + "2203"), ModuleIndexName("Wage"));
  // Accepted: the prefix in any letter case, even with nothing after it. Refused: a shorter
  // prefix, the prefix not at the start, or a blank inside it.
  for (const char* name : {"UpgKelmwage", "upgkelm", "UPGKELMUpdt", "UpgKelmx"})
    EXPECT_TRUE(IsSuiteIndexName(name)) << name;
  for (const char* name : {"UpgKel", "", "XUpgKelm", "Upg Kelm"}) EXPECT_FALSE(IsSuiteIndexName(name)) << name;
}

// Names that only resemble device names are accepted, such as CONSOLE1, COM0, LPT10 and NULx. COM
// or LPT followed by the escaped bytes counts as a device name unless a further character follows
// them, as "COM\xC2\xB9x" does.
TEST(PackageNames, NamesThatCouldLeaveTheUpgradeFolderAreRefused) {
  for (const char* name : {"UpgKelmwage0102", "UpgKelmUpdt2201", "Balík2201", "a.b", "CONSOLE1", "COM0", "LPT10",
                           "NULx", "COM\xC2\xB9x", "P.001"})
    EXPECT_TRUE(IsSafeName(name)) << name;
  // Also refused are dot names, separators, colons, an inner "..", device names in any case or
  // with an extension, a trailing dot or blank, and control or wildcard characters.
  for (const char* name : {"", ".", "..", "..\\x", "../x", "a/b", "a\\b", "x:y", "C:", "x..y", "CON", "con", "PRN",
                           "AUX", "NUL", "nul.txt", "COM1", "com9.exe", "LPT1", "LPT9.001", "CON .txt", "name.",
                           "name ", "a\tb", "a\rb", "a\nb", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b",
                           "CONIN$", "conout$.x", "COM\xC2\xB9", "lpt\xC2\xB3.exe", "P.exe."})
    EXPECT_FALSE(IsSafeName(name)) << name;
}

// BeginPackageDownload rewrites POPIS as Download=0, Build and PocetPriloh, in that order. It
// drops the old section's other keys but keeps every other section. The package counts as
// downloaded only after FinishPackageDownload, and ClosePackageStatus runs before that check.
TEST_F(PackageFilesTest, StatusWrittenInOrderAndReadAsExactlyOne) {
  const std::string path = upgradeDir_ + "UpgKelmwageStatus.ini";
  EXPECT_FALSE(IsPackageDownloaded(path));  // missing file

  // Other sections stay; a stale POPIS is erased whole.
  ASSERT_TRUE(platform::WriteWholeFile(path, "[Jine]\r\nA=1\r\n[POPIS]\r\nDownload=1\r\nStare=x\r\n"));
  platform::SystemError error;
  ASSERT_TRUE(BeginPackageDownload(path, "2.2.0.5", 2, error)) << error.text;
  EXPECT_FALSE(IsPackageDownloaded(path));
  std::string content = Content(path);
  EXPECT_NE(content.find("[Jine]"), std::string::npos);
  EXPECT_EQ(content.find("Stare"), std::string::npos);
  size_t download = content.find("Download=0"), build = content.find("Build=2.2.0.5"),
         attachments = content.find("PocetPriloh=2");
  ASSERT_NE(download, std::string::npos) << content;
  ASSERT_NE(build, std::string::npos) << content;
  ASSERT_NE(attachments, std::string::npos) << content;
  EXPECT_LT(download, build);
  EXPECT_LT(build, attachments);

  ASSERT_TRUE(FinishPackageDownload(path, error)) << error.text;
  ClosePackageStatus(path);
  EXPECT_TRUE(IsPackageDownloaded(path));
  EXPECT_NE(Content(path).find("Build=2.2.0.5"), std::string::npos);

  // Only exactly 1 counts.
  for (const char* value : {"2", "ano", "", "01x", "-1"}) {
    ASSERT_TRUE(platform::WriteWholeFile(path, std::string("[POPIS]\r\nDownload=") + value + "\r\n"));
    EXPECT_FALSE(IsPackageDownloaded(path)) << value;
  }
  // Section and key names match in any letter case, and blanks around "=" are ignored.
  ASSERT_TRUE(platform::WriteWholeFile(path, "[popis]\r\ndownload = 1\r\n"));
  EXPECT_TRUE(IsPackageDownloaded(path));
}

// Both calls must fail and put the file's name into error.text.
TEST_F(PackageFilesTest, StatusWriteFailureNamesTheFile) {
  // The package folder is missing: the file cannot be created.
  const std::string path = upgradeDir_ + "Chybi\\UpgKelmwageStatus.ini";
  platform::SystemError error;
  EXPECT_FALSE(BeginPackageDownload(path, "1", 0, error));
  EXPECT_NE(error.text.find("UpgKelmwageStatus.ini"), std::string::npos) << error.text;
  // error is reset so that the second check sees only the text from FinishPackageDownload.
  error = {};
  EXPECT_FALSE(FinishPackageDownload(path, error));
  EXPECT_NE(error.text.find("UpgKelmwageStatus.ini"), std::string::npos) << error.text;
  EXPECT_FALSE(IsPackageDownloaded(path));
}

TEST_F(PackageFilesTest, InstallationLogKeepsOtherKeysAndReplacesItsOwn) {
  // The fields are year, month, day, hour, minute and second. The text is day.month.year
  // hours:minutes with two-digit padding, and seconds are dropped rather than rounded: 59 seconds
  // still gives minute 05.
  EXPECT_EQ(InstallationTimeText({2024, 3, 7, 9, 5, 59}), "07.03.2024 09:05");
  EXPECT_EQ(InstallationTimeText({1999, 12, 31, 23, 59, 0}), "31.12.1999 23:59");

  const std::string path = InstallationLogPath(upgradeDir_, "UpgKelmwage");
  ASSERT_TRUE(platform::WriteWholeFile(path, "[POPIS]\r\nDownload=1\r\n[INSTALACE]\r\nUpgKelmwage0101=01.01.2020 10:00\r\n"));
  platform::SystemError error;
  // The first write adds a new key. The second replaces the existing 0101 value, and POPIS stays
  // in the file.
  ASSERT_TRUE(WriteInstallationLog(path, "UpgKelmwage0102", {2024, 3, 7, 9, 5, 0}, error)) << error.text;
  ASSERT_TRUE(WriteInstallationLog(path, "UpgKelmwage0101", {2024, 3, 8, 14, 30, 0}, error)) << error.text;
  const std::string content = Content(path);
  EXPECT_NE(content.find("UpgKelmwage0101=08.03.2024 14:30"), std::string::npos) << content;
  EXPECT_EQ(content.find("01.01.2020"), std::string::npos) << content;
  EXPECT_NE(content.find("UpgKelmwage0102=07.03.2024 09:05"), std::string::npos) << content;
  EXPECT_NE(content.find("Download=1"), std::string::npos) << content;

  // A missing folder makes the write fail, and the error names the file.
  EXPECT_FALSE(WriteInstallationLog(upgradeDir_ + "Chybi\\x.ini", "k", {2024, 1, 1, 0, 0, 0}, error));
  EXPECT_NE(error.text.find("x.ini"), std::string::npos) << error.text;
}

}  // namespace
}  // namespace pkgstatus
