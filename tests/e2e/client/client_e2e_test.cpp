// ZorvoWebUpdate.exe itself, driven through its windows as a person would.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "client/util_kit.h"
#include "guidriver.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/script_server.h"
#include "tests/support/wine.h"

namespace {

using test::kStartMs;
using test::kStepMs;
using test::WinePath;

// The freshly built program; each test runs a copy of it placed in a suite folder of its own.
const std::string kBuiltExe = WinePath(ZORVO_BINARY_DIR "/client/ZorvoWebUpdate.exe");
// Caption of the stop button, looked up by several tests.
const std::string kStopCaption = "Přerušit";

// Polls the condition every 100 ms up to the timeout, dispatching this thread's messages meanwhile
// so the test's own windows keep answering; the unsigned tick difference stays right across a
// GetTickCount wrap. A condition already true returns at once.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kStepMs) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start >= timeoutMs) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(100);
  }
  return true;
}

// A window of another program (this test's own process) that takes the activation away from the client.
class OtherProgram {
 public:
  // A visible STATIC window is enough to be a top-level window that can hold the foreground.
  OtherProgram() {
    hwnd_ = CreateWindowExW(0, L"STATIC", L"Jiný program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~OtherProgram() { DestroyWindow(hwnd_); }
  HWND Hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// SetForegroundWindow may be refused, so success is judged only by polling GetForegroundWindow
// until it reports this window.
bool BringToFront(HWND hwnd) {
  SetForegroundWindow(hwnd);
  return WaitUntil([hwnd] { return GetForegroundWindow() == hwnd; });
}

class ClientE2e : public ::testing::Test {
 protected:
  // A suite folder of its own per test: <temp>\<test>\Prg\ZorvoWebUpdate.exe.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends in a backslash, so the suite is <temp>zorvo_e2e_<test name>; the folder is
    // not emptied first, and CreateDirectoryW simply fails on one left from an earlier run.
    suite_ = guidriver::Narrow(temp) + "zorvo_e2e_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    exe_ = suite_ + "\\Prg\\ZorvoWebUpdate.exe";
    CreateDirectoryW(guidriver::Widen(suite_).c_str(), nullptr);
    CreateDirectoryW(guidriver::Widen(suite_ + "\\Prg").c_str(), nullptr);
    // FALSE lets the copy overwrite a program left from an earlier run.
    ASSERT_TRUE(CopyFileW(guidriver::Widen(kBuiltExe).c_str(), guidriver::Widen(exe_).c_str(), FALSE)) << kBuiltExe;
  }
  void TearDown() override {
    // The processes go first; finish_ is set before the server is destroyed so that connections
    // stalled on it can end.
    first_.Kill();
    second_.Kill();
    finish_ = true;
    server_.reset();
  }

  // A server for the module WageLite (files at the root URL) written into the client's settings. The
  // client's own index is empty; the module's lists the given index text. A package file sends the
  // start of its body and stalls: UpgKelmWageLite2203.exe until release2203_ is set (then the connection
  // breaks), any other until the test ends.
  void Serve(const std::string& moduleIndex) {
    // The handler runs once per connection; it captures its own copy of the index text.
    server_ = std::make_unique<test::ScriptServer>([this, moduleIndex](test::ScriptConnection& c) {
      const std::string line = test::RequestLine(c.Request());
      auto reply = [&c](const std::string& body) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
               body);
      };
      // The space after the file name matches the end of the path in a request line such as "GET
      // /upgkelmupdt.ini HTTP/1.1", so a longer name sharing the prefix does not count.
      if (line.find("/upgkelmupdt.ini ") != std::string::npos) return reply("[UPGRADE]\r\n");
      if (line.find("/upgkelmwagelite.ini ") != std::string::npos) return reply(moduleIndex);
      // The promised 100000 bytes are never all sent, so the client keeps waiting on this
      // transfer.
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\nMZ stalls here");
      // The connection is reset only once StallUntil returns true; the 2203 package waits on
      // release2203_, every other file on finish_.
      if (c.StallUntil(line.find("2203.exe") != std::string::npos ? release2203_ : finish_)) c.Reset();
    });
    CreateDirectoryW(guidriver::Widen(suite_ + "\\Set").c_str(), nullptr);
    const std::wstring ini = guidriver::Widen(suite_ + "\\Set\\ZorvoWebUpdate.ini");
    // The port is whatever the script server reports, written into the client's settings before
    // the program starts.
    const std::wstring url = guidriver::Widen("http://127.0.0.1:" + std::to_string(server_->Port()) + "/");
    ASSERT_TRUE(WritePrivateProfileStringW(L"WebUpdate", L"RootUrl", url.c_str(), ini.c_str()));
  }

  bool Requested(const std::string& file) const {
    for (const std::string& request : server_->Requests())
      if (test::RequestLine(request).find("/" + file + " ") != std::string::npos) return true;
    return false;
  }

  // Searches, downloads two packages and returns the main window once the first one's transfer stalls
  // with "Přerušit" enabled.
  HWND StartStalledDownload(guidriver::Process& process) {
    Serve("[UPGRADE]\r\nUpgKelmWageLite2202\r\nUpgKelmWageLite2203\r\n[UpgKelmWageLite2202]\r\nBuild=2.2.0.2\r\n"
          "[UpgKelmWageLite2203]\r\nBuild=2.2.0.3\r\n");
    EXPECT_TRUE(process.Start(exe_, "/AGE=WageLite /BLD=00002.00002.00000.00001"));
    HWND main = WaitForMainWindow(process);
    // WaitForMainWindow has already recorded why there is no window.
    if (!main) return nullptr;
    // The double space before the quoted name is part of the button's text and has to match
    // exactly.
    EXPECT_TRUE(guidriver::Click(guidriver::FindControl(main, "Button", "Vyhledat dostupné aktualizace programu  \"wages\"")));
    HWND download = guidriver::FindControl(main, "Button", "Stáhnout aktualizace do počítače");
    EXPECT_TRUE(WaitUntil([&] { return guidriver::Inspect(download).visible; })) << "no download page";
    EXPECT_TRUE(guidriver::Click(download));
    HWND stop = guidriver::FindControl(main, "Button", kStopCaption);
    // The 2203 package is fetched first; its request plus an enabled stop button show that the
    // stalled transfer is under way.
    EXPECT_TRUE(WaitUntil([&] { return Requested("UpgKelmWageLite2203.exe") && guidriver::Inspect(stop).enabled; }))
        << "the download did not start";
    return main;
  }

  // Waits for the main window; fails naming any message box that shows instead.
  HWND WaitForMainWindow(guidriver::Process& process) {
    const DWORD start = GetTickCount();
    // Polled every 200 ms until kStartMs runs out, the program ends, or a dialog appears.
    while (GetTickCount() - start < kStartMs) {
      if (HWND hwnd = guidriver::FindTopLevel(process.Id(), "Zorvo web update", "TMainForm")) return hwnd;
      guidriver::MessageBoxInfo box;
      // #32770 is the system dialog class, so any dialog of the process counts here as an
      // unexpected message box.
      if (guidriver::ReadMessageBox(guidriver::FindTopLevel(process.Id(), "", "#32770"), box)) {
        ADD_FAILURE() << "unexpected message box \"" << box.title << "\": " << box.text;
        return nullptr;
      }
      if (!process.Running()) {
        ADD_FAILURE() << "the program ended without a window";
        return nullptr;
      }
      Sleep(200);
    }
    ADD_FAILURE() << "no main window within " << kStartMs << " ms";
    return nullptr;
  }

  std::string suite_, exe_;
  guidriver::Process first_, second_;
  std::atomic<bool> release2203_{false}, finish_{false};
  std::unique_ptr<test::ScriptServer> server_;
};

TEST_F(ClientE2e, VersionResourceIsReadFromTheFile) {
  client::TVerzePgmuInfo info;
  // The version resource is read from the copied file without starting the program.
  client::ReadVersionInfo(exe_, info);
  EXPECT_EQ(info.FileVersion, "2.2.0.1");
  EXPECT_EQ(client::NormalizeVersion(info.FileVersion), "00002.00002.00000.00001");
  EXPECT_EQ(info.OriginalFilename, "ZorvoWebUpdate.exe");
}

TEST_F(ClientE2e, StartWithoutBuildShowsRefusalAndEnds) {
  // No /BLD switch, so the program refuses to start.
  ASSERT_TRUE(first_.Start(exe_, "/AGE=Wage"));
  HWND box = guidriver::WaitForMessageBox(first_.Id(), kStartMs);
  guidriver::MessageBoxInfo info;
  ASSERT_TRUE(guidriver::ReadMessageBox(box, info)) << "no message box";
  EXPECT_EQ(info.text, "Program musí být spuštěn prostřednictvím programové aplikace Zorvo-Kelm !");
  EXPECT_EQ(info.title, "ZorvoWebUpdate");
  ASSERT_EQ(info.buttons, std::vector<std::string>{"OK"});
  // While the refusal is shown, the process has no main window.
  EXPECT_EQ(guidriver::FindTopLevel(first_.Id(), "Zorvo web update"), nullptr);
  ASSERT_TRUE(guidriver::AnswerMessageBox(box, "OK"));
  DWORD code = 1;
  ASSERT_TRUE(first_.Wait(kStepMs, &code)) << "still running after the message";
  EXPECT_EQ(code, 0u);
  // The Upgrade folder is not created by a refused start.
  EXPECT_EQ(GetFileAttributesW(guidriver::Widen(suite_ + "\\Upgrade").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ClientE2e, MainWindowSecondCopyAndClose) {
  // A short build number and a /KEY switch are accepted at start.
  ASSERT_TRUE(first_.Start(exe_, "/AGE=WageLite /BLD=2201 /KEY=x"));
  HWND main = WaitForMainWindow(first_);
  ASSERT_NE(main, nullptr);

  RECT client;
  GetClientRect(main, &client);
  // These are the client area's width and height; the outer window is larger by its frame.
  EXPECT_EQ(client.right, 462);
  EXPECT_EQ(client.bottom, 302);
  EXPECT_NE(GetWindowLongPtrW(main, GWL_STYLE) & WS_MINIMIZEBOX, 0) << "the main window can be minimised";

  // One snapshot of the controls; find returns pointers into it, which stay valid while controls
  // lives.
  const auto controls = guidriver::ListControls(main);
  auto find = [&](const std::string& cls, const std::string& text) -> const guidriver::ControlInfo* {
    for (const auto& c : controls)
      if (c.className == cls && c.text == text) return &c;
    return nullptr;
  };
  // Controls marked not visible belong to pages shown only after a search.
  const struct {
    const char* cls;
    const char* text;
    bool visible;
  } expected[] = {
      {"Static", "Klíč pro individuální web update :", true},
      {"Button", "Vyhledat dostupné aktualizace programu  \"wages\"", true},
      {"Button", "Nastavení proxy : ", true},
      {"Static", "Server", true},
      {"Static", "Port", true},
      {"Button", "Logovat průběh připojení a stažení", true},
      {"Button", "Aktualizace programu  \"wages\"  : ", false},
      {"Static", "Aktualizace ke stažení :", false},
      {"Static", "Aktualizace úspěšně stažené : ", false},
      {"Button", "Stáhnout aktualizace do počítače", false},
      {"Button", "Přerušit", false},
  };
  for (const auto& e : expected) {
    const guidriver::ControlInfo* c = find(e.cls, e.text);
    ASSERT_NE(c, nullptr) << e.cls << " \"" << e.text << "\"";
    EXPECT_EQ(c->visible, e.visible) << e.text;
  }
  // The stop button exists but is disabled before any transfer.
  EXPECT_FALSE(find("Button", "Přerušit")->enabled);
  EXPECT_FALSE(find("Button", "Logovat průběh připojení a stažení")->checked);
  int edits = 0, lists = 0, bars = 0;
  for (const auto& c : controls) {
    edits += c.className == "Edit";
    lists += c.className == "SysListView32";
    if (c.className == "msctls_statusbar32") {
      ++bars;
      EXPECT_EQ(c.panels.size(), 3u);
    }
    // The tabs are hidden: the tab row shows no page names.
    if (c.className == "SysTabControl32") {
      EXPECT_FALSE(c.visible);
    }
  }
  EXPECT_EQ(edits, 3);
  EXPECT_EQ(lists, 2);
  EXPECT_EQ(bars, 1);
  // A normal start creates the Upgrade folder, unlike the refused start in the test above.
  EXPECT_NE(GetFileAttributesW(guidriver::Widen(suite_ + "\\Upgrade").c_str()), INVALID_FILE_ATTRIBUTES);

  CreateDirectoryW(guidriver::Widen(WinePath(ZORVO_BINARY_DIR "/screenshots")).c_str(), nullptr);
  const std::string shot = WinePath(ZORVO_BINARY_DIR "/screenshots/client_main_window.bmp");
  EXPECT_TRUE(guidriver::Screenshot(main, shot)) << shot;

  // A second copy ends at once without a window and brings the first back from the task bar.
  ShowWindow(main, SW_MINIMIZE);
  // The second copy starts while the first is minimised, to show that it brings the first back.
  ASSERT_TRUE(second_.Start(exe_, "/AGE=Wage /BLD=2201"));
  DWORD code = 1;
  ASSERT_TRUE(second_.Wait(kStartMs, &code)) << "the second copy did not end";
  EXPECT_EQ(code, 0u);
  const DWORD start = GetTickCount();
  while (IsIconic(main) && GetTickCount() - start < kStepMs) Sleep(200);
  EXPECT_FALSE(IsIconic(main)) << "the first copy stayed minimised";
  EXPECT_EQ(GetForegroundWindow(), main);

  // The close box ends the program.
  PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(first_.Wait(kStepMs, &code)) << "still running after WM_CLOSE";
  EXPECT_EQ(code, 0u);
}

// "Přerušit" stays usable when the window comes back from another program or from the task bar; the
// activation taken back from the program's own dialog disables it.
TEST_F(ClientE2e, StopStaysEnabledWhenActivationComesFromElsewhere) {
  HWND main = StartStalledDownload(first_);
  ASSERT_NE(main, nullptr);
  HWND stop = guidriver::FindControl(main, "Button", kStopCaption);

  OtherProgram other;
  // The activation is taken by a window of another process and then given back to the client.
  ASSERT_TRUE(BringToFront(other.Hwnd()));
  ASSERT_TRUE(BringToFront(main));
  // Leaves time for the client's activation handling to run before the button is inspected.
  Sleep(500);
  EXPECT_TRUE(guidriver::Inspect(stop).enabled) << "back from another program";

  ShowWindow(main, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([main] { return IsIconic(main) != FALSE; }));
  // Restoring from the task bar is the second way the activation comes back.
  ShowWindow(main, SW_RESTORE);
  ASSERT_TRUE(WaitUntil([main] { return !IsIconic(main) && GetForegroundWindow() == main; }));
  Sleep(500);
  EXPECT_TRUE(guidriver::Inspect(stop).enabled) << "back from the task bar";

  // Breaks the stalled 2203 connection, so the client shows its download error dialog.
  release2203_ = true;
  guidriver::MessageBoxInfo box;
  ASSERT_TRUE(guidriver::ReadMessageBox(guidriver::WaitForMessageBox(first_.Id(), kStepMs), box)) << "no dialog";
  // rfind with position 0 checks that the text starts with the expected message.
  EXPECT_EQ(box.text.rfind("Chyba při \"stažení\" souboru  \"UpgKelmWageLite2203.exe\"  !\r", 0), 0u) << box.text;
  ASSERT_TRUE(guidriver::AnswerMessageBox(box.hwnd, "OK"));
  // After OK the client goes on to the 2202 package; the activation that returns from its own
  // dialog should leave the stop button disabled.
  ASSERT_TRUE(WaitUntil([&] { return Requested("UpgKelmWageLite2202.exe"); }));
  Sleep(500);
  EXPECT_FALSE(guidriver::Inspect(stop).enabled) << "back from the program's own dialog";
}

// A second start while the first copy shows a dialog, minimised behind another program: the first comes
// back with its dialog in front.
TEST_F(ClientE2e, SecondCopyBringsBackTheFirstWithItsDialog) {
  // The module index lists no packages, so the search ends in the "no updates" message.
  Serve("[UPGRADE]\r\n");
  ASSERT_TRUE(first_.Start(exe_, "/AGE=WageLite /BLD=00002.00002.00000.00001"));
  HWND main = WaitForMainWindow(first_);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(guidriver::Click(guidriver::FindControl(main, "Button", "Vyhledat dostupné aktualizace programu  \"wages\"")));
  guidriver::MessageBoxInfo box;
  ASSERT_TRUE(guidriver::ReadMessageBox(guidriver::WaitForMessageBox(first_.Id(), kStepMs), box)) << "no dialog";
  EXPECT_EQ(box.text, "Nejsou dostupné žádné aktualizace programu.");

  OtherProgram other;
  ASSERT_TRUE(BringToFront(other.Hwnd()));
  ShowWindow(main, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([main] { return IsIconic(main) != FALSE; }));

  ASSERT_TRUE(second_.Start(exe_, "/AGE=Wage /BLD=2201"));
  DWORD code = 1;
  ASSERT_TRUE(second_.Wait(kStartMs, &code)) << "the second copy did not end";
  EXPECT_EQ(code, 0u);
  // The first copy must be restored and its message box, not the main window, must hold the
  // foreground.
  EXPECT_TRUE(WaitUntil([&] { return !IsIconic(main) && GetForegroundWindow() == box.hwnd; }))
      << "minimised: " << IsIconic(main) << ", in front: " << guidriver::WindowText(GetForegroundWindow());
  CreateDirectoryW(guidriver::Widen(WinePath(ZORVO_BINARY_DIR "/screenshots")).c_str(), nullptr);
  guidriver::Screenshot(nullptr, WinePath(ZORVO_BINARY_DIR "/screenshots/client_second_copy_with_dialog.bmp"));

  ASSERT_TRUE(guidriver::AnswerMessageBox(box.hwnd, "OK"));
  // Answering the "no updates" message ends the first copy.
  ASSERT_TRUE(first_.Wait(kStepMs, &code)) << "the search that found nothing closes the window";
}

// Closed during a transfer, the first copy takes a while to end; a copy started at once shows its window.
TEST_F(ClientE2e, QuickRestartAfterCloseShowsAWindow) {
  HWND main = StartStalledDownload(first_);
  ASSERT_NE(main, nullptr);
  PostMessageW(main, WM_CLOSE, 0, 0);
  // Only the window is gone; the first process can still be finishing the interrupted transfer
  // when the second copy starts.
  ASSERT_TRUE(guidriver::WaitForWindowGone(main, kStepMs));
  ASSERT_TRUE(second_.Start(exe_, "/AGE=WageLite /BLD=00002.00002.00000.00001"));
  // Started in that gap, the new copy must still show its main window rather than end as a second
  // copy.
  EXPECT_NE(WaitForMainWindow(second_), nullptr);
}

// The Upgrade folder of a suite under "Program Files", started without elevation: one message names it
// (locked_folders.sh locks it). Where Wine offers elevation, "Ano" starts the program again with the
// same command line.
TEST_F(ClientE2e, UpgradeFolderWithoutRightsIsNamedAtStart) {
  test::LoopbackServers locked;
  std::string whyNot;
  // Without the locked-folder setup the test is skipped with the reason it gives.
  if (!locked.Load(ZORVO_LOCKED_INFO, whyNot)) GTEST_SKIP() << whyNot;
  const std::string prg = WinePath(locked.Get("root")) + "\\suite\\Prg\\";
  exe_ = prg + "ZorvoWebUpdate.exe";
  ASSERT_TRUE(CopyFileW(guidriver::Widen(kBuiltExe).c_str(), guidriver::Widen(exe_).c_str(), FALSE)) << exe_;

  ASSERT_TRUE(first_.Start(exe_, "/AGE=Wage /BLD=2201"));
  guidriver::MessageBoxInfo box;
  ASSERT_TRUE(guidriver::ReadMessageBox(guidriver::WaitForMessageBox(first_.Id(), kStartMs), box)) << "no message";
  // The message names the path as built from the program's folder, with "..\Upgrade\" appended
  // unresolved.
  const std::string message = "Do adresáře \"" + prg + "..\\Upgrade\\\" nelze zapisovat  !\r";
  EXPECT_EQ(box.text.rfind(message, 0), 0u) << box.text;
  CreateDirectoryW(guidriver::Widen(WinePath(ZORVO_BINARY_DIR "/screenshots")).c_str(), nullptr);
  guidriver::Screenshot(box.hwnd, WinePath(ZORVO_BINARY_DIR "/screenshots/client_upgrade_folder_rights.bmp"));
  // An OK-only box means no elevation is offered; the program then goes on to its window.
  if (box.buttons == std::vector<std::string>{"OK"}) {
    EXPECT_EQ(box.title, "Chyba");
    ASSERT_TRUE(guidriver::AnswerMessageBox(box.hwnd, "OK"));
    EXPECT_NE(WaitForMainWindow(first_), nullptr) << "the program goes on";
    return;
  }
  // Otherwise the box offers elevation with Ano and Ne.
  ASSERT_EQ(box.buttons, (std::vector<std::string>{"Ano", "Ne"}));
  EXPECT_EQ(box.title, "Upozornění");
  EXPECT_NE(box.text.find("\r\rSpustit program znovu s právy správce ?"), std::string::npos) << box.text;
  ASSERT_TRUE(guidriver::AnswerMessageBox(box.hwnd, "Ano"));
  DWORD code = 1;
  // After Ano the first copy exits and the elevated one takes over.
  ASSERT_TRUE(first_.Wait(kStepMs, &code)) << "the first copy gives way to the elevated one";
  // The elevated copy (a process of its own) meets the same folder: "Ne" lets it go on to its window.
  HWND again = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    guidriver::MessageBoxInfo next;
    // Searched with 0 for the process, since the elevated copy's process id is not known to the
    // test.
    again = guidriver::FindTopLevel(0, "Upozornění", "#32770");
    return again && guidriver::ReadMessageBox(again, next) && next.text.rfind(message, 0) == 0;
  })) << "no elevated copy";
  ASSERT_TRUE(guidriver::AnswerMessageBox(again, "Ne"));
  HWND main = guidriver::WaitForTopLevel(0, "Zorvo web update", "TMainForm", kStartMs);
  ASSERT_NE(main, nullptr) << "the elevated copy shows no window";
  // The search button naming the module shows that the elevated copy got the same command line.
  EXPECT_NE(guidriver::FindControl(main, "Button", "Vyhledat dostupné aktualizace programu  \"wages\""), nullptr)
      << "the same command line";
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(guidriver::WaitForWindowGone(main, kStepMs));
}

}  // namespace
