#pragma once
// Fonts and colours of the styled controls, created once per distinct font and kept for the program's life.
#include <windows.h>

#include "platform/ui/font.h"

namespace platform::win32::ui {

HFONT FontHandle(const platform::ui::Font& font);
// Gives a static control its own text colour, painted by its parent on WM_CTLCOLORSTATIC.
void SetTextColorOf(HWND control, uint32_t color);
// The control that takes the focus when the access key of this label is pressed (nullptr: none).
void SetFocusTargetOf(HWND label, HWND target);

}  // namespace platform::win32::ui
