// The journal lies in a folder that every user of the suite writes: a journal that another user made is
// never followed, and the ones the installer makes cannot be changed by another user.
#include <gtest/gtest.h>

#include <string>

#include "installer/silent_install.h"
#include "installer_fixture.h"
#include "platform/files.h"
#include "tests/support/file_owner.h"
#include "upgrade_layout/install_journal.h"
#include "upgrade_layout/install_recovery.h"

namespace installer_test {
namespace {

using pkgstatus::JournalStep;
using pkgstatus::RecoveryResult;

class JournalOwnerTest : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    prg_ = suite_ + "Prg\\";
    journal_ = suite_ + "Upgrade\\" + pkgstatus::kInstallJournalName;
    MakeFile(prg_ + "Kelm.exe", "old program");
    MakeFile(prg_ + "Keep.txt", "untouched");
    MakeFile(suite_ + "Set\\Datapath.ini", "[x]\r\nDATAPATH=D:\\\r\n");
    ConfigurePackage(program_.file, {FileEntry("Kelm.exe", "new program")}, "Kelm.exe=");
  }
  pkgstatus::Recovery Recover() { return pkgstatus::RecoverInstall(suite_ + "Upgrade\\"); }
  // A journal made as the installer makes it.
  void CreateJournal(const std::string& root, const std::vector<pkgstatus::JournalRecord>& records) {
    pkgstatus::InstallJournal journal;
    ASSERT_TRUE(journal.Create(journal_, root, records));
  }

  std::string prg_, journal_;
};

// A journal planted by another user, as bare as the installer's own, naming the suite's program and
// settings files as new ones of an interrupted install.
TEST_F(JournalOwnerTest, JournalOfAnotherUserIsRefusedAndTouchesNothing) {
  const struct {
    const char* label;
    std::string root;
    std::vector<pkgstatus::JournalRecord> records;
  } cases[] = {
      {"program files", prg_, {{JournalStep::NewFile, prg_ + "Keep.txt", ""}, {JournalStep::NewFile, prg_ + "Kelm.exe", ""}}},
      {"settings", suite_ + "Set\\", {{JournalStep::NewFile, suite_ + "Set\\Datapath.ini", ""}}},
      {"leftovers", prg_, {{JournalStep::Committed, "", ""}, {JournalStep::Leftover, prg_ + "~ZKelm.exe", ""}}},
  };
  MakeFile(prg_ + "~ZKelm.exe", "named like a kept file");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    platform::DeleteFileAt(journal_);
    MakeFile(journal_, pkgstatus::JournalText(c.root, c.records));
    std::string whyNot;
    if (!test::SetFileOwner(journal_, test::Owner::AnotherUser, whyNot)) GTEST_SKIP() << whyNot;
    const auto before = Tree();
    const pkgstatus::Recovery recovery = Recover();
    EXPECT_EQ(recovery.result, RecoveryResult::Refused);
    EXPECT_EQ(pkgstatus::RecoveryMessage(recovery),
              "Záznam nedokončené instalace \"" + journal_ +
                  "\" nezaložil tento uživatel ani správce počítače, proto nebyl použit.\rZkontrolujte složku "
                  "programu a záznam smažte.");
    EXPECT_EQ(Tree(), before);
    // Nor does an install start over it.
    EXPECT_EQ(installer::RunSilentInstall(program_, installer::ParseInstallerCommandLine({"/SILENT", "/DIR=" + prg_})),
              installer::SilentExit::EarlierInstallNotUndone);
    EXPECT_EQ(ReadFile(prg_ + "Kelm.exe"), "old program");
  }
}

// The installer's journal: read by others, changed by nobody else; followed at the next start of the
// same user, and when an elevated installer (owner: the administrators) made it.
TEST_F(JournalOwnerTest, InstallersJournalIsGuardedAndFollowed) {
  for (const bool elevated : {false, true}) {
    SCOPED_TRACE(elevated ? "made elevated" : "made by the user");
    MakeFile(prg_ + "Fresh.exe", "placed before the cut");
    CreateJournal(prg_, {{JournalStep::NewFile, prg_ + "Fresh.exe", ""}});
    EXPECT_FALSE(test::OthersMayChange(journal_));
    std::string whyNot;
    if (elevated && !test::SetFileOwner(journal_, test::Owner::Administrators, whyNot)) GTEST_SKIP() << whyNot;
    EXPECT_EQ(Recover().result, RecoveryResult::RolledBack);
    EXPECT_FALSE(platform::FileExists(prg_ + "Fresh.exe"));
    EXPECT_FALSE(platform::FileExists(journal_));
  }
}

// A journal rewritten to hold the kept files that could not go yet is guarded as a new one.
TEST_F(JournalOwnerTest, RewrittenJournalIsGuarded) {
  MakeFile(prg_ + "~ZK0000TEST.tmp", "old program still running");
  ASSERT_TRUE(pkgstatus::CloseJournal(suite_ + "Upgrade\\", prg_, {prg_ + "~ZK0000TEST.tmp"}));
  ASSERT_TRUE(platform::FileExists(journal_));
  EXPECT_FALSE(test::OthersMayChange(journal_));
  EXPECT_EQ(pkgstatus::CarriedLeftovers(suite_ + "Upgrade\\").size(), 1u);
}

}  // namespace
}  // namespace installer_test
