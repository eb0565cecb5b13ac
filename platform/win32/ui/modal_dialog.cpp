/*
 * Runs a modal dialog from an in-memory template with no controls. Run fills the template, picks
 * the owner and passes a DialogStart block to DialogBoxIndirectParamW. On WM_INITDIALOG the
 * procedure attaches the dialog to the ModalLoop, stores the ModalDialog pointer in DWLP_USER,
 * sets the caption and calls OnInit. OnInit creates controls with AddControl, sized by
 * MeasureText, and places the window with SizeAndCentre. Later commands reach OnCommand through
 * the stored pointer, and both virtual calls run inside Guarded.
 */
#include "platform/win32/ui/modal_dialog.h"

#include "platform/app.h"
#include "platform/ui/window.h"
#include "platform/win32/system/wide.h"
#include "platform/win32/ui/callback_guard.h"
#include "platform/win32/ui/kit.h"

namespace platform::win32::ui {
namespace {
HWND OwnerWindow() {
  platform::ui::Window* main = platform::MainWindow();
  if (main && main->Showing()) return Hwnd(*main);
  return GetActiveWindow();
}

// DLGTEMPLATE followed by empty menu, class and title entries, on a DWORD boundary.
struct alignas(4) EmptyTemplate {
  DLGTEMPLATE dialog;
  // Each zero WORD stands for no menu, the default dialog class and an empty title; the title is
  // set on WM_INITDIALOG.
  WORD menu, windowClass, title;
};

struct DialogStart {
  ModalDialog* self;
  const wchar_t* caption;
  ModalLoop* loop;
};
}  // namespace

INT_PTR ModalDialog::Run(const std::string& title) {
  EmptyTemplate layout{};
  layout.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // The size is in dialog units and lasts only until OnInit calls SizeAndCentre.
  layout.dialog.cx = 100;
  layout.dialog.cy = 50;
  InitKit();
  HWND owner = OwnerWindow();
  const std::wstring caption = Widen(title);
  ModalLoop loop;
  // The start block points into this stack frame, which outlives the dialog because
  // DialogBoxIndirectParamW returns only when the dialog ends.
  DialogStart start{this, caption.c_str(), &loop};
  const INT_PTR result =
      DialogBoxIndirectParamW(Instance(), &layout.dialog, owner, Procedure, reinterpret_cast<LPARAM>(&start));
  RethrowPending();
  return result;
}

INT_PTR CALLBACK ModalDialog::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* start = reinterpret_cast<DialogStart*>(lParam);
    // Registered first, so that a throwing OnInit ends this dialog.
    start->loop->Attach(dialog);
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(start->self));
    SetWindowTextW(dialog, start->caption);
    Guarded(0, [&] {
      start->self->OnInit(dialog);
      return 0;
    });
    return FALSE;  // OnInit has set the focus
  }
  // Before WM_INITDIALOG the slot is zero, so earlier messages get the default handling.
  auto* self = reinterpret_cast<ModalDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Commands without a control handle and button clicks reach OnCommand; other notifications, such
  // as an edit's changes, do not.
  if (message == WM_COMMAND && self && (lParam == 0 || HIWORD(wParam) == BN_CLICKED)) {
    Guarded(0, [&] {
      self->OnCommand(dialog, LOWORD(wParam));
      return 0;
    });
    return TRUE;
  }
  return FALSE;
}

HWND ModalDialog::AddControl(HWND dialog, const wchar_t* windowClass, const std::string& text, DWORD style, int id,
                             const RECT& bounds, DWORD exStyle) {
  HWND hwnd = CreateWindowExW(exStyle, windowClass, Widen(text).c_str(), style | WS_CHILD | WS_VISIBLE, bounds.left,
                              bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(KitFont(false)), FALSE);
  return hwnd;
}

SIZE ModalDialog::MeasureText(const std::string& text, int maxWidth) {
  HDC dc = GetDC(nullptr);
  // The dialog font is selected, so the size matches the controls that AddControl creates.
  HGDIOBJ old = SelectObject(dc, KitFont(false));
  RECT r{0, 0, maxWidth, 0};
  const std::wstring wide = Widen(text);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void ModalDialog::SizeAndCentre(HWND dialog, int clientWidth, int clientHeight) {
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  RECT over;
  platform::ui::Window* main = platform::MainWindow();
  if (main && main->Showing())
    GetWindowRect(Hwnd(*main), &over);
  else
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
  // Over a 1000-pixel-wide area, a 300-pixel dialog starts at left + 350. A dialog wider than the
  // area gets a negative offset.
  SetWindowPos(dialog, nullptr, over.left + (over.right - over.left - width) / 2,
               over.top + (over.bottom - over.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace platform::win32::ui
