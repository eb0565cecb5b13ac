// BitBtnOKClick with real archives and real files: target checks, the archive from the resource or from
// parts, the payload list, failed entries, the final messages and the installation log.
#include <gtest/gtest.h>

#include <stdexcept>

#include "installer/split_join.h"
#include "installer_fixture.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace installer_test {
namespace {

class InstallFlowTest : public SuiteTest {
 protected:
  // Only "Zpět" usable, the busy state left, the window open.
  static void ExpectEndedEarly(installer::TForm1& form) {
    // Marks an early end: the window stays open and only the Esc button works. This differs from a
    // refused target in TargetChecks, where OK and the group box are enabled again.
    EXPECT_FALSE(form.Closed());
    EXPECT_FALSE(form.GroupBox1.Enabled());
    EXPECT_FALSE(form.BitBtnOK.Enabled());
    EXPECT_TRUE(form.BitBtnEsc.Enabled());
    EXPECT_FALSE(form.LabelProbihaZprac.Visible());
    EXPECT_EQ(platform::ui::ScreenCursor(), platform::ui::Cursor::Default);
  }

  // Reads the log entry from the INSTALACE section of the status ini in the suite's Upgrade
  // folder. The empty default means "" stands for no entry written.
  std::string Stamp(const std::string& key) {
    return platform::IniFile(suite_ + "Upgrade\\UpgKelmUpdtStatus.ini").ReadString("INSTALACE", key, "");
  }
};

TEST_F(InstallFlowTest, InstallsStampsAndCloses) {
  // The stale temp archive must be overwritten by this run and then removed like any temp archive.
  MakeFile(packageFolder_ + "ZorvoKelmSetup.dat", "stale");  // left by an earlier run
  auto form = Install(suite_ + "Prg\\");
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"message|Informace|Instalace byla ukončena."});
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(ReadFile(suite_ + "Prg\\ZorvoWebUpdate.exe"), kClientProgram);
  EXPECT_FALSE(platform::FileExists(packageFolder_ + "ZorvoKelmSetup.dat"));
  // "dd.mm.yyyy hh:nn" under the package name, in the Upgrade folder beside the target.
  const std::string stamp = Stamp("UpgKelmUpdt2201");
  // For the 16 characters of "dd.mm.yyyy hh:nn", the dots sit at indices 2 and 5 and the colon at
  // index 13.
  ASSERT_EQ(stamp.size(), 16u) << stamp;
  EXPECT_EQ(stamp[2], '.');
  EXPECT_EQ(stamp[5], '.');
  EXPECT_EQ(stamp[13], ':');
  EXPECT_EQ(platform::ui::ScreenCursor(), platform::ui::Cursor::Default);
}

TEST_F(InstallFlowTest, TargetChecks) {
  MakeFile(Root() + "Other\\Set_\\Kelm.dat");
  MakeFile(Root() + "Other\\Prg\\x");
  MakeFile(Root() + "Third\\Set\\Kelm.dat");
  MakeFile(Root() + "Third\\Prg\\x");
  MakeFile(Root() + "Data\\Upgrade\\PkgMover.exe");
  const struct {
    std::string target;
    std::string label;
    bool accepted;
  } cases[] = {
      {Root() + "Other\\Prg", "Kelm - ZorvoWebUpdate", true},          // Set_ counts, "\" is added
      {Root() + "Third\\Program\\", "Kelm - ZorvoWebUpdate", false},  // no "\PRG\" in the text
      {Root() + "Third\\Prg\\", "Kelm - ZorvoWebUpdate", true},
      {Root() + "Nowhere\\Prg\\", "Kelm - ZorvoWebUpdate", false},    // no Kelm.dat beside it
      {"  " + Root() + "Data\\Upgrade  ", "Kelm - ZorvoWebUpdate", true},
      {Root() + "New\\Folder", "Presence", true},
      {Root() + "New\\Folder", "presence", false},                    // the label must match exactly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + " / " + c.label);
    // Clears the dialog records between cases, so DialogTexts holds only the current case's
    // dialogs.
    platform::headless::Reset();
    program_.strings[installer::kProgramLabel] = c.label;
    auto form = Install(c.target);
    // Rebuilds the target as the form normalises it, trimmed and ending in a backslash, so that
    // both the file check and the error text can be compared.
    std::string target = platform::Trim(c.target);
    if (target.back() != '\\') target += '\\';
    if (c.accepted) {
      EXPECT_TRUE(form->Closed()) << ::testing::PrintToString(DialogTexts());
      EXPECT_TRUE(platform::FileExists(target + "ZorvoWebUpdate.exe"));
    } else {
      // The error shows the normalised target after two \r.
      EXPECT_EQ(DialogTexts(), std::vector<std::string>{"message|Chyba|Nesprávný údaj \"Umístění programu Kelm\" !\r\r" + target});
      EXPECT_FALSE(form->Closed());
      // A refused target leaves everything usable for another try, unlike ExpectEndedEarly.
      EXPECT_TRUE(form->BitBtnOK.Enabled());
      EXPECT_TRUE(form->GroupBox1.Enabled());
    }
  }
}

TEST_F(InstallFlowTest, DirSwitchAcceptsAnyFolderAlsoOneTypedLater) {
  // The typed folder differs from the /DIR value and has no Kelm.dat, yet it is accepted. So the
  // switch turns off the target check for whatever is in the box.
  auto form = Install(Root() + "Elsewhere\\", "UpgradeSetup.exe /DIR=" + Root() + "Given\\");
  EXPECT_TRUE(form->Closed());
  EXPECT_TRUE(platform::FileExists(Root() + "Elsewhere\\ZorvoWebUpdate.exe"));
}

TEST_F(InstallFlowTest, PayloadListPlacesEntriesInSubFolders) {
  ConfigurePackage(program_.file, {FileEntry("a.exe", "A"), FileEntry("b/c.dll", "C"), FileEntry("Help/x.hlp", "H")},
                   "a.exe=;b/c.dll=Sub/Dir;Help");
  Install(suite_ + "Prg\\");
  EXPECT_EQ(ReadFile(suite_ + "Prg\\a.exe"), "A");
  EXPECT_EQ(ReadFile(suite_ + "Prg\\Sub\\Dir\\b\\c.dll"), "C");
  // An entry without "=" has an empty mask: the whole archive into <target>Help\.
  EXPECT_EQ(ReadFile(suite_ + "Prg\\Help\\a.exe"), "A");
  EXPECT_EQ(ReadFile(suite_ + "Prg\\Help\\Help\\x.hlp"), "H");
}

TEST_F(InstallFlowTest, PayloadListLeavingTheTargetIsRefusedBeforeAnythingIsWritten) {
  ConfigurePackage(program_.file, {FileEntry("a.exe", "A"), FileEntry("Kelm.dat", "planted")},
                   "a.exe=;Kelm.dat=..\\Set");
  const auto before = Tree();
  auto form = Install(suite_ + "Prg\\");
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{
                               "message|Chyba|Balík je poškozen: podadresář \"..\\Set\" míří mimo umístění programu  !"});
  EXPECT_EQ(Tree(), before);
  EXPECT_FALSE(form->Closed());
}

TEST_F(InstallFlowTest, UpgradeFolderTakesEverythingAndGetsNoStamp) {
  MakeFile(Root() + "Data\\Upgrade\\PkgMover.exe");
  // With an Upgrade folder as target, the "Sub" subfolder is ignored and the entry lands directly
  // in the folder.
  ConfigurePackage(program_.file, {FileEntry("a.exe", "A")}, "a.exe=Sub");
  auto form = Install(Root() + "Data\\Upgrade\\");
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(ReadFile(Root() + "Data\\Upgrade\\a.exe"), "A");
  // For this target the log folder beside it resolves to the target itself, and no status ini
  // appears there.
  EXPECT_FALSE(platform::FileExists(Root() + "Data\\Upgrade\\..\\Upgrade\\UpgKelmUpdtStatus.ini"));
  EXPECT_FALSE(platform::DirectoryExists(Root() + "Data\\Upgrade\\Sub\\"));
}

TEST_F(InstallFlowTest, OnlyUpgKelmPackagesAreStamped) {
  // The package program is Setup.exe, so no status folder or ini is made under that name while the
  // install itself still succeeds.
  ConfigurePackage(packageFolder_ + "Setup.exe", {FileEntry("ZorvoWebUpdate.exe", kClientProgram)});
  auto form = Install(suite_ + "Prg\\");
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"message|Informace|Instalace byla ukončena."});
  EXPECT_FALSE(platform::DirectoryExists(suite_ + "Upgrade\\Setup\\"));
  EXPECT_FALSE(platform::FileExists(suite_ + "Upgrade\\SetupStatus.ini"));
}

TEST_F(InstallFlowTest, DecliningAfterAFailedEntryStopsAndCountsIt) {
  std::string archive = DamageFirstEntry(
      zipwriter::BuildZip({FileEntry("bad.exe", "damaged", false), FileEntry("good.exe", "G", false)}));
  program_.archive = archive;
  program_.strings[installer::kPayloadListText] = "*.exe=;good.exe=Second";
  std::vector<std::string> busyDuringQuestion;
  // Non-question dialogs are answered OK. The question records the cursor shape and returns its
  // default button, as pressing Enter would.
  platform::headless::SetDialogResponder([&](const platform::headless::DialogRecord& d) -> uint16_t {
    if (d.kind != "question") return platform::mrOk;
    busyDuringQuestion.push_back(platform::ui::ScreenCursor() == platform::ui::Cursor::Default ? "arrow" : "other");
    return d.defaultButton;  // Enter answers the default button: no
  });
  auto form = Install(suite_ + "Prg\\");
  // Exactly two dialogs: the question and the final warning.
  ASSERT_EQ(platform::headless::Dialogs().size(), 2u);
  const auto& question = platform::headless::Dialogs()[0];
  EXPECT_EQ(question.kind, "question");
  EXPECT_EQ(question.title, "Confirm");
  EXPECT_EQ(question.buttons, platform::ButtonBit(platform::mrYes) | platform::ButtonBit(platform::mrNo));
  EXPECT_EQ(question.defaultButton, platform::mrNo);
  // The busy cursor is lifted while the question is open, so the user sees the arrow.
  EXPECT_EQ(busyDuringQuestion, std::vector<std::string>{"arrow"});
  EXPECT_EQ(DialogTexts()[1],
            "message|Upozornění|Instalace nebyla dokončena !\r(počet chyb = 1)\rSložka programu byla vrácena do původního stavu.");
  EXPECT_FALSE(platform::FileExists(suite_ + "Prg\\Second\\good.exe")) << "the second entry is not extracted";
  EXPECT_FALSE(platform::FileExists(packageFolder_ + "ZorvoKelmSetup.dat"));
  EXPECT_TRUE(form->Closed());
  // The status log is written only after an install with no failed entry.
  EXPECT_EQ(Stamp("UpgKelmUpdt2201"), "") << "no stamp after a failed install";
}

// A message handler that throws while the engine pumps: what cannot go on fails the install as a
// damaged archive would, and the folder is put back.
TEST_F(InstallFlowTest, HandlerThrowingDuringExtractionFailsTheInstallAndPutsTheFolderBack) {
  MakeFile(suite_ + "Prg\\one.exe", "old one");
  program_.archive = zipwriter::BuildZip({FileEntry("one.exe", "new one"), FileEntry("two.exe", "new two")});
  // An empty payload list extracts the whole archive into the target.
  program_.strings[installer::kPayloadListText] = "";
  const auto before = Tree();
  // The pump of the busy state is the first; the engine's begin with the second.
  platform::headless::PostActionAtPump(3, [] { throw std::runtime_error("handler failed"); });
  auto form = Install(suite_ + "Prg\\");
  EXPECT_EQ(DialogTexts(), (std::vector<std::string>{
                               "message|Chyba|Chyba \"rozzipování\" souboru \"" + packageFolder_ +
                                   "ZorvoKelmSetup.dat\" !\rhandler failed",
                               "message|Upozornění|Instalace nebyla dokončena !\rSložka programu byla vrácena do původního "
                               "stavu."}));
  EXPECT_TRUE(form->Closed());
  // one.exe is back to "old one" and nothing new remains.
  EXPECT_EQ(Tree(), before);
}

TEST_F(InstallFlowTest, GoingOnAfterAFailedEntryStillWarns) {
  program_.archive =
      DamageFirstEntry(zipwriter::BuildZip({FileEntry("bad.exe", "damaged", false), FileEntry("good.exe", "G")}));
  program_.strings[installer::kPayloadListText] = "";
  platform::headless::SetDialogResponder([](const platform::headless::DialogRecord& d) -> uint16_t {
    // Answering Yes goes on past the damaged entry: good.exe is still extracted and the warning
    // has no restore sentence.
    return d.kind == "question" ? platform::mrYes : platform::mrOk;
  });
  Install(suite_ + "Prg\\");
  EXPECT_EQ(ReadFile(suite_ + "Prg\\good.exe"), "G");
  EXPECT_EQ(DialogTexts().back(), "message|Upozornění|Instalace nebyla dokončena !\r(počet chyb = 1)");
}

// A program folder with old files and a package whose third entry is damaged; the question after it is
// answered as given.
class TransactionFlowTest : public InstallFlowTest {
 protected:
  // The archive holds one.exe, Sub\two.dll, a damaged three.exe and four.exe. Old one, three and
  // four exist first, so restoring is observable.
  void SetUp() override {
    InstallFlowTest::SetUp();
    MakeFile(suite_ + "Prg\\one.exe", "old one");
    MakeFile(suite_ + "Prg\\three.exe", "old three");
    MakeFile(suite_ + "Prg\\four.exe", "old four");
    program_.archive = ArchiveWithDamagedThirdEntry("new four");
    program_.strings[installer::kPayloadListText] = "";
  }
  void InstallAnswering(uint16_t answer) {
    platform::headless::SetDialogResponder([answer](const platform::headless::DialogRecord& d) -> uint16_t {
      return d.kind == "question" ? answer : uint16_t{platform::mrOk};
    });
    Install(suite_ + "Prg\\");
  }
  bool AnythingLeftAside() const {
    for (const auto& [name, content] : Tree())
      if (name.find("~z") != std::string::npos) return true;
    return false;
  }
};

TEST_F(TransactionFlowTest, AnsweredNoLeavesTheProgramFolderAsItWas) {
  const auto before = Tree();
  InstallAnswering(platform::mrNo);
  EXPECT_EQ(DialogTexts().back(), "message|Upozornění|Instalace nebyla dokončena !\r(počet chyb = 1)"
                                  "\rSložka programu byla vrácena do původního stavu.");
  // After No, every replaced file is back and no added or set-aside file remains.
  EXPECT_EQ(Tree(), before);
}

TEST_F(TransactionFlowTest, AnsweredYesKeepsTheGoodEntries) {
  InstallAnswering(platform::mrYes);
  EXPECT_EQ(DialogTexts().back(), "message|Upozornění|Instalace nebyla dokončena !\r(počet chyb = 1)");
  EXPECT_EQ(ReadFile(suite_ + "Prg\\one.exe"), "new one");
  EXPECT_EQ(ReadFile(suite_ + "Prg\\Sub\\two.dll"), "new two");
  // three.exe failed, so its old content stays while the other entries are replaced. No set-aside
  // copy outlives the install.
  EXPECT_EQ(ReadFile(suite_ + "Prg\\three.exe"), "old three");
  EXPECT_EQ(ReadFile(suite_ + "Prg\\four.exe"), "new four");
  EXPECT_FALSE(AnythingLeftAside());
  EXPECT_EQ(Stamp("UpgKelmUpdt2201"), "") << "the log is written for a faultless install only, as before";
}

TEST_F(TransactionFlowTest, UndoThatCannotPutAFileBackSaysWhereItIs) {
  // Once the question for three.exe is open the system refuses every change: four.exe cannot return.
  program_.strings[installer::kPayloadListText] = "four.exe=;three.exe=";
  auto form = CreateForm();
  form->Show();
  form->ComboBoxUmisteni.SetText(suite_ + "Prg\\");
  platform::headless::SetDialogResponder([](const platform::headless::DialogRecord& d) -> uint16_t {
    if (d.kind != "question") return platform::mrOk;
    // The hook is set only inside the question, so every write before it succeeds and only the
    // undo is refused.
    platform::SetFileChangeHook([] { return false; });
    return platform::mrNo;
  });
  EXPECT_TRUE(platform::headless::Press(form->BitBtnOK));
  // The hook is cleared so that later file work in the test and fixture is not refused.
  platform::SetFileChangeHook(nullptr);
  const std::string warning = DialogTexts().back();
  const std::string begin = "message|Upozornění|Instalace nebyla dokončena !\r(počet chyb = 1)"
                            "\rSložku programu se nepodařilo vrátit do původního stavu: " + suite_ + "Prg\\four.exe"
                            " (původní soubor je uložen jako " + suite_ + "Prg\\~zk";
  // rfind with start 0 is a prefix test. Only the beginning of the set-aside name is fixed.
  EXPECT_EQ(warning.rfind(begin, 0), 0u) << warning;
  EXPECT_EQ(ReadFile(suite_ + "Prg\\four.exe"), "new four");
  // one.exe is outside this payload list, so it is never touched.
  EXPECT_EQ(ReadFile(suite_ + "Prg\\one.exe"), "old one");
}

TEST_F(InstallFlowTest, UnreadableArchiveIsReportedAndCleanedUp) {
  program_.archive = "this is no zip archive at all";
  auto form = Install(suite_ + "Prg\\");
  ASSERT_EQ(platform::headless::Dialogs().size(), 2u) << ::testing::PrintToString(DialogTexts());
  const std::string first = DialogTexts()[0];
  EXPECT_EQ(first, "message|Chyba|Chyba \"rozzipování\" souboru \"" + packageFolder_ +
                       "ZorvoKelmSetup.dat\" !\rChyba číslo -1 v \"ZIP\" souboru !");
  EXPECT_EQ(DialogTexts()[1], "message|Upozornění|Instalace nebyla dokončena !\rSložka programu byla vrácena do původního stavu.");
  EXPECT_FALSE(platform::FileExists(packageFolder_ + "ZorvoKelmSetup.dat"));
  EXPECT_TRUE(form->Closed());
}

TEST_F(InstallFlowTest, MissingResourceEndsEarly) {
  program_.hasArchive = false;
  auto form = Install(suite_ + "Prg\\");
  // No resource and no part count leaves nothing to extract, so the run ends before anything is
  // written.
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"message|Chyba|Nelze otevřít resources \"ZIP\" !"});
  ExpectEndedEarly(*form);
}

TEST_F(InstallFlowTest, TempArchiveThatCannotBeCreatedIsAFailedWrite) {
  auto form = CreateForm();
  // Selects a temp folder that does not exist, so creating the temp archive fails.
  form->ComboBoxTmp.AddItem(Root() + "NoSuchFolder");
  form->ComboBoxTmp.SetItemIndex(form->ComboBoxTmp.Count() - 1);
  form->ComboBoxUmisteni.SetText(suite_ + "Prg\\");
  form->Show();
  EXPECT_TRUE(platform::headless::Press(form->BitBtnOK));
  ASSERT_EQ(platform::headless::Dialogs().size(), 2u);
  // Only a prefix is compared, because the text after \r is not fixed by this test.
  EXPECT_EQ(DialogTexts()[0].rfind("message|Chyba|Chyba při vytváření souboru \"" + Root() + "NoSuchFolder\\ZorvoKelmSetup.dat\" !\r", 0), 0u)
      << DialogTexts()[0];
  EXPECT_EQ(DialogTexts()[1], "message|Upozornění|Instalace nebyla dokončena !\rSložka programu byla vrácena do původního stavu.");
  EXPECT_TRUE(form->Closed());
}

TEST_F(InstallFlowTest, MissingPartEndsEarlyNamingTheFirstAndLast) {
  // Three parts are expected while .002 is absent.
  program_.strings[installer::kPartCountText] = "3";
  const std::string base = packageFolder_ + "UpgKelmUpdt2201";
  MakeFile(base + ".001", "a");
  MakeFile(base + ".003", "c");
  auto form = Install(suite_ + "Prg\\");
  // The message names the whole range, .001 to 003, rather than the missing part.
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"message|Chyba|Chybí soubory  " + base + ".001  až  003  !"});
  ExpectEndedEarly(*form);
  EXPECT_FALSE(platform::FileExists(suite_ + "Prg\\ZorvoWebUpdate.exe"));
}

TEST_F(InstallFlowTest, InstallsFromPartsBesideTheProgram) {
  const std::string zip = zipwriter::BuildZip({FileEntry("ZorvoWebUpdate.exe", kClientProgram + kClientProgram + kClientProgram)});
  const std::string base = packageFolder_ + "UpgKelmUpdt2201";
  // Part 1 under <base>.zip, part 2 under its name with ".zip".
  MakeFile(base + ".zip", zip.substr(0, 40));
  MakeFile(base + ".002.zip", zip.substr(40));
  program_.hasArchive = false;
  program_.strings[installer::kPartCountText] = "2";
  auto form = Install(suite_ + "Prg\\");
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"message|Informace|Instalace byla ukončena."});
  EXPECT_EQ(ReadFile(suite_ + "Prg\\ZorvoWebUpdate.exe"), kClientProgram + kClientProgram + kClientProgram);
  EXPECT_FALSE(platform::FileExists(packageFolder_ + "ZorvoKelmSetup.dat"));
}

TEST_F(InstallFlowTest, PartReplacedAfterTheDownloadIsRefused) {
  const std::string zip = zipwriter::BuildZip({FileEntry("ZorvoWebUpdate.exe", kClientProgram)});
  const std::string base = packageFolder_ + "UpgKelmUpdt2201";
  MakeFile(base + ".001", zip.substr(0, 40));
  MakeFile(base + ".002", zipwriter::BuildZip({FileEntry("ZorvoWebUpdate.exe", "planted program")}).substr(40));
  program_.hasArchive = false;
  program_.strings[installer::kPartCountText] = "2";
  // The expected hash is the lowercase hex SHA-256 of the published archive. A .002 cut from
  // another archive changes the join, and it is refused before extraction.
  program_.strings[installer::kPartsHashText] = platform::crypto::HexLower(platform::crypto::Sha256(zip));
  auto form = Install(suite_ + "Prg\\");
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"message|Chyba|Části balíku \"" + base +
                                                    "\" se liší od vydaného balíku: po stažení byly změněny nebo "
                                                    "poškozeny. Nic nebylo nainstalováno.\rStáhněte balík znovu."});
  ExpectEndedEarly(*form);
  EXPECT_FALSE(platform::FileExists(suite_ + "Prg\\ZorvoWebUpdate.exe"));
  EXPECT_FALSE(platform::FileExists(packageFolder_ + "ZorvoKelmSetup.dat"));
}

// The Upgrade folder holds the install's journal as well as its log: nothing is installed unjournalled.
TEST_F(InstallFlowTest, UpgradeFolderThatCannotBeMadeStopsTheInstallBeforeAnything) {
  // A file where the Upgrade folder should be.
  MakeFile(Root() + "Flat\\Prg\\x");
  MakeFile(Root() + "Flat\\Set\\Kelm.dat");
  MakeFile(Root() + "Flat\\Upgrade", "a file");
  const auto before = Tree();
  auto form = Install(Root() + "Flat\\Prg\\");
  const auto texts = DialogTexts();
  ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[0].rfind("message|Chyba|Do adresáře \"" + Root() + "Flat\\Upgrade\\\" nelze zapisovat  !\r", 0), 0u)
      << texts[0];
  // The failure comes before any write, so the tree is unchanged and the form stays open with OK
  // enabled.
  EXPECT_EQ(Tree(), before);
  // Ready for another try.
  EXPECT_FALSE(form->Closed());
  EXPECT_TRUE(form->BitBtnOK.Enabled());
}

}  // namespace
}  // namespace installer_test
