// The message loop, the pump used during long work, the application-wide hook, and the application's
// way back to the front.
#include "platform/app.h"

#include <utility>

#include "platform/pump.h"
#include "platform/ui/window.h"
#include "platform/win32/ui/callback_guard.h"
#include "platform/win32/ui/kit.h"

namespace platform {
namespace {
MessageHook hook;
ui::Window* mainWindow = nullptr;
// The message the program's own loop is dispatching (already shown to the hook), while it does.
const MSG* dispatching = nullptr;
// Registered window messages are numbered in this range.
constexpr UINT kFirstRegistered = 0xC000, kLastRegistered = 0xFFFF;

// False when the hook handled the message.
bool PassesHook(const MSG& msg) {
  if (!hook) return true;
  bool handled = false;
  hook(Message{msg.message, msg.wParam, msg.lParam}, handled);
  return !handled;
}

void Dispatch(MSG& msg) {
  if (!PassesHook(msg)) return;
  const MSG* outer = std::exchange(dispatching, &msg);
  // Tab, Enter and Escape work as in a dialog, within the window the message belongs to.
  HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (!top || !win32::ui::FromHwnd(top) || !IsDialogMessageW(top, &msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  dispatching = outer;
  // What a handler threw while the system had it run goes on from here.
  win32::ui::RethrowPending();
}

HWND MainHwnd() { return mainWindow ? win32::ui::Hwnd(*mainWindow) : nullptr; }
}  // namespace

namespace win32::ui {
bool HookTakesDispatched(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hook || message < kFirstRegistered || message > kLastRegistered || hwnd != MainHwnd()) return false;
  if (dispatching && dispatching->hwnd == hwnd && dispatching->message == message) return false;
  bool handled = false;
  hook(Message{message, wParam, lParam}, handled);
  return handled;
}
}  // namespace win32::ui

void SetMessageHook(MessageHook fn) { hook = std::move(fn); }

int RunApplication(ui::Window& window) {
  mainWindow = &window;
  window.Show();
  MSG msg{};
  int exitCode = 0;
  while (!window.Closed()) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      exitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (got == -1) break;
    Dispatch(msg);
  }
  window.Destroy();
  mainWindow = nullptr;
  return exitCode;
}

ui::Window* MainWindow() { return mainWindow; }

void ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The loop that owns the program must see it too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Dispatch(msg);
  }
}

void RestoreApplication() {
  HWND hwnd = MainHwnd();
  if (!hwnd || !IsIconic(hwnd)) return;
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  // A window that a modal dialog disabled may ignore the system command.
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  win32::ui::RethrowPending();  // the activation runs the form's handler
}

namespace {
struct InputSearch {
  HWND main;
  HWND found;
};

BOOL CALLBACK FindOwnedInput(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<InputSearch*>(data);
  if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return TRUE;
  for (HWND owner = GetWindow(hwnd, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER)) {
    if (owner != search->main) continue;
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The window that takes the user's input: the main window, or the dialog that disabled it.
HWND InputWindow(HWND main) {
  if (IsWindowEnabled(main)) return main;
  InputSearch search{main, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindOwnedInput, reinterpret_cast<LPARAM>(&search));
  return search.found ? search.found : main;
}
}  // namespace

void BringApplicationToFront() {
  if (HWND hwnd = MainHwnd()) {
    // With a dialog open, the dialog is what comes to the front (its owner comes along beneath it).
    HWND front = InputWindow(hwnd);
    SetForegroundWindow(front);
    BringWindowToTop(front);
  }
  win32::ui::RethrowPending();
}

namespace {
BOOL CALLBACK PutBackOnTop(HWND hwnd, LPARAM) noexcept {
  if (IsWindowVisible(hwnd) && (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST))
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}
}  // namespace

void RestoreTopMostWindows() { EnumThreadWindows(GetCurrentThreadId(), PutBackOnTop, 0); }

}  // namespace platform
