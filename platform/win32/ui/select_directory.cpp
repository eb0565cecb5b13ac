// The shell's folder browser behind the installer's "...vyhledat" button.
#include <windows.h>

#include <shlobj.h>

#include "platform/app.h"
#include "platform/files.h"
#include "platform/query_dialogs.h"
#include "platform/ui/window.h"
#include "platform/win32/system/wide.h"
#include "platform/win32/ui/callback_guard.h"
#include "platform/win32/ui/kit.h"

namespace platform {
namespace {

// Carries the start folder and the modal loop from SelectDirectory to OnBrowseEvent through
// BROWSEINFOW::lParam; it lives on SelectDirectory's stack, which outlasts the dialog because
// SHBrowseForFolderW returns only when the dialog closes.
struct BrowseStart {
  std::wstring folder;  // empty: open without a selection
  win32::ui::ModalLoop loop;
};

void Initialize(HWND dialog, const BrowseStart& start) {
  // Centred on the screen that shows the main window.
  HWND main = MainWindow() ? win32::ui::Hwnd(*MainWindow()) : nullptr;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // The monitor showing the main window is used, or the dialog's own when there is none;
  // MONITOR_DEFAULTTONEAREST keeps the lookup from ever yielding no monitor.
  GetMonitorInfoW(MonitorFromWindow(main ? main : dialog, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT r;
  GetWindowRect(dialog, &r);
  const RECT& area = monitor.rcWork;
  // Half the spare width and height go on each side, e.g. a work area 0..1920 wide and a 600-pixel
  // dialog give left = (1920 - 600) / 2 = 660; a dialog larger than the work area gets a smaller
  // origin than the area's.
  SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - (r.right - r.left)) / 2,
               area.top + (area.bottom - area.top - (r.bottom - r.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // wParam TRUE tells the shell that lParam is a path string rather than an item ID list.
  if (!start.folder.empty()) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start.folder.c_str()));
}

int CALLBACK OnBrowseEvent(HWND dialog, UINT message, LPARAM, LPARAM data) {
  // Only BFFM_INITIALIZED is handled; every other notification returns 0 untouched.
  if (message != BFFM_INITIALIZED) return 0;
  auto* start = reinterpret_cast<BrowseStart*>(data);
  start->loop.Attach(dialog);
  // Initialize runs inside Guarded with 0 as its fallback result; SelectDirectory calls
  // RethrowPending only after the dialog, the error mode and OLE are back to normal.
  return win32::ui::Guarded(0, [&] {
    Initialize(dialog, *start);
    return 0;
  });
}

}  // namespace

bool SelectDirectory(const std::string& instruction, const std::string& startFolder, std::string& folder) {
  BrowseStart start;
  // An empty or nonexistent start folder leaves start.folder empty, so the dialog opens with no
  // selection.
  if (!startFolder.empty() && DirectoryExists(startFolder)) start.folder = win32::Widen(startFolder);
  const std::wstring title = win32::Widen(instruction);
  // The new dialog style needs OLE on this thread.
  const HRESULT ole = OleInitialize(nullptr);
  // SEM_FAILCRITICALERRORS keeps the system's critical-error boxes away while the tree is browsed;
  // the previous mode is restored as soon as the dialog returns.
  const UINT oldErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  BROWSEINFOW info{};
  info.hwndOwner = MainWindow() ? win32::ui::Hwnd(*MainWindow()) : GetActiveWindow();
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
  info.lpfn = OnBrowseEvent;
  info.lParam = reinterpret_cast<LPARAM>(&start);
  // Null when the dialog is cancelled.
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  SetErrorMode(oldErrorMode);
  bool confirmed = false;
  if (chosen) {
    wchar_t path[MAX_PATH * 2] = {};
    // An item with no file-system path leaves folder unchanged and the result false; the ID list
    // is freed either way.
    if (SHGetPathFromIDListW(chosen, path)) {
      folder = win32::Narrow(path);
      confirmed = true;
    }
    CoTaskMemFree(chosen);
  }
  // Only a successful OleInitialize (S_OK or S_FALSE) is balanced by OleUninitialize.
  if (SUCCEEDED(ole)) OleUninitialize();
  win32::ui::RethrowPending();
  return confirmed;
}

}  // namespace platform
