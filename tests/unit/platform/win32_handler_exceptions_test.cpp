// A handler that throws while the system runs it (a posted click, a dialog, a transfer's pump): the
// exception comes back out of the call that entered the system, and the program's own error path
// takes it. The same in both Windows builds, so this x86_64 run shows what the i686 programs do.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "net/http_client.h"
#include "net/messages.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/query_dialogs.h"
#include "platform/ui/button.h"
#include "platform/ui/window.h"
#include "platform/win32/ui/modal_dialog.h"
#include "tests/support/script_server.h"
#include "unzip/extractor.h"

namespace {

using platform::ui::Button;
using platform::ui::Window;

struct ThrowForm : Window {
  ThrowForm() : Window("ThrowForm") {
    SetCaption("Obsluha, která hází");
    SetClientSize(200, 80);
    press.SetBounds({8, 8, 100, 24});
    Created();
    Show();
  }
  // The click as the system delivers it: a posted command from the button to its window.
  void PostClick() {
    HWND button = static_cast<HWND>(press.Native());
    PostMessageW(static_cast<HWND>(Native()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }
  Button press{this, "press", "Stiskni"};
};

// Runs fn and returns what it threw as text, or "" when it returned.
template <typename Fn>
std::string ThrownBy(Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

BOOL CALLBACK CountDialog(HWND hwnd, LPARAM data) noexcept {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  if (IsWindowVisible(hwnd) && lstrcmpW(name, L"#32770") == 0) ++*reinterpret_cast<int*>(data);
  return TRUE;
}

// Our own dialog windows still on screen (the dialog class), which a thrown handler must have ended.
int OpenDialogs() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountDialog, reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST(HandlerExceptions, PumpThrowsWhatTheHandlerThrewAndKeepsWorking) {
  ThrowForm form;
  form.press.OnClick = [] { throw std::runtime_error("stisk selhal"); };
  form.PostClick();
  EXPECT_EQ(ThrownBy([] { platform::ProcessMessages(); }), "stisk selhal");

  // Nothing stays pending: the next pump is quiet and clicks work again.
  int presses = 0;
  form.press.OnClick = [&] { ++presses; };
  EXPECT_EQ(ThrownBy([] { platform::ProcessMessages(); }), "");
  form.PostClick();
  platform::ProcessMessages();
  EXPECT_EQ(presses, 1);

  // A handler that pumps itself: the inner handler's exception passes through the outer one.
  bool outerFinished = false;
  Button inner(&form, "inner", "Vnitřní");
  inner.OnClick = [] { throw std::runtime_error("vnitřní"); };
  form.press.OnClick = [&] {
    HWND button = static_cast<HWND>(inner.Native());
    PostMessageW(static_cast<HWND>(form.Native()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    platform::ProcessMessages();
    outerFinished = true;
  };
  form.PostClick();
  EXPECT_EQ(ThrownBy([] { platform::ProcessMessages(); }), "vnitřní");
  EXPECT_FALSE(outerFinished);
}

// A dialog whose own procedure throws, at its start or at a command.
class ThrowingDialog : public platform::win32::ui::ModalDialog {
 public:
  explicit ThrowingDialog(bool inInit) : inInit_(inInit) {}

 protected:
  void OnInit(HWND dialog) override {
    if (inInit_) throw std::runtime_error("start");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  void OnCommand(HWND, int) override { throw std::runtime_error("příkaz"); }

 private:
  bool inInit_;
};

TEST(HandlerExceptions, DialogEndsAndItsCallerThrows) {
  ThrowForm form;
  for (const bool inInit : {true, false}) {
    SCOPED_TRACE(inInit ? "OnInit" : "OnCommand");
    ThrowingDialog dialog(inInit);
    EXPECT_EQ(ThrownBy([&] { dialog.Run("Dialog"); }), inInit ? "start" : "příkaz");
    EXPECT_EQ(OpenDialogs(), 0);
  }

  // A handler of the program's window run by the question box's own loop ends the box.
  form.press.OnClick = [] { throw std::runtime_error("během otázky"); };
  form.PostClick();
  EXPECT_EQ(ThrownBy([] { platform::LocalMessageDlg("Pokračovat?", platform::DialogType::Confirmation,
                                                    platform::ButtonBit(platform::mrYes) |
                                                        platform::ButtonBit(platform::mrNo), 0, 0); }),
            "během otázky");
  EXPECT_EQ(OpenDialogs(), 0);
  EXPECT_TRUE(IsWindowEnabled(static_cast<HWND>(form.Native())));

  form.PostClick();
  std::string value = "beze změny";
  EXPECT_EQ(ThrownBy([&] { platform::InputQuery("Heslo", "Zadejte heslo:", value); }), "během otázky");
  EXPECT_EQ(value, "beze změny");
  EXPECT_EQ(OpenDialogs(), 0);
}

// A Windows path text of a new empty folder, ending with a backslash.
std::string NewTempFolder(const char* name) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::wstring folder = std::wstring(base) + L"zorvo_" + std::wstring(name, name + strlen(name)) + L"_" +
                        std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  std::string narrow(folder.begin(), folder.end());  // ASCII only
  return narrow;
}

TEST(HandlerExceptions, ExtractionLeavesNoPartialFileAndPassesTheExceptionOn) {
  ThrowForm form;
  const std::string folder = NewTempFolder("extract");
  const std::string target = folder + "prose_cp1250.txt";
  form.press.OnClick = [] { throw std::runtime_error("přerušeno obsluhou"); };
  // The click arrives a third into the entry (stored, 300000 bytes: many refills, a pump at each), when
  // part of the file has been written.
  uint16_t lastPercent = 0;
  auto progress = [&](int16_t, uint16_t* percent) {
    if (lastPercent < 30 && *percent >= 30) form.PostClick();
    lastPercent = *percent;
  };
  unzip::EngineCallbacks callbacks;
  callbacks.pump = [] { platform::ProcessMessages(); };
  unzip::Extractor engine(callbacks);
  // The installer's flow catches std::exception from the engine and reports it.
  EXPECT_EQ(ThrownBy([&] {
              engine.ExtractEntry(ZORVO_SOURCE_DIR "/tests/fixtures/m0_stored.zip", target, 0x20, 0, progress, 1);
            }),
            "přerušeno obsluhou");
  EXPECT_GE(lastPercent, 30);
  EXPECT_LT(lastPercent, 100);
  EXPECT_FALSE(platform::FileExists(target));
  RemoveDirectoryW(std::wstring(folder.begin(), folder.end()).c_str());
}

TEST(HandlerExceptions, TransferFailsWithAReadableErrorAndTheNextOneWorks) {
  test::ScriptServer server([](test::ScriptConnection& c) {
    if (c.Index() == 0) {
      c.Stall();  // the client waits in slices and pumps
    } else {
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    }
  });
  ThrowForm form;
  form.press.OnClick = [] { throw std::runtime_error("během přenosu"); };
  net::HttpClient http;
  http.events.pump = [] { platform::ProcessMessages(); };
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/index.txt";

  form.PostClick();
  net::StringSink failed;
  const net::HttpResult result = http.Get(url, failed);
  EXPECT_EQ(result.kind, net::HttpErrorKind::Network);
  EXPECT_EQ(result.errorText, net::messages::kUnexpected);
  EXPECT_FALSE(http.Busy());

  net::StringSink body;
  EXPECT_TRUE(http.Get(url, body).Ok());
  EXPECT_EQ(body.text, "ok");
}

}  // namespace
