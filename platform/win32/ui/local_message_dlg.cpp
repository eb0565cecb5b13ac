// The question box with Czech button captions and a default button the caller chooses.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/dialogs.h"
#include "platform/ui/control.h"
#include "platform/win32/ui/modal_dialog.h"

namespace platform {
namespace {

constexpr int kHelpId = 0x400;  // the help button's command; its result code would be 0
constexpr int kMargin = 12, kGap = 6, kButtonHeight = 23, kMinButtonWidth = 75, kMaxTextWidth = 400;

struct ButtonSpec {
  DialogResult result;
  const char* caption;
};
// In the order the platform's message dialogs place them.
constexpr ButtonSpec kButtons[] = {
    {mrYes, "&Ano"},        {mrNo, "&Ne"},         {mrOk, "&Pokračovat"},   {mrCancel, "&Zpět"},
    {mrAbort, "Př&erušit"}, {mrRetry, "&Opakovat"}, {mrIgnore, "&Ignorovat"}, {mrAll, "&Vše"},
    {mrNoToAll, "N&e všem"}, {mrYesToAll, "Ano &všem"}, {mrClose, "&Zrušit"},
};

LPCWSTR IconOf(DialogType type) {
  switch (type) {
    case DialogType::Warning: return IDI_WARNING;
    case DialogType::Error: return IDI_ERROR;
    case DialogType::Information: return IDI_INFORMATION;
    case DialogType::Confirmation: return IDI_QUESTION;
  }
  return IDI_INFORMATION;
}

// Builds the question box: the icon at the left, the wrapped message beside it, then one centred
// row of equal-width buttons in kButtons order with Help last. The default button and the Esc
// answer are chosen up front, and the dialog ends only with a result whose button is shown.
class QuestionBox : public win32::ui::ModalDialog {
 public:
  QuestionBox(const std::string& message, DialogType type, ButtonSet buttons, uint16_t defaultButton)
      : message_(message), type_(type), buttons_(buttons) {
    // The platform's own choice when the caller names none: OK, else yes, else retry.
    auto has = [&](DialogResult r) { return (buttons & ButtonBit(r)) != 0; };
    // A caller's default counts only if its button is in the set; for example, mrOk asked with Yes
    // and No falls back to mrYes.
    if (defaultButton != 0 && (buttons & ButtonBit(static_cast<DialogResult>(defaultButton))))
      default_ = defaultButton;
    else
      default_ = has(mrOk) ? mrOk : has(mrYes) ? mrYes : mrRetry;
    // Esc answers cancel, else no, else OK; a set without any of them ignores it.
    cancel_ = has(mrCancel) ? mrCancel : has(mrNo) ? mrNo : has(mrOk) ? mrOk : mrNone;
  }

 protected:
  void OnInit(HWND dialog) override {
    const SIZE text = MeasureText(message_, kMaxTextWidth);
    const int textLeft = kMargin + 32 + kMargin;
    HWND icon = AddControl(dialog, L"STATIC", "", SS_ICON, -1, RECT{kMargin, kMargin, kMargin + 32, kMargin + 32});
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IconOf(type_))), 0);
    AddControl(dialog, L"STATIC", message_, SS_LEFT | SS_NOPREFIX, 0xFFFF,
               RECT{textLeft, kMargin, textLeft + text.cx, kMargin + text.cy});

    std::vector<std::pair<int, std::string>> shown;
    for (const ButtonSpec& button : kButtons)
      if (buttons_ & ButtonBit(button.result)) shown.emplace_back(button.result, button.caption);
    // Bit 0 of the set asks for a Help button, whose command OnCommand ignores.
    if (buttons_ & 1u) shown.emplace_back(kHelpId, "&Help");
    int buttonWidth = kMinButtonWidth;
    // All buttons take the widest caption's width plus 16, and at least 75 pixels.
    for (const auto& button : shown) buttonWidth = std::max<int>(buttonWidth, MeasureText(button.second, 1000).cx + 16);
    // Three 75-pixel buttons give a row of 3 × 81 − 6 = 237 pixels. The dialog is the wider of
    // icon plus text and the row plus margins.
    const int row = static_cast<int>(shown.size()) * (buttonWidth + kGap) - kGap;
    const int width = std::max<int>(textLeft + text.cx + kMargin, row + 2 * kMargin);
    // The buttons start 16 pixels below whichever is taller, the 32-pixel icon or the text.
    const int top = std::max<int>(kMargin + 32, kMargin + text.cy) + 16;
    int left = (width - row) / 2;
    HWND focus = nullptr;
    for (const auto& [id, caption] : shown) {
      const bool isDefault = id == default_;
      HWND button = AddControl(dialog, L"BUTTON", caption, (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP,
                               id, RECT{left, top, left + buttonWidth, top + kButtonHeight});
      // The focus goes to the default button, or to the first button when none is default.
      if (isDefault || !focus) focus = button;
      left += buttonWidth + kGap;
    }
    // DM_SETDEFID names the id that Enter sends.
    if (default_) SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(default_), 0);
    SizeAndCentre(dialog, width, top + kButtonHeight + kMargin);
    if (focus) SetFocus(focus);
  }

  void OnCommand(HWND dialog, int id) override {
    if (id == kHelpId) return;
    // Esc and the close box send IDCANCEL. Without a Cancel button, this maps to the Esc answer
    // from the constructor, or does nothing when there is none.
    if (id == IDCANCEL && !(buttons_ & ButtonBit(mrCancel))) {
      if (cancel_) EndDialog(dialog, cancel_);
      return;
    }
    // Any other id ends the dialog only when it lies in the result range and its button is in the
    // set.
    if (id >= mrOk && id <= mrClose && (buttons_ & ButtonBit(static_cast<DialogResult>(id)))) EndDialog(dialog, id);
  }

 private:
  std::string message_;
  DialogType type_;
  ButtonSet buttons_;
  int default_ = 0;
  int cancel_ = 0;
};

// The caller may be showing the hourglass: the arrow shows during the question, and the caller's cursor
// comes back afterwards however the box ends.
class ArrowWhileAsking {
 public:
  ArrowWhileAsking() : remembered_(ui::ScreenCursor()) { ui::SetScreenCursor(ui::Cursor::Default); }
  ~ArrowWhileAsking() {
    if (ui::ScreenCursor() != remembered_) ui::SetScreenCursor(remembered_);
  }
  ArrowWhileAsking(const ArrowWhileAsking&) = delete;
  ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

 private:
  ui::Cursor remembered_;
};

}  // namespace

// Returns the redirect's answer when a redirect is set. Otherwise it shows the box under the arrow
// cursor and returns the pressed button's result, or mrNone when the run returns 0 or less.
uint16_t LocalMessageDlg(const std::string& message, DialogType type, ButtonSet buttons, uint32_t /*helpContext*/,
                         uint16_t defaultButton) {
  if (const DialogRedirect& redirect = CurrentDialogRedirect()) return redirect(type, DialogTitle(type), message);
  ArrowWhileAsking arrow;
  QuestionBox box(message, type, buttons, defaultButton);
  const INT_PTR result = box.Run(DialogTitle(type));
  return result > 0 ? static_cast<uint16_t>(result) : static_cast<uint16_t>(mrNone);
}

}  // namespace platform
