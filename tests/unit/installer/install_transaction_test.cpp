// The install's transaction on real files: what it records, how it undoes and how it ends.
#include <gtest/gtest.h>

#include "installer/install_transaction.h"
#include "installer_fixture.h"
#include "platform/files.h"

namespace installer_test {
namespace {

using installer::InstallTransaction;

class InstallTransactionTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    prg_ = Root() + "Kelm\\Prg\\";
    MakeFile(prg_ + "Kelm.exe", "old program");
    MakeFile(prg_ + "Help\\a.hlp", "old help");
  }
  // Writes a finished entry the way the engine does: a temporary file beside the target, then placed.
  bool Put(InstallTransaction& transaction, const std::string& target, const std::string& content) {
    transaction.WillCreate(target);
    const std::string folder = target.substr(0, target.find_last_of('\\') + 1);
    EXPECT_TRUE(platform::ForceFolders(folder));
    temporary_ = folder + "~zu-test.tmp";
    platform::DeleteFileAt(temporary_);  // left by a Put whose target could not be replaced
    platform::File finished;
    EXPECT_TRUE(finished.Open(temporary_, platform::File::Mode::CreateNew));
    EXPECT_TRUE(finished.Write(content.data(), content.size()));
    return transaction.Place(finished, target);
  }
  // Names below the test's folder that the extraction or the transaction left behind.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& [name, content] : Tree())
      if (name.find("~z") != std::string::npos) names.push_back(name);
    return names;
  }

  std::string prg_, temporary_;
};

TEST_F(InstallTransactionTest, RollBackPutsEverythingBack) {
  const auto before = Tree();
  InstallTransaction transaction;
  ASSERT_TRUE(Put(transaction, prg_ + "Kelm.exe", "new program"));
  ASSERT_TRUE(Put(transaction, prg_ + "New\\Deeper\\b.dll", "new library"));
  ASSERT_TRUE(Put(transaction, prg_ + "Kelm.exe", "newer program"));  // the same file twice
  ASSERT_TRUE(Put(transaction, prg_ + "Help\\a.hlp", "new help"));
  EXPECT_EQ(ReadFile(prg_ + "Kelm.exe"), "newer program");

  InstallTransaction::Unrestored unrestored;
  EXPECT_TRUE(transaction.RollBack(unrestored));
  EXPECT_EQ(Tree(), before);
}

TEST_F(InstallTransactionTest, FinishKeepsTheNewFilesAndRemovesTheKeptOnes) {
  InstallTransaction transaction;
  ASSERT_TRUE(Put(transaction, prg_ + "Kelm.exe", "new program"));
  ASSERT_TRUE(Put(transaction, prg_ + "Kelm.exe", "newer program"));
  ASSERT_TRUE(Put(transaction, prg_ + "New\\b.dll", "new library"));
  EXPECT_EQ(Leftovers().size(), 2u) << "both earlier contents of Kelm.exe are kept aside until the end";
  transaction.Finish();
  EXPECT_EQ(ReadFile(prg_ + "Kelm.exe"), "newer program");
  EXPECT_EQ(ReadFile(prg_ + "New\\b.dll"), "new library");
  EXPECT_EQ(ReadFile(prg_ + "Help\\a.hlp"), "old help");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(InstallTransactionTest, TargetThatCannotBeReplacedIsRefusedAndStays) {
  InstallTransaction transaction;
  ASSERT_TRUE(platform::SetFileAttributesAt(prg_ + "Kelm.exe", 0x01));
  EXPECT_FALSE(Put(transaction, prg_ + "Kelm.exe", "new program"));
  platform::SetFileAttributesAt(prg_ + "Kelm.exe", 0x20);
  EXPECT_EQ(ReadFile(prg_ + "Kelm.exe"), "old program");
  EXPECT_TRUE(platform::FileExists(temporary_)) << "the engine removes its temporary file itself";
  ASSERT_TRUE(platform::CreateFolder(prg_ + "Folder"));
  EXPECT_FALSE(Put(transaction, prg_ + "Folder", "not a folder"));
  platform::DeleteFileAt(temporary_);

  InstallTransaction::Unrestored unrestored;
  EXPECT_TRUE(transaction.RollBack(unrestored)) << "nothing was placed";
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(InstallTransactionTest, RollBackNamesWhatItCouldNotPutBack) {
  InstallTransaction transaction;
  ASSERT_TRUE(Put(transaction, prg_ + "Help\\a.hlp", "new help"));
  ASSERT_TRUE(Put(transaction, prg_ + "Kelm.exe", "new program"));
  const std::vector<std::string> kept = Leftovers();
  ASSERT_EQ(kept.size(), 2u);
  // The new Kelm.exe cannot be replaced: something made it read-only meanwhile.
  ASSERT_TRUE(platform::SetFileAttributesAt(prg_ + "Kelm.exe", 0x01));

  InstallTransaction::Unrestored unrestored;
  EXPECT_FALSE(transaction.RollBack(unrestored));
  platform::SetFileAttributesAt(prg_ + "Kelm.exe", 0x20);
  EXPECT_EQ(unrestored.target, prg_ + "Kelm.exe");
  ASSERT_EQ(unrestored.keptAs.rfind(prg_ + "~zk", 0), 0u) << unrestored.keptAs;
  EXPECT_EQ(ReadFile(unrestored.keptAs), "old program") << "the old content is not lost";
  EXPECT_EQ(ReadFile(prg_ + "Help\\a.hlp"), "old help") << "the rest is still put back";
}

// A journal that the recovery refuses to follow has undone nothing, which is never said to be an undo.
TEST_F(InstallTransactionTest, RollBackOverAJournalThatIsNotFollowedSaysSo) {
  // A root that is not beside the journal's folder: the recovery refuses such a journal.
  ASSERT_TRUE(platform::ForceFolders(Root() + "Other\\Upgrade\\"));
  InstallTransaction transaction;
  ASSERT_TRUE(transaction.Begin(Root() + "Other\\Upgrade\\", prg_));
  ASSERT_TRUE(Put(transaction, prg_ + "Help\\a.hlp", "new help"));
  ASSERT_TRUE(Put(transaction, prg_ + "Kelm.exe", "new program"));

  InstallTransaction::Unrestored unrestored;
  EXPECT_FALSE(transaction.RollBack(unrestored));
  EXPECT_EQ(unrestored.target, prg_ + "Kelm.exe");
  EXPECT_EQ(ReadFile(unrestored.keptAs), "old program");
}

}  // namespace
}  // namespace installer_test
