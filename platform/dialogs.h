#pragma once
// Modal dialogs: message dialogs with Czech titles, the plain message box, the question box with Czech
// button captions, the single-line input box and the folder browser.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class DialogType { Warning, Error, Information, Confirmation };

// Dialog result codes, as the platform's message dialogs number them.
enum DialogResult : uint16_t {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
  mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11,
};

// A set of buttons: bit (1 << result code) per button.
using ButtonSet = uint32_t;
constexpr ButtonSet ButtonBit(DialogResult r) { return ButtonSet{1} << r; }

// Title of a dialog type: "Upozornění", "Chyba", "Informace", "Confirm".
const char* DialogTitle(DialogType type);

// Message dialog of a type with one "OK" button. Lines are separated by a carriage return.
void MessageDlg(const std::string& text, DialogType type);
// The plain message box, used by a few start-up texts.
void PlainMessage(const std::string& text);
// Question box: the buttons get Czech captions; defaultButton (a result code, 0 = platform default) gets
// the focus. Returns the result code of the button that closed the box.
uint16_t LocalMessageDlg(const std::string& message, DialogType type, ButtonSet buttons,
                         uint32_t helpContext, uint16_t defaultButton);

// While set, message dialogs, plain messages and questions are not shown: each goes to the redirect
// (title as the dialog would show it, empty for the plain box), and a question gets its answer. For runs
// with no one at the screen. An empty function shows dialogs again.
using DialogRedirect = std::function<uint16_t(DialogType type, const std::string& title, const std::string& text)>;
void SetDialogRedirect(DialogRedirect redirect);
// The redirect in force, empty when none; the backends ask it before showing anything.
const DialogRedirect& CurrentDialogRedirect();

}  // namespace platform
