/*
 * Headless dialogs log each message or question as a DialogRecord and answer it from the test's
 * responder or a default. When a dialog redirect is installed, the redirect alone receives the
 * dialog and nothing is logged. Reset clears the responder, redirect and log, then the pump, app
 * and process state.
 */
#include "platform/dialogs.h"

#include "platform/headless.h"
#include "platform/headless/internal.h"
#include "platform/ui/control.h"

namespace platform {
namespace headless {
namespace {
std::function<uint16_t(const DialogRecord&)> responder;
std::vector<DialogRecord>& Log() {
  static std::vector<DialogRecord> log;
  return log;
}

uint16_t Show(DialogRecord record) {
  Log().push_back(record);
  if (responder) return responder(record);
  // Without a responder, the answer is the given default button if there is one. Otherwise it is
  // the lowest result code from mrOk to mrClose whose bit is in the set, and mrOk for an empty
  // set.
  if (record.defaultButton != 0) return record.defaultButton;
  for (uint16_t code = mrOk; code <= mrClose; ++code)
    if (record.buttons & ButtonBit(static_cast<DialogResult>(code))) return code;
  return mrOk;
}
}  // namespace

void SetDialogResponder(std::function<uint16_t(const DialogRecord&)> fn) { responder = std::move(fn); }
const std::vector<DialogRecord>& Dialogs() { return Log(); }
void Reset() {
  responder = nullptr;
  SetDialogRedirect(nullptr);
  Log().clear();
  ResetPump();
  ResetApp();
  ResetProcess();
}
}  // namespace headless

void MessageDlg(const std::string& text, DialogType type) {
  if (const DialogRedirect& redirect = CurrentDialogRedirect()) {
    redirect(type, DialogTitle(type), text);
    return;
  }
  headless::Show({"message", type, DialogTitle(type), text, ButtonBit(mrOk), 0});
}

void PlainMessage(const std::string& text) {
  if (const DialogRedirect& redirect = CurrentDialogRedirect()) {
    redirect(DialogType::Information, "", text);
    return;
  }
  headless::Show({"plain", DialogType::Information, "", text, ButtonBit(mrOk), 0});
}

uint16_t LocalMessageDlg(const std::string& message, DialogType type, ButtonSet buttons,
                         uint32_t /*helpContext*/, uint16_t defaultButton) {
  // A redirect skips both the cursor switch and the log; its return value is the answer.
  if (const DialogRedirect& redirect = CurrentDialogRedirect()) return redirect(type, DialogTitle(type), message);
  // The arrow shows while the question is asked; the caller's cursor comes back afterwards.
  const ui::Cursor remembered = ui::ScreenCursor();
  ui::SetScreenCursor(ui::Cursor::Default);
  // The destructor restores the cursor on every way out, a throwing responder included, and writes
  // it only when it has changed.
  struct Restore {
    ui::Cursor cursor;
    ~Restore() {
      if (ui::ScreenCursor() != cursor) ui::SetScreenCursor(cursor);
    }
  } restore{remembered};
  return headless::Show({"question", type, DialogTitle(type), message, buttons, defaultButton});
}

}  // namespace platform
