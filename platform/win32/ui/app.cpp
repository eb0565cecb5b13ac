// The message loop, the pump used during long work, the application-wide hook, and the application's
// way back to the front.
#include "platform/app.h"

#include "platform/pump.h"
#include "platform/ui/window.h"
#include "platform/win32/ui/callback_guard.h"
#include "platform/win32/ui/kit.h"

namespace platform {
namespace {
MessageHook hook;
ui::Window* mainWindow = nullptr;

// False when the hook handled the message.
bool PassesHook(const MSG& msg) {
  if (!hook) return true;
  bool handled = false;
  hook(Message{msg.message, msg.wParam, msg.lParam}, handled);
  return !handled;
}

void Dispatch(MSG& msg) {
  if (!PassesHook(msg)) return;
  // Tab, Enter and Escape work as in a dialog, within the window the message belongs to.
  HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (!(top && win32::ui::FromHwnd(top) && IsDialogMessageW(top, &msg))) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // What a handler threw while the system had it run goes on from here.
  win32::ui::RethrowPending();
}

HWND MainHwnd() { return mainWindow ? win32::ui::Hwnd(*mainWindow) : nullptr; }
}  // namespace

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
  if (HWND hwnd = MainHwnd(); hwnd && IsIconic(hwnd)) SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  win32::ui::RethrowPending();  // the activation runs the form's handler
}

void BringApplicationToFront() {
  if (HWND hwnd = MainHwnd()) {
    SetForegroundWindow(hwnd);
    BringWindowToTop(hwnd);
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
