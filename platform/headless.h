#pragma once
// Control of the headless backend from tests: posted actions run by the message pump, a script that
// answers dialogs with a record of every dialog shown, the command line, and the user's hands (typing,
// ticking, pressing, closing) that act only where a person could.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/dialogs.h"

namespace platform::ui {
class Button;
class CheckBox;
class CheckListBox;
class Control;
class Edit;
class Window;
}  // namespace platform::ui

namespace platform::headless {

struct DialogRecord {
  std::string kind;    // "message", "plain", "question"
  DialogType type = DialogType::Information;
  std::string title;
  std::string text;
  ButtonSet buttons = 0;
  uint16_t defaultButton = 0;
};

// Runs fn at the next ProcessMessages call (in posting order).
void PostAction(std::function<void()> fn);
// Runs fn at the ProcessMessages call number n (counted from the last Reset; 1 = the first call).
void PostActionAtPump(long n, std::function<void()> fn);
// Number of ProcessMessages calls so far.
long PumpCount();
// Messages posted to the program (BroadcastPost) go through the message hook at the next pump; this
// delivers one at once and tells whether the hook handled it.
bool DeliverMessage(const Message& message);

// Answers every later dialog; without a responder, questions answer their default button (else the
// first button of the set) and message boxes answer OK.
void SetDialogResponder(std::function<uint16_t(const DialogRecord&)> responder);
const std::vector<DialogRecord>& Dialogs();

// The process's command line, program path first (default: "ZorvoTest.exe").
void SetCommandLine(const std::string& commandLine);

// Whether the program may offer to start again elevated, and whether such a start succeeds (else the
// user refuses it). Default: no offer.
void SetElevation(bool offered, bool restartStarts);

// What the program did to its application window: "restore", "foreground", "topmost", "focus:<name>",
// "restart elevated: <arguments>".
const std::vector<std::string>& AppEvents();

// A person's actions. Each acts only on a control that is visible and enabled with all its parents and,
// inside a page control, on the active page; it returns false (and does nothing) otherwise.
bool IsReachable(const ui::Control& control);
bool Press(ui::Button& button);
bool Type(ui::Edit& edit, const std::string& text);
bool Toggle(ui::CheckBox& box);
bool Tick(ui::CheckListBox& list, int index, bool checked);
// The close box of the window.
void CloseWindow(ui::Window& window);

// Clears posted actions, the responder, the dialog record, the command line, the app events, the screen
// cursor, the message hook, the named mutexes and registered messages, and the elevation.
void Reset();

}  // namespace platform::headless
