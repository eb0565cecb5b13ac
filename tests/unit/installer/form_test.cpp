// TForm1 at start: configuration, proposed folders, the folder browser.
#include <gtest/gtest.h>

#include "installer/candidates.h"
#include "installer_fixture.h"
#include "platform/headless.h"
#include "platform/headless_query.h"

namespace installer_test {
namespace {

using platform::headless::QueryRecord;

// FormTest adds nothing to InstallerTest. It gives these tests a fixture name that ProbeTest can
// derive from.
class FormTest : public InstallerTest {};

// Checks the state CreateForm leaves before any user action: captions, client size, the parsed
// part count and payload list, which buttons answer Enter and Esc, and which controls take focus.
TEST_F(FormTest, ConfigurationFillsLabelsAndFields) {
  ConfigurePackage(Root() + "Pkg\\UpgKelmUpdt2201.exe", {});
  auto form = CreateForm();
  // The leading blank is part of the expected caption, so a trimmed caption fails this check.
  EXPECT_EQ(form->Caption(), " Upgrade programu Kelm ZorvoWebUpdate");
  EXPECT_EQ(form->ClientWidth(), 536);
  EXPECT_EQ(form->ClientHeight(), 236);
  EXPECT_TRUE(form->Centered());
  EXPECT_EQ(form->LabelProgram.Caption(), "Kelm - ZorvoWebUpdate");
  // The upgrade and version labels end in a blank. PartCountAndMissingStrings shows that this
  // blank is appended even when the string is missing.
  EXPECT_EQ(form->LabelUpgrade.Caption(), "upgrade září 2013 ");
  EXPECT_EQ(form->LabelVerze.Caption(), "2.2.0.1 ");
  EXPECT_FALSE(form->LabelProbihaZprac.Visible());
  EXPECT_EQ(form->LabelProbihaZprac.Caption(), ". . .  probíhá zpracování");
  EXPECT_EQ(form->PartCount, 0);
  EXPECT_EQ(form->PayloadList, "ZorvoWebUpdate.exe=");
  EXPECT_FALSE(form->SplitMode);
  EXPECT_TRUE(form->BitBtnOK.Default());
  EXPECT_TRUE(form->BitBtnEsc.Cancel());
  EXPECT_FALSE(form->ComboBoxTmp.TabStop());
  EXPECT_EQ(form->Label1.FocusControl(), &form->ComboBoxUmisteni);
  EXPECT_EQ(form->Label2.FocusControl(), &form->ComboBoxTmp);
  EXPECT_EQ(form->ComboBoxUmisteni.Bounds().left, 16);
  EXPECT_EQ(form->BitBtnEsc.Bounds().top, 76);
  // The first activation puts the focus on the install button.
  form->Activated();
  // The second activation must not add a second focus event, because the event list must hold
  // exactly one entry.
  form->Activated();
  EXPECT_EQ(platform::headless::AppEvents(), std::vector<std::string>{"focus:BitBtnOK"});
}

TEST_F(FormTest, PartCountAndMissingStrings) {
  const struct {
    const char* text;
    // Only a plain integer is taken. "x" and "" give 0, a sign is kept ("-2" gives -2), and a
    // leading blank turns " 3" into 0 rather than 3.
    int parts;
  } cases[] = {{"3", 3}, {"x", 0}, {"", 0}, {"-2", -2}, {" 3", 0}};
  for (const auto& c : cases) {
    // The strings are replaced by the part count alone, so every other string the form reads is
    // missing in these cases.
    program_.strings = {{installer::kPartCountText, c.text}};
    program_.file = Root() + "Pkg\\P.exe";
    auto form = CreateForm();
    // Streaming c.text names the failing case in the test output.
    EXPECT_EQ(form->PartCount, c.parts) << c.text;
    // Missing strings read as empty: the labels show only the added blank.
    EXPECT_EQ(form->LabelProgram.Caption(), "");
    EXPECT_EQ(form->LabelUpgrade.Caption(), " ");
    EXPECT_EQ(form->PayloadList, "");
  }
}

// Temp candidates are the program's own folder first and then the system temp folder. The combo
// box text starts on the first one.
TEST_F(FormTest, TempFoldersSkipADrivesRoot) {
  program_.file = Root() + "Upgrade\\Pkg\\P.exe";
  auto inFolder = CreateForm();
  ASSERT_EQ(inFolder->ComboBoxTmp.Count(), 2);
  EXPECT_EQ(inFolder->ComboBoxTmp.Item(0), Root() + "Upgrade\\Pkg\\");
  EXPECT_EQ(inFolder->ComboBoxTmp.Item(1), installer::GetTempFolder());
  EXPECT_EQ(inFolder->ComboBoxTmp.Text(), Root() + "Upgrade\\Pkg\\");

  // A program lying in a drive root contributes no folder of its own, so only the temp folder is
  // offered.
  EXPECT_EQ(installer::TempFolderCandidates("D:\\P.exe"), std::vector<std::string>{installer::GetTempFolder()});
}

TEST_F(FormTest, DirSwitchGivesTheOnlyCandidate) {
  program_.file = Root() + "P.exe";
  // In the /dir= value "|" stands for a blank, so "Program|Files" becomes "Program Files".
  auto form = CreateForm("UpgradeSetup.exe /dir=C:\\Program|Files\\Zorvo\\Kelm\\Prg\\");
  ASSERT_EQ(form->ComboBoxUmisteni.Items(), std::vector<std::string>{"C:\\Program Files\\Zorvo\\Kelm\\Prg\\"});
  EXPECT_EQ(form->ComboBoxUmisteni.Text(), "C:\\Program Files\\Zorvo\\Kelm\\Prg\\");
  // The text is set while no item is selected, which is why ItemIndex stays -1 although the list
  // holds the path.
  EXPECT_EQ(form->ComboBoxUmisteni.ItemIndex(), -1);
  EXPECT_TRUE(form->DirFromCommandLine);
}

// Drive probing with drives C:, D:, E:, F: mapped onto folders of the test (native only).
class ProbeTest : public FormTest {
 protected:
  // D: and E: are mapped to test folders, C: is taken as present, and F: counts as not ready, so
  // probing visits four letters and skips one.
  void SetUp() override {
    FormTest::SetUp();
    for (char letter : {'D', 'E'}) MapExtraDrive(letter);  // F: stays unmapped: not ready, skipped
    program_.file = Root() + "P.exe";
  }
};

TEST_F(ProbeTest, NothingInstalledGivesAnEmptyList) {
  // Upper-case /DIR= is matched too (InstallFlowTest uses it with a path). An empty value does not
  // count as given, so probing runs and, with no program file on any drive, leaves both list and
  // text empty.
  auto form = CreateForm("UpgradeSetup.exe /DIR=");
  EXPECT_EQ(form->ComboBoxUmisteni.Count(), 0);
  EXPECT_EQ(form->ComboBoxUmisteni.Text(), "");
  EXPECT_FALSE(form->DirFromCommandLine);
}

TEST_F(ProbeTest, LastFoundComesFirst) {
  MakeFile("C:\\Program Files\\Zorvo\\Kelm\\Prg\\Kelm.exe");
  MakeFile("D:\\Programy\\Zorvo\\Kelm\\Prg\\Kelm.exe");
  MakeFile("E:\\ProgramData\\Zorvo\\Kelm\\Prg\\Kelm.exe");
  // With this expectation the bases run Program Files, ProgramData, Programy. C: gives [C], then
  // E: goes on top ([E, C]), then D: goes on top ([D, E, C]). The last find is therefore first and
  // becomes the text.
  auto form = CreateForm();
  // Bases in order, each over F:, E:, D:, C:; every find goes to the top.
  EXPECT_EQ(form->ComboBoxUmisteni.Items(),
            (std::vector<std::string>{"D:\\Programy\\Zorvo\\Kelm\\Prg\\", "E:\\ProgramData\\Zorvo\\Kelm\\Prg\\",
                                      "C:\\Program Files\\Zorvo\\Kelm\\Prg\\"}));
  EXPECT_EQ(form->ComboBoxUmisteni.Text(), "D:\\Programy\\Zorvo\\Kelm\\Prg\\");
}

TEST_F(ProbeTest, DataPathAddsTheUpgradeFolder) {
  MakeFile("C:\\Program Files\\Zorvo\\Kelm\\Prg\\Kelm.exe");
  // The key matches in any case and its value is trimmed, so " D:\Data " gives D:\Data\Upgrade\.
  // The later DATAPATH line names a folder without PkgMover.exe, so it could not add a candidate
  // either way.
  MakeFile("C:\\Program Files\\Zorvo\\Kelm\\Set\\Datapath.ini", "X=1\r\ndatapath= D:\\Data \r\nDATAPATH=E:\\Other\r\n");
  MakeFile("D:\\Data\\Upgrade\\PkgMover.exe");
  auto form = CreateForm();
  EXPECT_EQ(form->ComboBoxUmisteni.Items(),
            (std::vector<std::string>{"D:\\Data\\Upgrade\\", "C:\\Program Files\\Zorvo\\Kelm\\Prg\\"}));
  EXPECT_EQ(form->ComboBoxUmisteni.Text(), "D:\\Data\\Upgrade\\");
}

TEST_F(ProbeTest, DataPathWithoutMoverOrLineAddsNothing) {
  std::vector<std::string> list;
  // PkgMover.exe is created only after this first call, so at the time of the call the data folder
  // has no mover and nothing is added.
  MakeFile("D:\\K\\Set\\Datapath.ini", "DATAPATH=D:\\Data\\\r\n");  // no PkgMover.exe there
  installer::AddDataPathCandidate("D:\\K\\", list);
  // This ini has no DATAPATH line. The third call's folder has no ini at all. Both leave the list
  // empty.
  MakeFile("E:\\K\\Set\\Datapath.ini", "OTHER=D:\\Data\\\r\n");
  MakeFile("D:\\Data\\Upgrade\\PkgMover.exe");
  installer::AddDataPathCandidate("E:\\K\\", list);
  installer::AddDataPathCandidate("C:\\Missing\\", list);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(installer::DriveReady(0));
  EXPECT_TRUE(installer::DriveReady(4));
  EXPECT_FALSE(installer::DriveReady(6));
}

TEST_F(FormTest, FolderBrowserStartsAtAnExistingFolderAndAppendsTheChoice) {
  program_.file = Root() + "P.exe";
  MakeFile(Root() + "Kelm\\Prg\\x");
  auto form = CreateForm();
  std::vector<QueryRecord> seen;
  std::vector<std::string> answers{Root() + "Kelm\\Prg", ""};
  // The answers are consumed in order. An empty answer returns false, which the form treats as a
  // cancelled dialog.
  platform::headless::SetQueryResponder([&](const QueryRecord& q, std::string& answer) {
    seen.push_back(q);
    answer = answers.front();
    answers.erase(answers.begin());
    return !answer.empty();
  });
  // The start folder exists, so the query's start value is exactly this text, trailing backslash
  // included.
  form->ComboBoxUmisteni.SetText(Root() + "Kelm\\Prg\\");
  form->SpeedButton1Click();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, "folder");
  EXPECT_EQ(seen[0].title, "Vyberte cílovou složku umístění programu :");
  EXPECT_EQ(seen[0].value, Root() + "Kelm\\Prg\\");
  // The chosen folder is taken as the dialog returned it: no trailing backslash is added to the
  // text or to the new last item.
  EXPECT_EQ(form->ComboBoxUmisteni.Text(), Root() + "Kelm\\Prg");
  EXPECT_EQ(form->ComboBoxUmisteni.Items().back(), Root() + "Kelm\\Prg");

  // A folder that does not exist is no start; cancelling changes nothing.
  const auto items = form->ComboBoxUmisteni.Items();
  form->ComboBoxUmisteni.SetText(Root() + "Nowhere\\");
  form->SpeedButton1Click();
  EXPECT_EQ(seen[1].value, "");
  EXPECT_EQ(form->ComboBoxUmisteni.Text(), Root() + "Nowhere\\");
  EXPECT_EQ(form->ComboBoxUmisteni.Items(), items);

  // A single blank names no start either.
  platform::headless::SetQueryResponder(nullptr);
  form->ComboBoxUmisteni.SetText(" ");
  form->SpeedButton1Click();
  EXPECT_EQ(platform::headless::Queries().back().value, "");
}

}  // namespace
}  // namespace installer_test
