#pragma once
// Control of the headless backend from tests: posted actions run by the message pump, and a script
// that answers dialogs, with a record of every dialog shown.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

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
// Number of ProcessMessages calls so far.
long PumpCount();

// Answers every later dialog; without a responder, questions answer their default button (else the
// first button of the set) and message boxes answer OK.
void SetDialogResponder(std::function<uint16_t(const DialogRecord&)> responder);
const std::vector<DialogRecord>& Dialogs();

// Clears posted actions, the responder and the dialog record.
void Reset();

}  // namespace platform::headless
