#pragma once
// Inside the win32 widget kit: native window creation, the window procedure shared by the top-level
// windows and the container panels (pages, group boxes, page controls), fonts and cursors.
#include <windows.h>

#include <string>

#include "platform/ui/control.h"

namespace platform::win32::ui {

using platform::ui::Control;

// Window class of the container panels.
inline constexpr wchar_t kPanelClass[] = L"ZorvoPanel";

HINSTANCE Instance();
// Loads the common controls and registers the kit's classes once.
void InitKit();
void RegisterTopLevelClass(const std::wstring& className);

inline HWND Hwnd(const Control& control) { return static_cast<HWND>(control.Native()); }
// The control a native window belongs to, or nullptr.
Control* FromHwnd(HWND hwnd);
void Bind(HWND hwnd, Control* control);

// The native parent for a child of control (a group box's children sit on its panel).
HWND ContainerOf(const Control* parent);
HWND CreateChild(Control* control, Control* parent, const wchar_t* windowClass, const std::string& text,
                 DWORD style, DWORD exStyle = 0);
HFONT KitFont(bool bold);
HCURSOR CursorHandle(platform::ui::Cursor cursor);

LRESULT CALLBACK KitWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The loops of message boxes, dialogs and the folder browser dispatch without the application's message
// hook. A registered message that such a loop dispatches to the main window (a second copy's broadcast)
// goes to the hook here; true when the hook handled it. Messages of the program's own loop were shown to
// the hook before dispatch and are not shown again.
bool HookTakesDispatched(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::win32::ui
