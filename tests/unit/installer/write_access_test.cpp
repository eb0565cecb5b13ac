// Rights to the folders an install writes, checked before anything is extracted: a target or log folder
// that takes no files is named in one message, and where elevation could help it is offered.
#include <gtest/gtest.h>

#include <algorithm>

#include "installer_fixture.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tests/support/locked_folder.h"

namespace installer_test {
namespace {

namespace hl = platform::headless;

class WriteAccessTest : public SuiteTest {
 protected:
  // Locks the folder for the rest of the test, or skips it where folders cannot be locked.
  void Lock(const std::string& folder) {
    std::string whyNot;
    if (!locks_.emplace_back(std::make_unique<test::LockedFolder>())->Lock(folder, whyNot)) GTEST_SKIP() << whyNot;
  }

  // Nothing began: the window waits for another try, nothing was written.
  void ExpectNothingBegan(installer::TForm1& form) {
    EXPECT_FALSE(form.Closed());
    EXPECT_TRUE(form.GroupBox1.Enabled());
    EXPECT_TRUE(form.BitBtnOK.Enabled());
    EXPECT_FALSE(form.LabelProbihaZprac.Visible());
    EXPECT_FALSE(platform::FileExists(suite_ + "Prg\\ZorvoWebUpdate.exe"));
    EXPECT_FALSE(platform::FileExists(packageFolder_ + "ZorvoKelmSetup.dat"));
  }

  std::vector<std::unique_ptr<test::LockedFolder>> locks_;
};

TEST_F(WriteAccessTest, TargetOrLogFolderWithoutRightsStopsBeforeAnything) {
  for (const char* locked : {"Prg\\", "Upgrade\\"}) {
    SCOPED_TRACE(locked);
    hl::Reset();
    locks_.clear();
    Lock(suite_ + locked);
    if (IsSkipped()) return;
    auto form = Install(suite_ + "Prg");
    const std::string folder = std::string(locked) == "Prg\\" ? suite_ + "Prg\\" : suite_ + "Prg\\..\\Upgrade\\";
    ASSERT_EQ(hl::Dialogs().size(), 1u);
    EXPECT_EQ(hl::Dialogs()[0].kind, "message");
    EXPECT_EQ(hl::Dialogs()[0].title, "Chyba");
    EXPECT_EQ(hl::Dialogs()[0].text.rfind("Do adresáře \"" + folder + "\" nelze zapisovat  !\r", 0), 0u)
        << hl::Dialogs()[0].text;
    ExpectNothingBegan(*form);
  }
  // With the rights back, the same window installs.
  locks_.clear();
  hl::Reset();
  auto form = Install(suite_ + "Prg");
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"message|Informace|Instalace byla ukončena."});
  EXPECT_EQ(ReadFile(suite_ + "Prg\\ZorvoWebUpdate.exe"), kClientProgram);
}

// A package that writes no installation log still keeps its journal in the Upgrade folder.
TEST_F(WriteAccessTest, PackageWithoutLogNeedsTheUpgradeFolderForItsJournal) {
  ConfigurePackage(packageFolder_ + "Setup.exe", {FileEntry("ZorvoWebUpdate.exe", kClientProgram)});
  Lock(suite_ + "Upgrade\\");
  if (IsSkipped()) return;
  auto form = Install(suite_ + "Prg\\");
  ASSERT_EQ(hl::Dialogs().size(), 1u);
  EXPECT_EQ(hl::Dialogs()[0].text.rfind("Do adresáře \"" + suite_ + "Upgrade\\\" nelze zapisovat  !\r", 0), 0u)
      << hl::Dialogs()[0].text;
  ExpectNothingBegan(*form);
}

TEST_F(WriteAccessTest, ElevationIsOfferedWithTheSameCommandLine) {
  const std::string question = "\r\rSpustit instalaci znovu s právy správce ?";
  const struct {
    const char* name;
    uint16_t answer;
    bool starts;
    bool closes;
    bool restartAsked;
  } cases[] = {
      {"declined", platform::mrNo, false, false, false},
      {"refused at the system's prompt", platform::mrYes, false, false, true},
      {"started elevated", platform::mrYes, true, true, true},
  };
  Lock(suite_ + "Prg\\");
  if (IsSkipped()) return;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hl::Reset();
    hl::SetElevation(true, c.starts);
    hl::SetDialogResponder([&](const hl::DialogRecord&) { return c.answer; });
    auto form = Install(suite_ + "Prg\\", "\"" + program_.file + "\" /DIR=" + suite_ + "Prg\\");
    ASSERT_EQ(hl::Dialogs().size(), 1u);
    const hl::DialogRecord& dialog = hl::Dialogs()[0];
    EXPECT_EQ(dialog.kind, "question");
    EXPECT_EQ(dialog.title, "Upozornění");
    EXPECT_EQ(dialog.buttons, platform::ButtonBit(platform::mrYes) | platform::ButtonBit(platform::mrNo));
    EXPECT_EQ(dialog.text.rfind("Do adresáře \"" + suite_ + "Prg\\\" nelze zapisovat  !\r", 0), 0u) << dialog.text;
    EXPECT_EQ(dialog.text.substr(dialog.text.size() - question.size()), question);
    EXPECT_EQ(form->Closed(), c.closes);
    const auto& events = hl::AppEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "restart elevated: /DIR=" + suite_ + "Prg\\"), c.restartAsked);
    EXPECT_FALSE(platform::FileExists(suite_ + "Prg\\ZorvoWebUpdate.exe"));
  }
}

}  // namespace
}  // namespace installer_test
