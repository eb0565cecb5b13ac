// The install's journal, proved by cutting: a real unattended install is stopped at every change it makes
// (the change refused, or the process killed just before it), then the next start recovers; the program
// folder is then byte for byte, with times and attributes, the one before the install (or, cut after
// the commit, the one after it). And journals that must not be followed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "installer/silent_install.h"
#include "installer_fixture.h"
#include "platform/files.h"
#include "platform/text.h"
#include "upgrade_layout/install_journal.h"
#include "upgrade_layout/install_recovery.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace installer_test {
namespace {

namespace fs = std::filesystem;
using pkgstatus::RecoveryResult;

class InstallJournalTest : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    prg_ = suite_ + "Prg\\";
    MakeFile(prg_ + "Kelm.exe", "old program");
    MakeFile(prg_ + "Help\\a.hlp", "old help");
    MakeFile(prg_ + "Keep.txt", "untouched");
    platform::SetFileAttributesAt(prg_ + "Keep.txt", 0x01);
    // Old files with times of their own, which a restored file must carry again.
    for (const char* name : {"Kelm.exe", "Help\\a.hlp"})
      fs::last_write_time(Native(prg_ + name), fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    ConfigurePackage(program_.file,
                     {FileEntry("Kelm.exe", "new program"), FileEntry("New/Deeper/b.dll", "new library"),
                      FileEntry("a.hlp", std::string(70000, 'h')), FileEntry("Fresh.exe", "fresh", false)},
                     "*.exe=;*.dll=;a.hlp=Help;Kelm.exe=Help/Twice");
  }
  void TearDown() override {
    platform::SetFileChangeHook(nullptr);
    SuiteTest::TearDown();
  }
  // The program folder's path as the standard library takes it: under Windows the path itself, natively
  // the drive map's folder.
  fs::path Native(const std::string& path) const {
#ifdef _WIN32
    return fs::u8path(path);
#else
    std::string rest = path.substr(3);
    for (char& c : rest)
      if (c == '\\') c = '/';
    return Folder().Path() / "c" / rest;
#endif
  }
  // The program folder: every name with its content (or "<folder>"), last-write time and permissions.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> snapshot;
    const fs::path root = Native(prg_);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      const auto status = item.symlink_status();
      // Content by its hash, so that a difference prints short.
      std::string value =
          fs::is_directory(status) ? "<folder>" : std::to_string(std::hash<std::string>()(test::ReadFileBytes(item.path())));
      value += "|" + std::to_string(static_cast<int>(status.permissions()));
      if (!fs::is_directory(status))
        value += "|" + std::to_string(fs::last_write_time(item.path()).time_since_epoch().count());
      snapshot[fs::relative(item.path(), root).string()] = value;
    }
    return snapshot;
  }
  installer::SilentExit InstallSilently() {
    return installer::RunSilentInstall(program_, installer::ParseInstallerCommandLine({"/SILENT", "/DIR=" + prg_}));
  }
  std::string JournalFolder() const { return suite_ + "Upgrade\\"; }

  std::string prg_;
};

#ifndef _WIN32
// Counts the changes; the one numbered cutAt ends the process.
int changes = 0, cutAt = 0;
bool CountingHook() {
  if (++changes == cutAt) _exit(3);
  return true;
}

// Runs work in a child process that ends just before its change number cutAt (0: never); true when the
// work ran to its end.
bool RunCutAt(int cutAtChange, const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    changes = 0;
    cutAt = cutAtChange;
    platform::SetFileChangeHook(CountingHook);
    work();
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class InstallCutTest : public InstallJournalTest {
 protected:
  void SetUp() override {
    InstallJournalTest::SetUp();
    before_ = Snapshot();
    // A copy that keeps times and attributes, put back before every cut.
    drive_ = (Folder().Path() / "c").string();
    saved_ = (Folder().Path() / "saved").string();
    ASSERT_EQ(std::system(("cp -a '" + drive_ + "' '" + saved_ + "'").c_str()), 0);
    // The whole install, counted; then the folder as before it.
    changes = 0;
    cutAt = 0;
    platform::SetFileChangeHook(CountingHook);
    ASSERT_EQ(InstallSilently(), installer::SilentExit::Installed);
    platform::SetFileChangeHook(nullptr);
    total_ = changes;
    after_ = Snapshot();
    ASSERT_NE(after_, before_);
    EXPECT_FALSE(platform::FileExists(JournalFolder() + pkgstatus::kInstallJournalName));
    RestoreDrive();
    ASSERT_EQ(Snapshot(), before_);
  }
  void RestoreDrive() {
    ASSERT_EQ(std::system(("rm -rf '" + drive_ + "' && cp -a '" + saved_ + "' '" + drive_ + "'").c_str()), 0);
  }

  std::map<std::string, std::string> before_, after_;
  std::string drive_, saved_;
  int total_ = 0;
};

TEST_F(InstallCutTest, CutAtEveryChangeIsRecoveredToTheFolderBeforeOrAfter) {
  int rolledBack = 0, completed = 0;
  for (int n = 1; n <= total_; ++n) {
    SCOPED_TRACE("process killed at change " + std::to_string(n));
    RestoreDrive();
    RunCutAt(n, [&] { InstallSilently(); });
    // The next start; then a second one, which must find nothing left to do.
    const pkgstatus::Recovery recovery = pkgstatus::RecoverInstall(JournalFolder());
    ASSERT_NE(recovery.result, RecoveryResult::Refused);
    ASSERT_NE(recovery.result, RecoveryResult::Incomplete) << recovery.unrestored;
    EXPECT_EQ(pkgstatus::RecoverInstall(JournalFolder()).result, RecoveryResult::NothingToDo);
    EXPECT_FALSE(platform::FileExists(JournalFolder() + pkgstatus::kInstallJournalName));
    const auto now = Snapshot();
    if (now == before_) {
      ++rolledBack;
    } else {
      EXPECT_EQ(now, after_);
      ++completed;
    }
  }
  // Most cuts fall before the commit; the last few after it.
  EXPECT_GT(rolledBack, total_ / 2);
  EXPECT_GT(completed, 0);
}

TEST_F(InstallCutTest, RecoveryCutShortIsFinishedByTheNextStart) {
  // An install killed halfway through, with files replaced and folders made.
  ASSERT_GT(total_, 10);
  EXPECT_FALSE(RunCutAt(total_ / 2, [&] { InstallSilently(); }));
  ASSERT_NE(Snapshot(), before_);
  // Each recovery killed one change further, until one runs to its end.
  for (int n = 1; !RunCutAt(n, [&] { pkgstatus::RecoverInstall(JournalFolder()); }); ++n) ASSERT_LT(n, 1000);
  EXPECT_EQ(pkgstatus::RecoverInstall(JournalFolder()).result, RecoveryResult::NothingToDo);
  EXPECT_EQ(Snapshot(), before_);
}
#endif

bool firstChangeSeen = false;

// The write check is the install's first change: a folder that refuses it is named in Czech before a
// journal, a temporary archive or anything else exists, and the probe itself leaves nothing behind.
TEST_F(InstallJournalTest, UnwritableFolderIsRefusedBeforeTheJournalExists) {
  // The suite but the report, which the test reads on its own.
  std::string report;
  auto withoutReport = [&] {
    auto tree = Tree();
    for (auto item = tree.begin(); item != tree.end();) {
      if (item->first.find("Report.txt") == std::string::npos) {
        ++item;
        continue;
      }
      report = platform::AnsiToUtf8(item->second);
      item = tree.erase(item);
    }
    return tree;
  };
  const auto before = withoutReport();
  firstChangeSeen = false;
  platform::SetFileChangeHook([] { return std::exchange(firstChangeSeen, true); });
  EXPECT_EQ(InstallSilently(), installer::SilentExit::TargetRefused);
  platform::SetFileChangeHook(nullptr);
  EXPECT_EQ(withoutReport(), before);
  EXPECT_NE(report.find("Návratový kód: 1\r\nDo adresáře \"" + prg_ + "\" nelze zapisovat  !"), std::string::npos) << report;

  // The probe is gone once closed, and with the process that made it (natively: one that dies holding it).
  platform::SystemError error;
  EXPECT_TRUE(platform::CanWriteInFolder(prg_, &error)) << error.text;
#ifndef _WIN32
  EXPECT_TRUE(RunCutAt(0, [&] {
    platform::File probe;
    if (!probe.Open(prg_ + "~zwPROBE.tmp", platform::File::Mode::CreateVanishing)) _exit(1);
  }));
#endif
  EXPECT_EQ(withoutReport(), before);
}

TEST_F(InstallJournalTest, JournalsThatMustNotBeFollowedAreReportedAndLeftAlone) {
  const std::string journal = JournalFolder() + pkgstatus::kInstallJournalName;
  using pkgstatus::JournalStep;
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"a file outside the root", pkgstatus::JournalText(prg_, {{JournalStep::NewFile, suite_ + "Set\\Kelm.dat", ""}})},
      {"a step out with ..", pkgstatus::JournalText(prg_, {{JournalStep::NewFile, prg_ + "..\\Set\\Kelm.dat", ""}})},
      {"a root elsewhere", pkgstatus::JournalText(Root() + "Other\\Prg\\", {{JournalStep::NewFile, Root() + "Other\\Prg\\a", ""}})},
      {"a kept file of another name", pkgstatus::JournalText(prg_, {{JournalStep::KeptAside, prg_ + "Kelm.exe", prg_ + "Keep.txt"}})},
      {"a stream", pkgstatus::JournalText(prg_, {{JournalStep::NewFile, prg_ + "Kelm.exe:s", ""}})},
      {"damaged in the middle", [&] {
         std::string text = pkgstatus::JournalText(prg_, {{JournalStep::NewFile, prg_ + "Fresh.exe", ""},
                                                         {JournalStep::NewFile, prg_ + "Kelm.exe", ""}});
         text[text.find("Fresh")] = 'f';
         return text;
       }()},
      {"no header", "N\t" + prg_ + "Kelm.exe\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MakeFile(journal, c.bytes);
    const auto before = Tree();
    const pkgstatus::Recovery recovery = pkgstatus::RecoverInstall(JournalFolder());
    EXPECT_EQ(recovery.result, RecoveryResult::Refused);
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(pkgstatus::RecoveryMessage(recovery), "Záznam nedokončené instalace \"" + journal +
                                                        "\" je poškozený nebo míří mimo svou složku, proto nebyl použit."
                                                        "\rZkontrolujte složku programu a záznam smažte.");
    // An install into that folder does not start over it.
    EXPECT_EQ(InstallSilently(), installer::SilentExit::EarlierInstallNotUndone);
    EXPECT_EQ(ReadFile(prg_ + "Kelm.exe"), "old program");
  }
}

TEST_F(InstallJournalTest, TornTailIsLeftOutAndWhatWentBeforeIsUndone) {
  const std::string journal = JournalFolder() + pkgstatus::kInstallJournalName;
  MakeFile(prg_ + "Fresh.exe", "placed before the cut");
  std::string text = pkgstatus::JournalText(prg_, {{pkgstatus::JournalStep::NewFile, prg_ + "Fresh.exe", ""},
                                                   {pkgstatus::JournalStep::NewFile, prg_ + "Kelm.exe", ""}});
  text.resize(text.size() - 5);  // the last record torn: never flushed, so its change was never made
  text += std::string(512, '\0');
  MakeFile(journal, text);
  const pkgstatus::Recovery recovery = pkgstatus::RecoverInstall(JournalFolder());
  EXPECT_EQ(recovery.result, RecoveryResult::RolledBack);
  EXPECT_EQ(pkgstatus::RecoveryMessage(recovery),
            "Předchozí instalace do složky \"" + prg_ + "\" nebyla dokončena. Složka byla vrácena do stavu před ní.");
  EXPECT_FALSE(platform::FileExists(prg_ + "Fresh.exe"));
  EXPECT_EQ(ReadFile(prg_ + "Kelm.exe"), "old program");
  EXPECT_FALSE(platform::FileExists(journal));
}

TEST_F(InstallJournalTest, KeptFileThatCannotGoYetIsRemovedAtTheNextStart) {
  const std::string journal = JournalFolder() + pkgstatus::kInstallJournalName;
  // The kept copy of a program that still runs: its deletion is refused once.
  ASSERT_EQ(InstallSilently(), installer::SilentExit::Installed);
  const auto after = Snapshot();
  MakeFile(prg_ + "~zk0000TEST.tmp", "old program still running");
  MakeFile(journal, pkgstatus::JournalText(prg_, {{pkgstatus::JournalStep::Committed, "", ""},
                                                  {pkgstatus::JournalStep::Leftover, prg_ + "~zk0000TEST.tmp", ""}}));
  // A start while it still runs keeps it listed and says nothing; an install meanwhile carries it over.
  platform::SetFileChangeHook([] { return false; });
  EXPECT_EQ(pkgstatus::RecoveryMessage(pkgstatus::RecoverInstall(JournalFolder())), "");
  platform::SetFileChangeHook(nullptr);
  EXPECT_TRUE(platform::FileExists(prg_ + "~zk0000TEST.tmp"));
  ASSERT_EQ(InstallSilently(), installer::SilentExit::Installed);
  EXPECT_FALSE(platform::FileExists(prg_ + "~zk0000TEST.tmp"));
  EXPECT_FALSE(platform::FileExists(journal));
  EXPECT_EQ(Snapshot().size(), after.size());
}

}  // namespace
}  // namespace installer_test
