/*
 * Runs the main window headlessly: RunApplication shows it and pumps messages only while the
 * window is open and tests still have queued actions, then destroys it. Restoring, foregrounding,
 * topmost and focus calls append strings to one shared event list that AppEvents returns.
 * DeliverMessage hands a message to the hook set by SetMessageHook. The simulated user actions
 * first call IsReachable, which walks up the parent chain. ResetApp clears the hook, main window
 * and events and sets the cursor back to the default.
 */
#include "platform/app.h"

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/headless/internal.h"
#include "platform/pump.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/page_control.h"
#include "platform/ui/window.h"

namespace platform {
namespace {
MessageHook hook;
ui::Window* mainWindow = nullptr;
// Built on first use, so the list exists whichever file's code reaches it first.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}
}  // namespace

void SetMessageHook(MessageHook fn) { hook = std::move(fn); }

int RunApplication(ui::Window& window) {
  mainWindow = &window;
  window.Show();
  // Headless the loop runs while tests have actions queued; with none left nothing could close it.
  while (!window.Closed() && headless::HasPostedActions()) ProcessMessages();
  mainWindow = nullptr;
  window.Destroy();
  return 0;
}

ui::Window* MainWindow() { return mainWindow; }

void RestoreApplication() {
  Events().push_back("restore");
  // Only a minimized window is re-activated; Activated clears the minimized flag and runs
  // OnActivate.
  if (mainWindow && mainWindow->Minimized()) mainWindow->Activated();
}
void BringApplicationToFront() { Events().push_back("foreground"); }
void RestoreTopMostWindows() { Events().push_back("topmost"); }

namespace ui {
void Control::SetFocus() { Events().push_back("focus:" + Name()); }
}  // namespace ui

namespace headless {

bool DeliverMessage(const Message& message) {
  bool handled = false;
  // handled stays false when no hook is set or the hook does not set it.
  if (hook) hook(message, handled);
  return handled;
}

const std::vector<std::string>& AppEvents() { return Events(); }
void RecordAppEvent(const std::string& event) { Events().push_back(event); }

bool IsReachable(const ui::Control& control) {
  for (const ui::Control* c = &control; c; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
    // A control on a tab sheet that is not its PageControl's active page is unreachable, even
    // though the sheet itself is visible and enabled.
    if (auto* page = dynamic_cast<const ui::TabSheet*>(c); page && page->Owner()->ActivePage() != page) return false;
  }
  return true;
}

bool Press(ui::Button& button) {
  if (!IsReachable(button)) return false;
  button.Click();
  return true;
}

bool Type(ui::Edit& edit, const std::string& text) {
  if (!IsReachable(edit)) return false;
  edit.SetText(text);
  return true;
}

bool Toggle(ui::CheckBox& box) {
  if (!IsReachable(box)) return false;
  box.SetChecked(!box.Checked());
  return true;
}

bool Tick(ui::CheckListBox& list, int index, bool checked) {
  // Refuses an index outside 0..Count()-1 here, before SetChecked's at() would throw.
  if (!IsReachable(list) || index < 0 || index >= list.Count()) return false;
  list.SetChecked(index, checked);
  return true;
}

// Unlike the other actions, closing is not checked with IsReachable.
void CloseWindow(ui::Window& window) { window.Close(); }

void ResetApp() {
  hook = nullptr;
  mainWindow = nullptr;
  Events().clear();
  ui::SetScreenCursor(ui::Cursor::Default);
}

}  // namespace headless
}  // namespace platform
