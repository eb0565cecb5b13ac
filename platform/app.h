#pragma once
// The application: its main window and message loop, the application-wide message hook, and bringing
// the program to the front.
#include <cstdint>
#include <functional>

namespace platform::ui {
class Window;
}

namespace platform {

struct Message {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Sees every message the loop (and ProcessMessages) takes before it is dispatched; setting handled keeps
// the message from being dispatched. One hook per program; an empty function removes it.
using MessageHook = std::function<void(const Message& message, bool& handled)>;
void SetMessageHook(MessageHook hook);

// Shows the main window and runs the message loop until the main window is closed, then destroys it
// (OnDestroy). Returns the process exit code.
int RunApplication(ui::Window& mainWindow);
// The main window while RunApplication runs, else nullptr.
ui::Window* MainWindow();

// Un-minimises the application's main window.
void RestoreApplication();
// Brings the application's main window to the foreground.
void BringApplicationToFront();
// Puts the program's top-most windows back on top after the application came back.
void RestoreTopMostWindows();

}  // namespace platform
