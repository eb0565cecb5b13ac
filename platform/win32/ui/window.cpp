/*
 * Creates and drives the top-level native window behind Window. The constructor registers a class
 * named after the window, creates the window hidden and binds it to this object. Caption, client
 * size and frame kind are kept in fields and then pushed to the handle, so SetDialogFrame can swap
 * styles and reapply the stored client size through SetClientSize. ShowNative centres when asked,
 * shows and activates the window, and it and Minimize call RethrowPending because form handlers
 * run during those calls.
 */
#include "platform/ui/window.h"

#include "platform/app.h"
#include "platform/win32/system/wide.h"
#include "platform/win32/ui/callback_guard.h"
#include "platform/win32/ui/kit.h"

namespace platform::ui {

namespace {
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
constexpr DWORD kDialogStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kDialogExStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
}  // namespace

// The window class is "T" followed by the window's name, as the class library names its forms' classes.
Window::Window(std::string name) : Control(nullptr, std::move(name)) {
  const std::wstring className = win32::Widen("T" + Name());
  win32::ui::RegisterTopLevelClass(className);
  HWND hwnd = CreateWindowExW(kExStyle, className.c_str(), L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 320, 240,
                              nullptr, nullptr, win32::ui::Instance(), nullptr);
  win32::ui::Bind(hwnd, this);
  SetNative(hwnd);
  // Created hidden; ShowNative is what makes it visible.
  SetVisible(false);
}

void Window::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (HWND hwnd = win32::ui::Hwnd(*this)) SetWindowTextW(hwnd, win32::Widen(caption).c_str());
}

void Window::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  RECT r{0, 0, width, height};
  // AdjustWindowRectEx turns the stored client size into the outer size for whichever frame is
  // current, so the client area, not the outer window, keeps the requested size.
  AdjustWindowRectEx(&r, dialogFrame_ ? kDialogStyle : kStyle, FALSE, dialogFrame_ ? kDialogExStyle : kExStyle);
  if (HWND hwnd = win32::ui::Hwnd(*this))
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::SetDialogFrame(bool dialogFrame) {
  dialogFrame_ = dialogFrame;
  HWND hwnd = win32::ui::Hwnd(*this);
  // Only WS_VISIBLE and WS_DISABLED carry over; every other style bit comes fresh from kStyle or
  // kDialogStyle.
  const LONG_PTR state = GetWindowLongPtrW(hwnd, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED);
  SetWindowLongPtrW(hwnd, GWL_STYLE, state | (dialogFrame ? kDialogStyle : kStyle));
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, dialogFrame ? kDialogExStyle : kExStyle);
  // The new frame has different border widths, so the outer size is recomputed from the stored
  // client size.
  SetClientSize(clientWidth_, clientHeight_);
  // The styles set above do not take effect until SWP_FRAMECHANGED makes the window recalculate
  // its frame.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Window::ShowNative() {
  HWND hwnd = win32::ui::Hwnd(*this);
  if (centered_) {
    RECT window, screen;
    GetWindowRect(hwnd, &window);
    // SPI_GETWORKAREA gives the primary monitor's work area, whichever monitor the window is on.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
    const int w = window.right - window.left, h = window.bottom - window.top;
    SetWindowPos(hwnd, nullptr, screen.left + (screen.right - screen.left - w) / 2,
                 screen.top + (screen.bottom - screen.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetVisible(true);
  UpdateWindow(hwnd);
  SetForegroundWindow(hwnd);
  win32::ui::RethrowPending();  // the activation runs the form's handler
}

// Closing the main window ends the message loop.
void Window::CloseNative() {
  // Closing any other window does not end the message loop.
  if (MainWindow() == this) PostQuitMessage(0);
}

bool Window::Minimized() const { return IsIconic(win32::ui::Hwnd(*this)) != FALSE; }
void Window::Minimize() {
  ShowWindow(win32::ui::Hwnd(*this), SW_MINIMIZE);
  win32::ui::RethrowPending();
}
bool Window::Active() const { return GetActiveWindow() == win32::ui::Hwnd(*this); }

void Window::Activated() {
  if (OnActivate) OnActivate();
}

}  // namespace platform::ui
