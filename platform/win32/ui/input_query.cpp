// The single-line input box: a prompt, an edit holding the proposed value, "OK" and "Zpět".
#include <windows.h>

#include <algorithm>

#include "platform/query_dialogs.h"
#include "platform/win32/system/wide.h"
#include "platform/win32/ui/modal_dialog.h"

namespace platform {
namespace {

constexpr int kMargin = 8, kEditId = 100, kButtonWidth = 75, kButtonHeight = 25, kWidth = 300;

// Lays out the prompt, edit and buttons top to bottom at a fixed 300-pixel client width, and
// writes the edit's text into the referenced string only when OK is pressed.
class InputBox : public win32::ui::ModalDialog {
 public:
  InputBox(const std::string& prompt, std::string& value) : prompt_(prompt), value_(value) {}

 protected:
  void OnInit(HWND dialog) override {
    const SIZE prompt = MeasureText(prompt_, kWidth - 2 * kMargin);
    AddControl(dialog, L"STATIC", prompt_, SS_LEFT | SS_NOPREFIX, 0xFFFF,
               RECT{kMargin, kMargin, kMargin + prompt.cx, kMargin + prompt.cy});
    // For a prompt 15 pixels high, the edit starts at 8 + 15 + 4 = 27 and the buttons at 27 + 21 +
    // 12 = 60.
    const int editTop = kMargin + prompt.cy + 4;
    HWND edit = AddControl(dialog, L"EDIT", value_, ES_AUTOHSCROLL | WS_TABSTOP, kEditId,
                           RECT{kMargin, editTop, kWidth - kMargin, editTop + 21}, WS_EX_CLIENTEDGE);
    const int buttonsTop = editTop + 21 + 12;
    // The 75-pixel buttons sit 4 pixels either side of the centre: OK spans 71 to 146, Zpět 154 to
    // 229.
    const int okLeft = kWidth / 2 - kButtonWidth - 4;
    AddControl(dialog, L"BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK,
               RECT{okLeft, buttonsTop, okLeft + kButtonWidth, buttonsTop + kButtonHeight});
    AddControl(dialog, L"BUTTON", "Zpět", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL,
               RECT{kWidth / 2 + 4, buttonsTop, kWidth / 2 + 4 + kButtonWidth, buttonsTop + kButtonHeight});
    SizeAndCentre(dialog, kWidth, buttonsTop + kButtonHeight + kMargin);
    SetFocus(edit);
    // The whole proposed value is selected, so typing replaces it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
  }

  void OnCommand(HWND dialog, int id) override {
    if (id == IDOK) {
      HWND edit = GetDlgItem(dialog, kEditId);
      const int length = GetWindowTextLengthW(edit);
      // One extra character is allotted for the terminator GetWindowTextW writes; a failed read
      // (got 0 or less) gives an empty value.
      std::wstring text(static_cast<size_t>(length) + 1, L'\0');
      const int got = GetWindowTextW(edit, text.data(), length + 1);
      value_ = win32::Narrow(text.data(), static_cast<size_t>(std::max(got, 0)));
      EndDialog(dialog, IDOK);
    } else if (id == IDCANCEL) {
      EndDialog(dialog, IDCANCEL);
    }
  }

 private:
  std::string prompt_;
  std::string& value_;
};

}  // namespace

bool InputQuery(const std::string& title, const std::string& prompt, std::string& value) {
  // The box edits a copy, so Esc, the close box or Zpět leave the caller's value unchanged.
  std::string edited = value;
  InputBox box(prompt, edited);
  if (box.Run(title) != IDOK) return false;
  value = edited;
  return true;
}

}  // namespace platform
