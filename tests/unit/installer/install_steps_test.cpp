// The steps the window and the unattended run share, without a window: the target check, the folders
// an install writes, and the installation log's place.
#include <gtest/gtest.h>

#include "installer/install_steps.h"
#include "installer/install_target.h"
#include "installer_fixture.h"
#include "platform/crypto.h"
#include "platform/files.h"

namespace installer_test {
namespace {

using installer::CheckInstallTarget;
using installer::InstallTarget;

// Lays out the folders that the target check reads under Root(): each case names a folder, and its
// neighbours decide whether that folder is accepted.
class InstallStepsTest : public InstallerTest {
 protected:
  // Kelm keeps Set\Kelm.dat beside Prg, Old has Set_ in place of Set, and Low spells its program
  // folder "prg". Data\Upgrade holds PkgMover.exe, while Bare\Upgrade holds only an unrelated
  // file.
  void SetUp() override {
    InstallerTest::SetUp();
    MakeFile(Root() + "Kelm\\Set\\Kelm.dat");
    MakeFile(Root() + "Kelm\\Prg\\x");
    MakeFile(Root() + "Old\\Set_\\Kelm.dat");
    MakeFile(Root() + "Old\\Prg\\x");
    MakeFile(Root() + "Low\\Set\\Kelm.dat");
    MakeFile(Root() + "Low\\prg\\x");
    MakeFile(Root() + "Data\\Upgrade\\PkgMover.exe");
    MakeFile(Root() + "Bare\\Upgrade\\x");
  }
};

// Each row pairs what was typed, the label and whether it came from /DIR= with the expected folder
// and the two flags. For example, "  ...Old\Prg  " comes back trimmed with a closing backslash,
// and an empty entry comes back as "\" and is refused.
TEST_F(InstallStepsTest, TargetCheck) {
  const struct {
    std::string typed;
    std::string label;
    bool fromDir;
    std::string folder;
    bool inUpgrade;
    bool accepted;
  } cases[] = {
      {Root() + "Kelm\\Prg\\", "Kelm", false, Root() + "Kelm\\Prg\\", false, true},
      {"  " + Root() + "Old\\Prg  ", "Kelm", false, Root() + "Old\\Prg\\", false, true},  // trimmed, "\" added, Set_
      {Root() + "Low\\prg\\", "Kelm", false, Root() + "Low\\prg\\", false, true},         // "\PRG\" upper-cased
      {Root() + "Kelm\\Program\\", "Kelm", false, Root() + "Kelm\\Program\\", false, false},  // the text counts
      {Root() + "Nowhere\\Prg\\", "Kelm", false, Root() + "Nowhere\\Prg\\", false, false},    // no Kelm.dat
      {Root() + "Data\\Upgrade", "Kelm", false, Root() + "Data\\Upgrade\\", true, true},
      {Root() + "Bare\\Upgrade\\", "Kelm", false, Root() + "Bare\\Upgrade\\", false, false},  // no PkgMover.exe
      {Root() + "New\\", "Presence", false, Root() + "New\\", false, true},
      {Root() + "New\\", "presence", false, Root() + "New\\", false, false},  // the label exactly
      {Root() + "New\\", "Kelm", true, Root() + "New\\", false, true},
      {"", "Kelm", false, "\\", false, false},
  };
  // The trace names the typed text, label and /DIR= origin, so a failing row can be told apart
  // from its neighbours.
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\" " + c.label + (c.fromDir ? " /DIR=" : ""));
    const InstallTarget target = CheckInstallTarget(c.typed, c.label, c.fromDir);
    EXPECT_EQ(target.Folder, c.folder);
    EXPECT_EQ(target.InUpgradeFolder, c.inUpgrade);
    EXPECT_EQ(target.Accepted, c.accepted);
  }
}

// The log goes to the Upgrade folder beside an accepted program folder, written as
// "Prg\..\Upgrade\". It is used only when the running file's name is the package's name in any
// case. A package called Setup.exe, or a target that is itself an Upgrade folder, gets the empty
// string.
TEST_F(InstallStepsTest, InstallationLogFolder) {
  const InstallTarget prg = CheckInstallTarget(Root() + "Kelm\\Prg\\", "Kelm", false);
  const InstallTarget upgrade = CheckInstallTarget(Root() + "Data\\Upgrade\\", "Kelm", false);
  const std::string package = Root() + "Kelm\\Upgrade\\UpgKelmWage2203\\";
  EXPECT_EQ(installer::PackageNameOf(package + "UpgKelmWage2203.exe"), "UpgKelmWage2203");
  EXPECT_EQ(installer::PackageNameOf(package + "UpgKelmWage2203 .new.exe"), "UpgKelmWage2203");
  EXPECT_EQ(installer::InstallLogFolder(package + "UpgKelmWage2203.exe", prg), Root() + "Kelm\\Prg\\..\\Upgrade\\");
  EXPECT_EQ(installer::InstallLogFolder(package + "upgkelmwage2203.exe", prg), Root() + "Kelm\\Prg\\..\\Upgrade\\");
  EXPECT_EQ(installer::InstallLogFolder(package + "Setup.exe", prg), "");
  EXPECT_EQ(installer::InstallLogFolder(package + "UpgKelmWage2203.exe", upgrade), "");
}

// The extension is dropped from a full path. A bare "a.x" without a folder gives the empty string.
TEST_F(InstallStepsTest, PartBaseDropsTheExtension) {
  EXPECT_EQ(installer::PartBaseOf("C:\\Upgrade\\P\\UpgKelmWage2203.exe"), "C:\\Upgrade\\P\\UpgKelmWage2203");
  EXPECT_EQ(installer::PartBaseOf("a.x"), "");
}

// The temporary archive lies where other users may write (beside the package by default): from its
// check to the end of the install nobody else changes, renames or deletes it; the engine still reads it.
TEST_F(InstallStepsTest, ProducedArchiveIsPinnedUntilClosed) {
#ifndef _WIN32
  GTEST_SKIP() << "POSIX has no lock that keeps other programs from writing or deleting a file";
#else
  // The part file's SHA-256, as lowercase hex under kPartsHashText, matches the embedded archive.
  // The join from UpgKelmUpdt2201.001 therefore checks out like the embedded copy.
  const std::string zip = zipwriter::BuildZip({FileEntry("a.txt", "a")});
  const std::string temp = Root() + "Pkg\\ZorvoKelmSetup.dat";
  program_.file = Root() + "Pkg\\UpgKelmUpdt2201.exe";
  program_.archive = zip;
  program_.hasArchive = true;
  program_.strings[installer::kPartsHashText] = platform::crypto::HexLower(platform::crypto::Sha256(zip));
  MakeFile(Root() + "Pkg\\UpgKelmUpdt2201.001", zip);
  // parts 1 joins the archive from the .001 file, and 0 takes the archive embedded in the program.
  for (const int parts : {1, 0}) {
    SCOPED_TRACE(parts ? "joined from parts" : "embedded");
    platform::File pinned;
    std::string detail;
    // On Ready, the temporary archive stays open in pinned, and every other handle's attempt below
    // tests that lock.
    ASSERT_EQ(installer::ProduceArchive(program_, parts, temp, pinned, detail), installer::ArchiveResult::Ready) << detail;
    platform::File other;
    // While it is pinned, another handle cannot create over it, append, rename or delete it.
    // Reading still succeeds.
    EXPECT_FALSE(other.Open(temp, platform::File::Mode::CreateWrite));
    EXPECT_FALSE(other.Open(temp, platform::File::Mode::Append));
    EXPECT_FALSE(platform::RenameFile(temp, temp + ".x"));
    EXPECT_FALSE(platform::DeleteFileAt(temp));
    EXPECT_TRUE(other.Open(temp, platform::File::Mode::Read));
    other.Close();
    // Only after pinned closes does the delete succeed, which also clears the file for the next
    // pass.
    pinned.Close();
    EXPECT_TRUE(platform::DeleteFileAt(temp));
  }
#endif
}

}  // namespace
}  // namespace installer_test
