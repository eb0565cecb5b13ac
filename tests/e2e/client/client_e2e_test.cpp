// ZorvoWebUpdate.exe itself, driven through its windows as a person would.
#include <gtest/gtest.h>

#include <string>

#include "client/util_kit.h"
#include "guidriver.h"
#include "tests/support/wine.h"

namespace {

using test::kStartMs;
using test::kStepMs;
using test::WinePath;

const std::string kBuiltExe = WinePath(ZORVO_BINARY_DIR "/client/ZorvoWebUpdate.exe");

class ClientE2e : public ::testing::Test {
 protected:
  // A suite folder of its own per test: <temp>\<test>\Prg\ZorvoWebUpdate.exe.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    suite_ = guidriver::Narrow(temp) + "zorvo_e2e_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    exe_ = suite_ + "\\Prg\\ZorvoWebUpdate.exe";
    CreateDirectoryW(guidriver::Widen(suite_).c_str(), nullptr);
    CreateDirectoryW(guidriver::Widen(suite_ + "\\Prg").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(guidriver::Widen(kBuiltExe).c_str(), guidriver::Widen(exe_).c_str(), FALSE)) << kBuiltExe;
  }
  void TearDown() override {
    first_.Kill();
    second_.Kill();
  }

  // Waits for the main window; fails naming any message box that shows instead.
  HWND WaitForMainWindow(guidriver::Process& process) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kStartMs) {
      if (HWND hwnd = guidriver::FindTopLevel(process.Id(), "Zorvo web update", "TMainForm")) return hwnd;
      guidriver::MessageBoxInfo box;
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
};

TEST_F(ClientE2e, VersionResourceIsReadFromTheFile) {
  client::TVerzePgmuInfo info;
  client::ReadVersionInfo(exe_, info);
  EXPECT_EQ(info.FileVersion, "2.2.0.1");
  EXPECT_EQ(client::NormalizeVersion(info.FileVersion), "00002.00002.00000.00001");
  EXPECT_EQ(info.OriginalFilename, "ZorvoWebUpdate.exe");
}

TEST_F(ClientE2e, StartWithoutBuildShowsRefusalAndEnds) {
  ASSERT_TRUE(first_.Start(exe_, "/AGE=Wage"));
  HWND box = guidriver::WaitForMessageBox(first_.Id(), kStartMs);
  guidriver::MessageBoxInfo info;
  ASSERT_TRUE(guidriver::ReadMessageBox(box, info)) << "no message box";
  EXPECT_EQ(info.text, "Program musí být spuštěn prostřednictvím programové aplikace Zorvo-Kelm !");
  EXPECT_EQ(info.title, "ZorvoWebUpdate");
  ASSERT_EQ(info.buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(guidriver::FindTopLevel(first_.Id(), "Zorvo web update"), nullptr);
  ASSERT_TRUE(guidriver::AnswerMessageBox(box, "OK"));
  DWORD code = 1;
  ASSERT_TRUE(first_.Wait(kStepMs, &code)) << "still running after the message";
  EXPECT_EQ(code, 0u);
  // The Upgrade folder is not created by a refused start.
  EXPECT_EQ(GetFileAttributesW(guidriver::Widen(suite_ + "\\Upgrade").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ClientE2e, MainWindowSecondCopyAndClose) {
  ASSERT_TRUE(first_.Start(exe_, "/AGE=WageLite /BLD=2201 /KEY=x"));
  HWND main = WaitForMainWindow(first_);
  ASSERT_NE(main, nullptr);

  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, 462);
  EXPECT_EQ(client.bottom, 302);

  const auto controls = guidriver::ListControls(main);
  auto find = [&](const std::string& cls, const std::string& text) -> const guidriver::ControlInfo* {
    for (const auto& c : controls)
      if (c.className == cls && c.text == text) return &c;
    return nullptr;
  };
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
  EXPECT_NE(GetFileAttributesW(guidriver::Widen(suite_ + "\\Upgrade").c_str()), INVALID_FILE_ATTRIBUTES);

  CreateDirectoryW(guidriver::Widen(WinePath(ZORVO_BINARY_DIR "/screenshots")).c_str(), nullptr);
  const std::string shot = WinePath(ZORVO_BINARY_DIR "/screenshots/client_main_window.bmp");
  EXPECT_TRUE(guidriver::Screenshot(main, shot)) << shot;

  // A second copy ends at once without a window and brings the first back from the task bar.
  ShowWindow(main, SW_MINIMIZE);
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

}  // namespace
