// The unattended install: exit codes, the folder afterwards, the installation log and the report, and
// never a dialog.
#include <gtest/gtest.h>

#include <iterator>
#include <map>

#include "installer/silent_install.h"
#include "installer_fixture.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace installer_test {
namespace {

using installer::SilentExit;

class SilentInstallTest : public SuiteTest {
 protected:
  // Parses the arguments as the installer's command line and runs the silent install on program_.
  SilentExit Run(const std::vector<std::string>& arguments) {
    const SilentExit exit = installer::RunSilentInstall(program_, installer::ParseInstallerCommandLine(arguments));
    // The dialog check is done on every call, so each test also proves that nothing was shown.
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{}) << "an unattended install shows nothing";
    return exit;
  }
  // The report in that folder, in UTF-8 with "\n" line ends; "<missing>" when there is none.
  std::string Report(const std::string& folder) {
    std::string bytes;
    // The report name is fixed for the package. "<missing>" tells an absent report apart from an
    // empty one.
    if (!platform::ReadWholeFile(folder + "UpgKelmUpdt2201Report.txt", bytes)) return "<missing>";
    std::string text;
    // The report is converted from ANSI to UTF-8 and carriage returns are dropped, so expectations
    // can be written as Czech literals with "\n".
    for (char c : platform::AnsiToUtf8(bytes))
      if (c != '\r') text += c;
    return text;
  }
  // The whole tree but the report.
  std::map<std::string, std::string> TreeWithoutReport() const {
    auto tree = Tree();
    // erase returns the next iterator, so the loop advances by hand only past kept items. Every
    // run writes a report, so leaving reports out makes the tree comparison show whether anything
    // else changed.
    for (auto item = tree.begin(); item != tree.end();)
      item = item->first.find("Report.txt") != std::string::npos ? tree.erase(item) : std::next(item);
    return tree;
  }
  std::string Stamp() {
    // The stamp is key UpgKelmUpdt2201 in section INSTALACE of the status file in the suite's
    // Upgrade folder. It is empty when either is absent.
    return platform::IniFile(suite_ + "Upgrade\\UpgKelmUpdtStatus.ini").ReadString("INSTALACE", "UpgKelmUpdt2201", "");
  }
  // Without /DIR= the drives are probed, which the tests can map natively only (drive C: under Wine is
  // the prefix's own).
  static bool CanProbeDrives() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
  }
  static bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(SilentInstallTest, PayloadListLeavingTheTargetEndsWithTwoAndChangesNothing) {
  // "Sub/../..\Set" resolves to two levels above the target's subfolder, outside the target. The
  // install refuses before writing anything.
  ConfigurePackage(program_.file, {FileEntry("Kelm.dat", "planted")}, "Kelm.dat=Sub/../..\\Set");
  const auto before = TreeWithoutReport();
  EXPECT_EQ(Run({"/SILENT", "/DIR=" + suite_ + "Prg\\"}), SilentExit::ExtractionFailed);
  EXPECT_EQ(TreeWithoutReport(), before);
  EXPECT_TRUE(Contains(Report(suite_ + "Upgrade\\"), "podadresář \"Sub\\..\\..\\Set\" míří mimo")) << Report(suite_ + "Upgrade\\");
}

TEST_F(SilentInstallTest, InstallsIntoTheDirFolderAndReports) {
  // An empty folder puts ZorvoWebUpdate.exe in the target root. *.hlp matches Help/Kelm.hlp, which
  // goes under Docs and keeps its own Help subfolder.
  ConfigurePackage(program_.file, {FileEntry("ZorvoWebUpdate.exe", kClientProgram), FileEntry("Help/Kelm.hlp", "H")},
                   "ZorvoWebUpdate.exe=;*.hlp=Docs");
  // /DIR= is given without a trailing backslash; the report shows the folder with one appended.
  EXPECT_EQ(Run({"/SILENT", "/DIR=" + suite_ + "Prg"}), SilentExit::Installed);
  EXPECT_EQ(ReadFile(suite_ + "Prg\\ZorvoWebUpdate.exe"), kClientProgram);
  EXPECT_EQ(ReadFile(suite_ + "Prg\\Docs\\Help\\Kelm.hlp"), "H");
  // Only the length of the stamp, 16 characters, is checked.
  EXPECT_EQ(Stamp().size(), 16u);
  // The archive extracted into the package folder is gone once the install ends.
  EXPECT_FALSE(platform::FileExists(packageFolder_ + "ZorvoKelmSetup.dat"));
  const std::string report = Report(suite_ + "Upgrade\\");
  // rfind(..., 0) == 0 tests that the report starts with the header.
  EXPECT_EQ(report.rfind("Instalace balíku UpgKelmUpdt2201 (Kelm - ZorvoWebUpdate, upgrade září 2013, 2.2.0.1)\n"
                         "Čas: ", 0), 0u) << report;
  EXPECT_TRUE(Contains(report, "\nUmístění programu Kelm: " + suite_ + "Prg\\\nNávratový kód: 0\n"
                               "Instalace byla ukončena.\nNainstalované soubory:\n" + suite_ + "Prg\\ZorvoWebUpdate.exe\n" +
                               suite_ + "Prg\\Docs\\Help\\Kelm.hlp\n")) << report;
  // With a valid target the report goes to the Upgrade folder beside it, not to the package
  // folder.
  EXPECT_EQ(Report(packageFolder_), "<missing>");
}

TEST_F(SilentInstallTest, WithoutDirTheProposedFolderIsTaken) {
  if (!CanProbeDrives()) GTEST_SKIP() << "drives are probed natively only";
  // The proposed folder counts as found only with both Prg\Kelm.exe and Set\Kelm.dat, so both are
  // made first.
  const std::string suite = "C:\\Program Files\\Zorvo\\Kelm\\";
  MakeFile(suite + "Prg\\Kelm.exe");
  MakeFile(suite + "Set\\Kelm.dat");
  EXPECT_EQ(Run({"/SILENT"}), SilentExit::Installed);
  EXPECT_EQ(ReadFile(suite + "Prg\\ZorvoWebUpdate.exe"), kClientProgram);
  EXPECT_TRUE(Contains(Report(suite + "Upgrade\\"), "Návratový kód: 0\n"));
}

TEST_F(SilentInstallTest, RefusedTargetsChangeNothing) {
  if (!CanProbeDrives()) GTEST_SKIP() << "drives are probed natively only";
  // With nothing at the proposed place there is no target. The exit is TargetRefused, and the
  // report falls back to the package folder.
  EXPECT_EQ(Run({"/SILENT"}), SilentExit::TargetRefused);
  EXPECT_TRUE(Contains(Report(packageFolder_), "Umístění programu Kelm nebylo nalezeno; zadejte je parametrem /DIR=  !"));

  MakeFile(Root() + "Program Files\\Zorvo\\Kelm\\Prg\\Kelm.exe");  // proposed, but no Set\Kelm.dat beside it
  const auto before = TreeWithoutReport();
  // Kelm.exe alone is not accepted. The exit code is 1, the report names the rejected folder, and
  // nothing changes.
  EXPECT_EQ(Run({"/SILENT"}), SilentExit::TargetRefused);
  EXPECT_EQ(TreeWithoutReport(), before);
  const std::string report = Report(packageFolder_);
  EXPECT_TRUE(Contains(report, "Návratový kód: 1\nNesprávný údaj \"Umístění programu Kelm\" !\n\n" + Root() +
                               "Program Files\\Zorvo\\Kelm\\Prg\\\n")) << report;
  EXPECT_EQ(Report(suite_ + "Upgrade\\"), "<missing>");
}

TEST_F(SilentInstallTest, SplitModeNeedsTheWindow) {
  const auto before = TreeWithoutReport();
  // /ROZDELIT together with /SILENT is rejected with code 5 before anything is touched.
  EXPECT_EQ(Run({"/SILENT", "/ROZDELIT", "/DIR=" + suite_ + "Prg\\"}), SilentExit::BadCommandLine);
  EXPECT_EQ(TreeWithoutReport(), before);
  EXPECT_TRUE(Contains(Report(packageFolder_), "Návratový kód: 5\nParametr /ROZDELIT nelze spojit s parametrem /SILENT  !\n"));
}

// A program folder with old files and a package whose third entry is damaged: the install ends at it,
// without a question, and the folder is as it was.
TEST_F(SilentInstallTest, DamagedEntryPutsTheFolderBack) {
  MakeFile(suite_ + "Prg\\one.exe", "old one");
  MakeFile(suite_ + "Prg\\three.exe", "old three");
  program_.archive = ArchiveWithDamagedThirdEntry("4");
  // An empty payload list puts every entry in the target root, so the damaged third entry would
  // overwrite three.exe.
  program_.strings[installer::kPayloadListText] = "";
  const auto before = TreeWithoutReport();
  EXPECT_EQ(Run({"/SILENT", "/DIR=" + suite_ + "Prg\\"}), SilentExit::ExtractionFailed);
  // one.exe and three.exe still hold their old contents: the equal trees show that the rollback
  // restored them.
  EXPECT_EQ(TreeWithoutReport(), before);
  // A failed install writes no stamp.
  EXPECT_EQ(Stamp(), "");
  const std::string report = Report(suite_ + "Upgrade\\");
  EXPECT_TRUE(Contains(report, "Návratový kód: 2\nChyba CRC ve zdrojovém zip souboru  !\n(zpracovává se three.exe)\n"
                               "Instalace nebyla dokončena !\n(počet chyb = 1)\n"
                               "Složka programu byla vrácena do původního stavu.\n")) << report;
  EXPECT_FALSE(Contains(report, "Nainstalované soubory")) << report;
}

TEST_F(SilentInstallTest, UnreadableArchiveFailsTheExtraction) {
  // These bytes are not a ZIP. The report gives the reader's error number -1, and the exit code is
  // 2.
  program_.archive = "this is no zip archive at all";
  const auto before = TreeWithoutReport();
  EXPECT_EQ(Run({"/SILENT", "/DIR=" + suite_ + "Prg\\"}), SilentExit::ExtractionFailed);
  EXPECT_EQ(TreeWithoutReport(), before);
  EXPECT_TRUE(Contains(Report(suite_ + "Upgrade\\"), "Návratový kód: 2\nChyba \"rozzipování\" souboru \"" + packageFolder_ +
                                                         "ZorvoKelmSetup.dat\" !\nChyba číslo -1 v \"ZIP\" souboru !\n"));
}

TEST_F(SilentInstallTest, ArchiveThatCannotBeHadIsReported) {
  const std::string base = packageFolder_ + "UpgKelmUpdt2201";
  const struct {
    const char* name;
    std::string partCount;
    bool hasArchive;
    std::string says;
  } cases[] = {
      {"part missing", "2", true, "Chybí soubory  " + base + ".001  až  002  !\n"},
      {"no embedded archive", "0", false, "Nelze otevřít resources \"ZIP\" !\n"},
  };
  // .001 is created once for both cases. With count "2", .002 is missing; with count "0" and no
  // embedded archive, the resource error is reported instead. Both cases end with code 3.
  MakeFile(base + ".001", "a");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    program_.strings[installer::kPartCountText] = c.partCount;
    program_.hasArchive = c.hasArchive;
    const auto before = TreeWithoutReport();
    EXPECT_EQ(Run({"/SILENT", "/DIR=" + suite_ + "Prg\\"}), SilentExit::NoArchive);
    EXPECT_EQ(TreeWithoutReport(), before);
    EXPECT_TRUE(Contains(Report(suite_ + "Upgrade\\"), "Návratový kód: 3\n" + c.says));
  }
}

// A folder where the installation log belongs: the files stay installed, the exit code says the log is
// missing.
TEST_F(SilentInstallTest, InstallationLogThatCannotBeWritten) {
  // A folder with the status file's name makes the file impossible to write. The files stay
  // installed, and the exit is LogNotWritten, code 4.
  ASSERT_TRUE(platform::ForceFolders(suite_ + "Upgrade\\UpgKelmUpdtStatus.ini\\"));
  EXPECT_EQ(Run({"/SILENT", "/DIR=" + suite_ + "Prg\\"}), SilentExit::LogNotWritten);
  EXPECT_EQ(ReadFile(suite_ + "Prg\\ZorvoWebUpdate.exe"), kClientProgram);
  const std::string report = Report(suite_ + "Upgrade\\");
  // The log path in the message is built from the target as Prg\..\Upgrade, not normalised.
  EXPECT_TRUE(Contains(report, "Návratový kód: 4\nInstalace byla ukončena.\nUnable to write to " + suite_ +
                               "Prg\\..\\Upgrade\\UpgKelmUpdtStatus.ini")) << report;
  EXPECT_TRUE(Contains(report, "Nainstalované soubory:\n" + suite_ + "Prg\\ZorvoWebUpdate.exe\n")) << report;
}

// The parts lie where other users may write: the hash the signed program carries decides. A package
// made before the hash joins its parts unchecked.
TEST_F(SilentInstallTest, InstallsFromPartsOnlyAsPublished) {
  const std::string zip = zipwriter::BuildZip({FileEntry("ZorvoWebUpdate.exe", kClientProgram)});
  const std::string planted = zipwriter::BuildZip({FileEntry("ZorvoWebUpdate.exe", "planted program")});
  // The published hash is the lower-case hex SHA-256 of the whole archive.
  const std::string hash = platform::crypto::HexLower(platform::crypto::Sha256(zip));
  const std::string base = packageFolder_ + "UpgKelmUpdt2201";
  const struct {
    const char* name;
    std::string hash, second;
    SilentExit exit;
  } cases[] = {
      {"as published", hash, zip.substr(30), SilentExit::Installed},
      {"hash in capitals", platform::UpperAscii(hash), zip.substr(30), SilentExit::Installed},
      {"made before the hash", "", zip.substr(30), SilentExit::Installed},
      {"a part replaced", hash, planted.substr(30), SilentExit::ExtractionFailed},
      {"a part cut short", hash, zip.substr(30, 10), SilentExit::ExtractionFailed},
  };
  // With no embedded archive and a count of 2, the install joins .001 and .002. .001 always holds
  // the first 30 bytes; only .002 changes per case.
  program_.hasArchive = false;
  program_.strings[installer::kPartCountText] = "2";
  MakeFile(base + ".001", zip.substr(0, 30));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The installed program is deleted before each case, so a success proves a fresh write.
    platform::DeleteFileAt(suite_ + "Prg\\ZorvoWebUpdate.exe");
    MakeFile(base + ".002", c.second);
    program_.strings[installer::kPartsHashText] = c.hash;
    const auto before = TreeWithoutReport();
    // The hash comparison ignores case, and an empty hash means the parts are joined unchecked. A
    // replaced or shortened second part fails with code 2 and leaves the tree as it was.
    EXPECT_EQ(Run({"/SILENT", "/DIR=" + suite_ + "Prg\\"}), c.exit);
    if (c.exit == SilentExit::Installed) {
      EXPECT_EQ(ReadFile(suite_ + "Prg\\ZorvoWebUpdate.exe"), kClientProgram);
      continue;
    }
    EXPECT_EQ(TreeWithoutReport(), before);
    EXPECT_TRUE(Contains(Report(suite_ + "Upgrade\\"),
                         "Návratový kód: 2\nČásti balíku \"" + base + "\" se liší od vydaného balíku: po stažení byly "
                         "změněny nebo poškozeny. Nic nebylo nainstalováno.\nStáhněte balík znovu.\n"))
        << Report(suite_ + "Upgrade\\");
  }
}

}  // namespace
}  // namespace installer_test
