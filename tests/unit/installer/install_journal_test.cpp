// The install's journal, proved by cutting: a real unattended install is stopped at every change it makes
// (the change refused, or the process killed just before it), then the next start recovers; the program
// folder is then byte for byte, with times and attributes, the one before the install (or, cut after
// the commit, the one after it). And journals that must not be followed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "installer/silent_install.h"
#include "installer_fixture.h"
#include "platform/files.h"
#include "platform/headless.h"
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
  installer::SilentExit InstallSilently(const std::string& target = std::string()) {
    return installer::RunSilentInstall(
        program_, installer::ParseInstallerCommandLine({"/SILENT", "/DIR=" + (target.empty() ? prg_ : target)}));
  }
  std::string JournalFolder() const { return suite_ + "Upgrade\\"; }
  std::string JournalPath() const { return JournalFolder() + pkgstatus::kInstallJournalName; }
  // The unattended run's report, wherever it could be written; the one read is removed.
  std::string TakeReport() {
    std::string bytes;
    for (const std::string& folder : {JournalFolder(), suite_ + "Upgrade\\UpgKelmUpdt2201\\"}) {
      const std::string report = folder + "UpgKelmUpdt2201Report.txt";
      if (!platform::ReadWholeFile(report, bytes)) continue;
      platform::DeleteFileAt(report);
      return platform::AnsiToUtf8(bytes);
    }
    return "<missing>";
  }
  // A folder's files and folders with their content; empty when the folder is not there.
  std::map<std::string, std::string> Contents(const std::string& folder) const {
    return fs::exists(Native(folder)) ? test::FolderTree(Native(folder)) : std::map<std::string, std::string>{};
  }

  std::string prg_;
};

// Counts the changes; the one numbered refuseAt fails (0: none).
int refused = 0, refuseAt = 0;
bool RefusingHook() { return ++refused != refuseAt; }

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

// Refused rather than killed: the unattended run reports the folder it leaves. Installed (also when only
// the log could not be written after it) means the new folder, any other outcome the old one; the commit
// record that cannot be written is one of these changes.
TEST_F(InstallCutTest, RefusedChangeReportsTheFolderItLeaves) {
  // Times aside: one that cannot be set is no failure of the install.
  ASSERT_EQ(InstallSilently(), installer::SilentExit::Installed);
  const auto installed = Contents(prg_);
  const std::string commitFailed = "Do záznamu instalace \"" + JournalPath() + "\" nelze zapisovat  !\r\n";
  int commitsRefused = 0;
  for (int n = 1; n <= total_; ++n) {
    SCOPED_TRACE("change " + std::to_string(n) + " of " + std::to_string(total_) + " refused");
    RestoreDrive();
    refused = 0;
    refuseAt = n;
    platform::SetFileChangeHook(RefusingHook);
    const installer::SilentExit exit = InstallSilently();
    platform::SetFileChangeHook(nullptr);
    const std::string report = TakeReport();
    if (report.find(commitFailed) != std::string::npos) {
      ++commitsRefused;
      EXPECT_EQ(exit, installer::SilentExit::ExtractionFailed);
      EXPECT_NE(report.find(commitFailed + "Permission denied\r\nInstalace nebyla dokončena !\r\n"
                                          "Složka programu byla vrácena do původního stavu.\r\n"),
                std::string::npos)
          << report;
    }
    // The next start has nothing to undo; a kept file whose removal was refused goes then.
    EXPECT_EQ(pkgstatus::RecoverInstall(JournalFolder()).result, RecoveryResult::NothingToDo);
    EXPECT_FALSE(platform::FileExists(JournalPath()));
    if (exit == installer::SilentExit::Installed || exit == installer::SilentExit::LogNotWritten)
      EXPECT_EQ(Contents(prg_), installed);
    else
      EXPECT_EQ(Snapshot(), before_) << "exit " << static_cast<int>(exit);
  }
  EXPECT_EQ(commitsRefused, 1);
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

// Where the journal cannot be made though the folder takes files, nothing is installed unjournalled: the
// install is refused as for a folder without rights.
TEST_F(InstallJournalTest, JournalThatCannotBeBegunStopsTheInstall) {
  ASSERT_TRUE(platform::ForceFolders(JournalPath() + ".tmp\\"));  // in the way of the journal's first name
  const auto before = Snapshot();
  EXPECT_EQ(InstallSilently(), installer::SilentExit::TargetRefused);
  const std::string report = TakeReport();
  EXPECT_NE(report.find("Návratový kód: 1\r\nDo adresáře \"" + JournalFolder() + "\" nelze zapisovat  !\r\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(platform::FileExists(JournalPath()));
  EXPECT_FALSE(platform::FileExists(packageFolder_ + "ZorvoKelmSetup.dat"));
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

// A program folder that the install makes itself: its journal names the folder as the root and as a
// folder made, which recovery follows like any other.
class NewFolderTest : public InstallJournalTest {
 protected:
  void SetUp() override {
    InstallJournalTest::SetUp();
    fresh_ = suite_ + "Prg2\\";
    total_ = CountedInstall();
    installed_ = Contents(fresh_);
    ASSERT_FALSE(installed_.empty());
    EXPECT_FALSE(platform::FileExists(JournalPath()));
    EXPECT_EQ(pkgstatus::RecoverInstall(JournalFolder()).result, RecoveryResult::NothingToDo);
    // Installed again over what is there now.
    EXPECT_EQ(InstallSilently(fresh_), installer::SilentExit::Installed);
    EXPECT_FALSE(platform::FileExists(JournalPath()));
    Remove();
  }
  // Installs into the new folder; the number of changes it made.
  int CountedInstall() {
    refused = 0;
    refuseAt = 0;
    platform::SetFileChangeHook(RefusingHook);
    EXPECT_EQ(InstallSilently(fresh_), installer::SilentExit::Installed);
    platform::SetFileChangeHook(nullptr);
    return refused;
  }
  // Back to the suite without the new folder (and without a journal, which the test has then reported).
  void Remove() {
    fs::remove_all(Native(fresh_));
    if (platform::FileExists(JournalPath())) ADD_FAILURE() << "a journal was left behind";
    platform::DeleteFileAt(JournalPath());
    TakeReport();
  }

  std::string fresh_;
  int total_ = 0;
  std::map<std::string, std::string> installed_;
};

TEST_F(NewFolderTest, RefusedChangeLeavesTheNewFolderWholeOrGone) {
  const std::map<std::string, std::string> none;
  for (int n = 1; n <= total_; ++n) {
    SCOPED_TRACE("change " + std::to_string(n) + " of " + std::to_string(total_) + " refused");
    refused = 0;
    refuseAt = n;
    platform::SetFileChangeHook(RefusingHook);
    const installer::SilentExit exit = InstallSilently(fresh_);
    platform::SetFileChangeHook(nullptr);
    const std::string report = TakeReport();
    if (exit == installer::SilentExit::Installed || exit == installer::SilentExit::LogNotWritten) {
      EXPECT_EQ(Contents(fresh_), installed_);
    } else {
      EXPECT_EQ(Contents(fresh_), none) << "exit " << static_cast<int>(exit);
      if (exit == installer::SilentExit::ExtractionFailed) {
        EXPECT_NE(report.find("\r\nSložka programu byla vrácena do původního stavu.\r\n"), std::string::npos) << report;
      }
    }
    EXPECT_EQ(pkgstatus::RecoverInstall(JournalFolder()).result, RecoveryResult::NothingToDo);
    Remove();
  }
}

TEST_F(NewFolderTest, WindowSaysWhatItLeaves) {
  const std::map<std::string, std::string> none;
  for (int n = 1; n <= total_; ++n) {
    SCOPED_TRACE("change " + std::to_string(n) + " refused");
    platform::headless::Reset();
    refused = 0;
    refuseAt = n;
    platform::SetFileChangeHook(RefusingHook);
    auto form = Install(fresh_, "UpgradeSetup.exe /DIR=" + fresh_);
    platform::SetFileChangeHook(nullptr);
    const std::vector<std::string> dialogs = DialogTexts();
    ASSERT_FALSE(dialogs.empty());
    // Installed, also when only the installation log could not be written after it.
    if (dialogs.back() == "message|Informace|Instalace byla ukončena." ||
        dialogs.back().rfind("message|Chyba|Unable to write to ", 0) == 0) {
      EXPECT_EQ(Contents(fresh_), installed_);
    } else {
      EXPECT_EQ(Contents(fresh_), none) << dialogs.back();
      if (dialogs.back().rfind("message|Upozornění|Instalace nebyla dokončena !", 0) == 0) {
        EXPECT_EQ(dialogs.back().substr(dialogs.back().find("\rSložka")), "\rSložka programu byla vrácena do původního stavu.");
      }
    }
    Remove();
  }
}

// Windows compares names without case, and so does the journal's reader (natively the folder itself is
// then another one, which the recovery does not find).
TEST_F(NewFolderTest, MadeProgramFolderIsNamedInAnyCase) {
  std::string upper = fresh_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(platform::ForceFolders(fresh_));
  MakeFile(JournalPath(), pkgstatus::JournalText(fresh_, {{pkgstatus::JournalStep::FolderMade, upper, ""}}));
  EXPECT_EQ(pkgstatus::RecoverInstall(JournalFolder()).result, RecoveryResult::RolledBack);
  EXPECT_FALSE(platform::FileExists(JournalPath()));
#ifdef _WIN32
  EXPECT_FALSE(platform::DirectoryExists(fresh_));
#endif
}

#ifndef _WIN32
TEST_F(NewFolderTest, CutAtEveryChangeIsRecoveredAtTheNextStart) {
  const std::map<std::string, std::string> none;
  int rolledBack = 0;
  for (int n = 1; n <= total_; ++n) {
    SCOPED_TRACE("process killed at change " + std::to_string(n));
    RunCutAt(n, [&] { InstallSilently(fresh_); });
    const pkgstatus::Recovery recovery = pkgstatus::RecoverInstall(JournalFolder());
    EXPECT_NE(recovery.result, RecoveryResult::Refused);
    EXPECT_NE(recovery.result, RecoveryResult::Incomplete) << recovery.unrestored;
    const auto now = Contents(fresh_);
    if (now != installed_) {
      EXPECT_EQ(now, none);
    }
    if (recovery.result == RecoveryResult::RolledBack) ++rolledBack;
    Remove();
  }
  EXPECT_GT(rolledBack, total_ / 2);
}

// A whole drive as the program folder: the journal's root is the drive's root, also its Upgrade folder's.
TEST_F(NewFolderTest, DriveRootAsTheProgramFolder) {
  MapExtraDrive('D');
  EXPECT_EQ(InstallSilently("D:\\"), installer::SilentExit::Installed);
  EXPECT_FALSE(platform::FileExists("D:\\Upgrade\\ZorvoInstall.jnl"));
  EXPECT_EQ(InstallSilently("D:\\"), installer::SilentExit::Installed);
  EXPECT_EQ(ReadFile("D:\\Help\\Twice\\Kelm.exe"), "new program");
  EXPECT_FALSE(platform::FileExists("D:\\Upgrade\\ZorvoInstall.jnl"));
  // Killed halfway through an install into a new folder there, and recovered.
  fresh_ = "D:\\Prg\\";
  const int total = CountedInstall();
  fs::remove_all(Folder().Path() / "D" / "Prg");
  EXPECT_FALSE(RunCutAt(total / 2, [&] { InstallSilently(fresh_); }));
  EXPECT_TRUE(platform::DirectoryExists(fresh_));
  EXPECT_EQ(pkgstatus::RecoverInstall("D:\\Upgrade\\").result, RecoveryResult::RolledBack);
  EXPECT_FALSE(platform::DirectoryExists(fresh_));
  EXPECT_FALSE(platform::FileExists("D:\\Upgrade\\ZorvoInstall.jnl"));
}
#endif

}  // namespace
}  // namespace installer_test
