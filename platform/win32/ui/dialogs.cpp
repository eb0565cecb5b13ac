/*
 * Shows the program's simple message boxes. Each call first hands the message to the current
 * dialog redirect when one is set, and otherwise opens a system message box. MessageDlg takes its
 * title and icon from the dialog type, while PlainMessage shows no icon and is titled with the
 * program file's name.
 */
#include "platform/dialogs.h"

#include <windows.h>

#include "platform/app.h"
#include "platform/files.h"
#include "platform/ui/window.h"
#include "platform/win32/system/wide.h"
#include "platform/win32/ui/callback_guard.h"
#include "platform/win32/ui/kit.h"

namespace platform {
namespace {

// The main window owns the box only while it is showing; otherwise this thread's active window
// does, which may be none.
HWND Owner() {
  ui::Window* main = MainWindow();
  if (main && main->Showing()) return win32::ui::Hwnd(*main);
  return GetActiveWindow();
}

// The program's name without folder and extension, the title of the plain message box.
std::wstring ProgramTitle() {
  // For a path ending in \app.exe the title is app; a name without any dot is used whole, and a
  // path without a backslash is taken as the name.
  std::string path = ProgramFilePath();
  size_t slash = path.find_last_of('\\');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return win32::Widen(dot == std::string::npos ? name : name.substr(0, dot));
}

UINT Icon(DialogType type) {
  switch (type) {
    case DialogType::Warning: return MB_ICONWARNING;
    case DialogType::Error: return MB_ICONERROR;
    case DialogType::Information: return MB_ICONINFORMATION;
    case DialogType::Confirmation: return MB_ICONQUESTION;
  }
  return 0;
}

}  // namespace

void MessageDlg(const std::string& text, DialogType type) {
  if (const DialogRedirect& redirect = CurrentDialogRedirect()) {
    redirect(type, DialogTitle(type), text);
    return;
  }
  MessageBoxW(Owner(), win32::Widen(text).c_str(), win32::Widen(DialogTitle(type)).c_str(), MB_OK | Icon(type));
  win32::ui::RethrowPending();  // the box's own loop runs the program's windows too
}

void PlainMessage(const std::string& text) {
  if (const DialogRedirect& redirect = CurrentDialogRedirect()) {
    redirect(DialogType::Information, "", text);
    return;
  }
  MessageBoxW(Owner(), win32::Widen(text).c_str(), ProgramTitle().c_str(), MB_OK);
  win32::ui::RethrowPending();
}

}  // namespace platform
