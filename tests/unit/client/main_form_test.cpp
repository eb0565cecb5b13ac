// TMainForm on the headless backend: start-up, captions, page state, tear-down, the single-instance hook.
#include "client/main_form.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/program.h"
#include "client/texts.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/pump.h"
#include "tests/support/locked_folder.h"

namespace client {
namespace {

namespace hl = platform::headless;

// Each test starts from fresh headless state. Natively it gets its own program folder under
// gtest's TempDir, numbered so that no two tests share one; on Windows it uses the folder of the
// running executable.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Reset();
#ifndef _WIN32
    root_ = ::testing::TempDir() + "zorvo_main_form_" + std::to_string(counter_++);
    std::string native = root_;
    // Backslashes keep the path in the Windows form the form expects. UpgradeDir,
    // "Prg\..\Upgrade\", then lands beside Prg.
    for (char& c : native)
      if (c == '/') c = '\\';
    programDir_ = native + "\\Prg\\";
    platform::ForceFolders(programDir_);
    // The form derives ProgramDir from this overridden path.
    platform::OverrideProgramFilePath(programDir_ + "ZorvoWebUpdate.exe");
#else
    const std::string self = platform::ProgramFilePath();
    // The text up to and including the last backslash is the executable's folder.
    programDir_ = self.substr(0, self.find_last_of('\\') + 1);
#endif
  }
  void TearDown() override { hl::Reset(); }

  std::unique_ptr<TMainForm> Start(const std::string& arguments) {
    hl::SetCommandLine("\"" + programDir_ + "ZorvoWebUpdate.exe\" " + arguments);
    // 0xC123 is the message number the form answers, which ActivateMessageBringsTheWindowBack
    // depends on.
    return std::make_unique<TMainForm>(nullptr, 0xC123);
  }

  std::string root_, programDir_;
#ifndef _WIN32
  static inline int counter_ = 0;
#endif
};

TEST_F(MainFormTest, ControlsCarryTheirCaptions) {
  auto form = Start("/AGE=Wage /BLD=2201");
  EXPECT_EQ(form->Caption(), "Zorvo web update");
  EXPECT_EQ(form->ClientWidth(), 462);
  EXPECT_EQ(form->ClientHeight(), 302);
  EXPECT_TRUE(form->Centered());
  EXPECT_EQ(form->TabSheetVyhledat.Caption(), "Vyhledat");
  EXPECT_EQ(form->TabSheetDownload.Caption(), "Download");
  EXPECT_EQ(form->Label5.Caption(), "Klíč pro individuální web update :");
  EXPECT_EQ(form->GroupBox1.Caption(), "Nastavení proxy : ");
  EXPECT_EQ(form->Label1.Caption(), "Server");
  EXPECT_EQ(form->Label3.Caption(), "Port");
  EXPECT_EQ(form->CheckBoxLog.Caption(), "Logovat průběh připojení a stažení");
  EXPECT_TRUE(form->CheckBoxLog.CaptionLeft());
  EXPECT_EQ(form->Label2.Caption(), "Aktualizace ke stažení :");
  EXPECT_EQ(form->Label4.Caption(), "Aktualizace úspěšně stažené : ");
  EXPECT_EQ(form->bnDownload.Caption(), "Stáhnout aktualizace do počítače");
  EXPECT_EQ(form->btnStop.Caption(), "Přerušit");
  // Both action buttons are expected to be bold, default and show the hand cursor, while btnStop
  // is not default.
  for (auto* button : {&form->btnVyhledat, &form->bnDownload}) {
    EXPECT_TRUE(button->Bold()) << button->Name();
    EXPECT_TRUE(button->Default()) << button->Name();
    EXPECT_EQ(button->ControlCursor(), platform::ui::Cursor::HandPoint) << button->Name();
  }
  EXPECT_FALSE(form->btnStop.Default());
  ASSERT_EQ(form->StatusBar1.PanelCount(), 3);
  EXPECT_EQ(form->StatusBar1.PanelWidth(0), 150);
  EXPECT_EQ(form->StatusBar1.PanelWidth(1), 50);
  EXPECT_EQ(form->StatusBar1.PanelWidth(2), 250);
  // Every control of the design is found by its name, in the window's tree.
  for (const char* name : {"PageControl1", "TabSheetVyhledat", "Label5", "EditKeyWebUpdate", "btnVyhledat", "GroupBox1",
                           "Label1", "edProxyServer", "Label3", "edProxyPort", "CheckBoxLog", "TabSheetDownload",
                           "GroupBoxAktualizace", "Label2", "chlibxSeznamUpgr", "Label4", "chlibxStazeneUpg",
                           "bnDownload", "btnStop", "StatusBar1", "ProgressBar"})
    EXPECT_NE(form->FindControl(name), nullptr) << name;
}

TEST_F(MainFormTest, CreateReadsCommandLineAndPlacesProgressBar) {
  // The quoted, space-padded "/age=" value is expected back trimmed, so switch names match without
  // regard to case. /AGEX=1 must not be taken for /AGE, and the code StockLite maps to the title
  // "stock".
  auto form = Start("\"/age=  StockLite  \" /BLD=2201 /KEY=k1 /VER=9 /AGEX=1");
  EXPECT_EQ(form->ModuleCode, "StockLite");
  EXPECT_EQ(form->InstalledBuild, "2201");
  EXPECT_EQ(form->KeyParam, "k1");
  EXPECT_EQ(form->VersionParam, "9");
  EXPECT_EQ(form->ModuleTitle, "stock");
  EXPECT_EQ(form->ProgramDir, programDir_);
  EXPECT_EQ(form->UpgradeDir, programDir_ + "..\\Upgrade\\");
  EXPECT_FALSE(form->StopRequested);
  EXPECT_EQ(form->CurrentFileName(), "");
  ASSERT_TRUE(form->ProgressBar);
  EXPECT_EQ(form->ProgressBar->Parent(), &form->StatusBar1);
  // The bar sits inside the first status panel, which is 150 wide, and takes the panel's full
  // client height.
  const auto& r = form->ProgressBar->Bounds();
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.width, 150);
  EXPECT_EQ(r.height, form->StatusBar1.ClientHeight());
}

TEST_F(MainFormTest, ShowExtendsCaptionsHidesTabsAndCreatesUpgradeFolder) {
  auto form = Start("/AGE=WageLite /BLD=2201");
  // The search tab is disabled and the download page made active before Show, so the test can see
  // Show undo both.
  form->TabSheetVyhledat.SetEnabled(false);
  form->PageControl1.SetActivePage(&form->TabSheetDownload);
  form->Show();
  EXPECT_TRUE(form->Showing());
  EXPECT_EQ(form->btnVyhledat.Caption(), "Vyhledat dostupné aktualizace programu  \"wages\"");
  EXPECT_EQ(form->GroupBoxAktualizace.Caption(), "Aktualizace programu  \"wages\"  : ");
  for (auto* page : {&form->TabSheetVyhledat, &form->TabSheetDownload}) {
    EXPECT_FALSE(page->TabVisible()) << page->Name();
    EXPECT_TRUE(page->Enabled()) << page->Name();
  }
  EXPECT_EQ(form->PageControl1.ActivePage(), &form->TabSheetVyhledat);
  EXPECT_TRUE(platform::DirectoryExists(form->UpgradeDir));
  // An Upgrade folder that can be created produces no dialog.
  EXPECT_TRUE(hl::Dialogs().empty());
  // A person can reach the search page's controls, not the download page's.
  EXPECT_TRUE(hl::IsReachable(form->EditKeyWebUpdate));
  EXPECT_FALSE(hl::IsReachable(form->bnDownload));
}

TEST_F(MainFormTest, UnknownModuleShowsItsCodeInLowerCase) {
  auto form = Start("/AGE=Payroll2 /BLD=1");
  form->Show();
  // A module code without a known title appears in the caption in lower case.
  EXPECT_EQ(form->btnVyhledat.Caption(), "Vyhledat dostupné aktualizace programu  \"payroll2\"");
}

TEST_F(MainFormTest, StartWithoutModuleOrBuildIsRefused) {
  // Each case lacks the module or a non-blank build. hl::Reset clears the dialogs left by the
  // previous case.
  for (const char* arguments : {"/BLD=2201", "/AGE=Wage", "/AGE=Wage /BLD=", "/AGE=Wage /BLD=   ", ""}) {
    hl::Reset();
    auto form = Start(arguments);
    form->Show();
    ASSERT_EQ(hl::Dialogs().size(), 1u) << arguments;
    EXPECT_EQ(hl::Dialogs()[0].kind, "plain");
    EXPECT_EQ(hl::Dialogs()[0].text, "Program musí být spuštěn prostřednictvím programové aplikace Zorvo-Kelm !");
    EXPECT_TRUE(form->Closed()) << arguments;
    EXPECT_FALSE(form->Showing()) << arguments;
    // When start is refused, the caption is not extended with a module title.
    EXPECT_EQ(form->btnVyhledat.Caption(), "Vyhledat dostupné aktualizace programu") << arguments;
#ifndef _WIN32
    // Only natively can the test tell that no folder was made, since on Windows the real Upgrade
    // folder may already exist.
    EXPECT_FALSE(platform::DirectoryExists(form->UpgradeDir)) << arguments;
#endif
  }
}

#ifndef _WIN32
TEST_F(MainFormTest, UpgradeFolderThatCannotBeCreatedIsReportedAndStartGoesOn) {
  // A file where the Upgrade folder should be.
  platform::WriteWholeFile(programDir_ + "..\\Upgrade", "in the way");
  auto form = Start("/AGE=Wage /BLD=2201");
  form->Show();
  ASSERT_EQ(hl::Dialogs().size(), 1u);
  EXPECT_EQ(hl::Dialogs()[0].kind, "message");
  EXPECT_EQ(hl::Dialogs()[0].title, "Chyba");
  // "\r" separates the message from the path.
  EXPECT_EQ(hl::Dialogs()[0].text, "Nelze vytvořit adresář !\r" + programDir_ + "..\\Upgrade\\");
  EXPECT_TRUE(form->Showing());
}
#endif

// An Upgrade folder that is there but takes no files, as under "Program Files" without elevation: one
// message names it; where elevation could help, a question offers it, and a copy started elevated finds
// the single-instance name free.
TEST_F(MainFormTest, UpgradeFolderWithoutRightsIsSaidAndElevationOffered) {
  const std::string upgrade = programDir_ + "..\\Upgrade\\";
  ASSERT_TRUE(platform::ForceFolders(upgrade));
  test::LockedFolder lock;
  std::string whyNot;
  // A folder that cannot be locked here skips the test with LockedFolder's reason.
  if (!lock.Lock(upgrade, whyNot)) GTEST_SKIP() << whyNot;
  const std::string message = "Do adresáře \"" + upgrade + "\" nelze zapisovat  !\r";
  const std::string question = "\r\rSpustit program znovu s právy správce ?";
  // offered and starts configure the headless elevation; answer is the reply to the dialog; closes
  // and restartAsked are the expected outcome.
  const struct {
    const char* name;
    bool offered;
    uint16_t answer;
    bool starts;
    bool closes;
    bool restartAsked;
  } cases[] = {
      {"nothing to offer", false, platform::mrOk, false, false, false},
      {"declined", true, platform::mrNo, false, false, false},
      {"refused at the system's prompt", true, platform::mrYes, false, false, true},
      {"started elevated", true, platform::mrYes, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hl::Reset();
    hl::SetElevation(c.offered, c.starts);
    hl::SetDialogResponder([&](const hl::DialogRecord&) { return c.answer; });
    platform::NamedMutex guard;
    // The guard is held as a running copy would hold it and is passed to the form, so the test can
    // check whether the form gave it up.
    guard.Create("MtxZorvoWebUpdate");
    hl::SetCommandLine("\"" + programDir_ + "ZorvoWebUpdate.exe\" /AGE=Wage /BLD=2201");
    auto form = std::make_unique<TMainForm>(&guard, 0xC123);
    form->Show();
    ASSERT_EQ(hl::Dialogs().size(), 1u);
    const hl::DialogRecord& dialog = hl::Dialogs()[0];
    // rfind with position 0 checks that the text starts with the message.
    EXPECT_EQ(dialog.text.rfind(message, 0), 0u) << dialog.text;
    if (c.offered) {
      EXPECT_EQ(dialog.kind, "question");
      EXPECT_EQ(dialog.buttons, platform::ButtonBit(platform::mrYes) | platform::ButtonBit(platform::mrNo));
      EXPECT_EQ(dialog.text.substr(dialog.text.size() - question.size()), question);
    } else {
      EXPECT_EQ(dialog.kind, "message");
      EXPECT_EQ(dialog.title, "Chyba");
    }
    EXPECT_EQ(form->Closed(), c.closes);
    const auto& events = hl::AppEvents();
    // The count is compared with a bool, so true means exactly one restart request.
    EXPECT_EQ(std::count(events.begin(), events.end(), "restart elevated: /AGE=Wage /BLD=2201"), c.restartAsked);
    platform::NamedMutex again;
    again.Create("MtxZorvoWebUpdate");
    // The name is free again only when the form closed for the elevated copy; otherwise the guard
    // still holds it.
    EXPECT_EQ(again.AlreadyExisted(), !c.closes);
  }
}

TEST_F(MainFormTest, ActivationDisablesStop) {
  auto form = Start("/AGE=Wage /BLD=2201");
  form->btnStop.SetEnabled(true);
  form->Show();
  EXPECT_FALSE(form->btnStop.Enabled());
  form->btnStop.SetEnabled(true);
  // Activated disables btnStop again, as Show did.
  form->Activated();  // back from a message box
  EXPECT_FALSE(form->btnStop.Enabled());
}

TEST_F(MainFormTest, CloseRunsTheStopHandler) {
  auto form = Start("/AGE=Wage /BLD=2201");
  int stops = 0;
  // Closing the window runs btnStop's handler exactly once.
  form->btnStop.OnClick = [&] { ++stops; };
  form->Show();
  hl::CloseWindow(*form);
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(form->Closed());
}

TEST_F(MainFormTest, ActivateMessageBringsTheWindowBack) {
  auto form = Start("/AGE=Wage /BLD=2201");
  form->Show();
  form->Minimize();
  // A different message number is not handled and triggers no window action.
  EXPECT_FALSE(hl::DeliverMessage({0xC124, 0, 0}));  // another message passes
  EXPECT_TRUE(hl::AppEvents().empty());
  EXPECT_TRUE(hl::DeliverMessage({0xC123, 0, 0}));
  // The expected order is restore, bring to the foreground, make topmost, then focus the form.
  EXPECT_EQ(hl::AppEvents(), (std::vector<std::string>{"restore", "foreground", "topmost", "focus:MainForm"}));
  // Pending messages are pumped between the steps.
  EXPECT_EQ(hl::PumpCount(), 3);
}

TEST_F(MainFormTest, DestroyFreesOwnedObjectsAndReleasesTheMutex) {
  platform::NamedMutex mutex;
  ASSERT_TRUE(mutex.Create("MtxZorvoWebUpdate"));
  hl::SetCommandLine("x.exe /AGE=Wage /BLD=1");
  {
    TMainForm form(&mutex, 0xC123);
    form.Log.Add("line");
    form.Show();
    // Close already releases the mutex, before Destroy runs.
    form.Close();
    // Already when the window closes: a copy started while this one winds down shows its own window.
    platform::NamedMutex next;
    next.Create("MtxZorvoWebUpdate");
    EXPECT_FALSE(next.AlreadyExisted());
    next.Close();
    form.Destroy();
    EXPECT_FALSE(form.ProgressBar);
    EXPECT_TRUE(form.Log.Lines().empty());
    EXPECT_TRUE(hl::Dialogs().empty());
  }
  // Release fails because the window already released the mutex.
  EXPECT_FALSE(mutex.Release());  // already released by the window
}

TEST_F(MainFormTest, FailedMutexReleaseIsReported) {
  platform::NamedMutex first, mutex;
  first.Create("MtxZorvoWebUpdate");
  mutex.Create("MtxZorvoWebUpdate");  // exists already: not owned, so its release fails
  hl::SetCommandLine("x.exe /AGE=Wage /BLD=1");
  TMainForm form(&mutex, 0xC123);
  form.Destroy();
  ASSERT_EQ(hl::Dialogs().size(), 1u);
  EXPECT_EQ(hl::Dialogs()[0].kind, "plain");
  EXPECT_EQ(hl::Dialogs()[0].text, "Nelze uvolnit \"mutex\" !");
}

TEST_F(MainFormTest, SecondCopyBroadcastsAndEndsWithoutWindow) {
  platform::NamedMutex firstCopy;
  // The lower-case name still counts as the running copy, so the run broadcasts instead of opening
  // a window.
  firstCopy.Create("mtxzorvowebupdate");
  const uint32_t message = platform::RegisterMessage("MtxZorvoWebUpdate");
  bool seen = false;
  platform::SetMessageHook([&](const platform::Message& m, bool& handled) {
    seen = m.message == message && m.wParam == 0 && m.lParam == 0;
    // Marking the message handled keeps it from going further once the hook has seen it.
    handled = true;
  });
  hl::SetCommandLine("x.exe /AGE=Wage /BLD=1");
  EXPECT_EQ(RunZorvoWebUpdate(), 0);
  EXPECT_TRUE(hl::Dialogs().empty());  // no window, no refusal message
  // The broadcast arrives only when messages are pumped.
  platform::ProcessMessages();
  EXPECT_TRUE(seen);
}

TEST_F(MainFormTest, UnattendedRunsNeitherWakeTheFirstCopyNorShowAnything) {
  const uint32_t message = platform::RegisterMessage("MtxZorvoWebUpdate");
  bool seen = false;
  platform::SetMessageHook([&](const platform::Message& m, bool& handled) {
    // seen stays true once any matching message has passed.
    seen = seen || m.message == message;
    handled = true;
  });
  {
    platform::NamedMutex firstCopy;
    firstCopy.Create("MtxZorvoWebUpdate");
    hl::SetCommandLine("x.exe /AUTO /AGE=Wage /BLD=1");
    // An unattended run that finds a copy already running ends with AlreadyRunning and broadcasts
    // nothing.
    EXPECT_EQ(RunZorvoWebUpdate(), static_cast<int>(ExitCode::AlreadyRunning));
  }
  // Alone, but without a build: the refusal goes to the log, not to the screen.
  hl::SetCommandLine("x.exe /AGE=Wage /auto");
  EXPECT_EQ(RunZorvoWebUpdate(), static_cast<int>(ExitCode::BadCommandLine));
  platform::ProcessMessages();
  EXPECT_FALSE(seen);
  EXPECT_TRUE(hl::Dialogs().empty());
  // An unattended run never creates a main window.
  EXPECT_EQ(platform::MainWindow(), nullptr);
}

TEST_F(MainFormTest, FirstCopyRunsUntilTheWindowCloses) {
  hl::SetCommandLine("x.exe /AGE=Wage /BLD=1");
  int shown = 0;
  // The action runs once the run loop pumps. It records whether the form is showing and then
  // closes it, which lets RunZorvoWebUpdate return.
  hl::PostAction([&] {
    auto* form = dynamic_cast<TMainForm*>(platform::MainWindow());
    ASSERT_NE(form, nullptr);
    shown = form->Showing();
    hl::CloseWindow(*form);
  });
  EXPECT_EQ(RunZorvoWebUpdate(), 0);
  EXPECT_EQ(shown, 1);
  platform::NamedMutex again;
  again.Create("MtxZorvoWebUpdate");
  // The mutex name must be free once the run has returned.
  EXPECT_FALSE(again.AlreadyExisted());  // the guard went with the window
}

}  // namespace
}  // namespace client
