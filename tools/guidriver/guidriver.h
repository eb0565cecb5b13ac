#pragma once
// Drives another program's windows through real window messages, as a person at the screen would:
// find its windows, read its controls, click, tick, answer message boxes, take screenshots.
// Texts are UTF-8. Pointer-carrying control messages go through memory allocated in the target process.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace guidriver {

struct Item {
  std::string text;
  bool checked = false;
};

struct ControlInfo {
  HWND hwnd = nullptr;
  std::string className;
  std::string text;
  int id = 0;
  bool enabled = false;
  bool visible = false;
  bool checked = false;           // check boxes and radio buttons
  std::vector<Item> items;        // list views (with their ticks) and list boxes
  std::vector<std::string> panels;  // status bars
};

struct MessageBoxInfo {
  HWND hwnd = nullptr;
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
};

// A program started by the driver; the handle is kept so that its exit code stays readable.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // commandLineArguments: what follows the program's path, as it would be typed. workingFolder: the
  // current folder of the program (empty: the caller's).
  bool Start(const std::string& program, const std::string& commandLineArguments,
             const std::string& workingFolder = "");
  DWORD Id() const { return id_; }
  // True when the process ended within the time; exitCode then holds its code.
  bool Wait(DWORD timeoutMs, DWORD* exitCode = nullptr);
  bool Running();
  void Kill();

 private:
  HANDLE handle_ = nullptr;
  DWORD id_ = 0;
};

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// Top-level windows of a process (0: of every process), visible ones only unless all is set.
std::vector<HWND> TopLevelWindows(DWORD processId, bool all = false);
// The first visible top-level window of the process (0: any) whose title (empty: any) and class (empty:
// any) match exactly; nullptr when none.
HWND FindTopLevel(DWORD processId, const std::string& title, const std::string& className = "");
// Polls FindTopLevel until a window appears or the time is up.
HWND WaitForTopLevel(DWORD processId, const std::string& title, const std::string& className, DWORD timeoutMs);
// Waits until the window is gone (or hidden).
bool WaitForWindowGone(HWND hwnd, DWORD timeoutMs);

std::string WindowText(HWND hwnd);
std::string ClassName(HWND hwnd);
// Every descendant control of a window, in window order, with its state.
std::vector<ControlInfo> ListControls(HWND top);
ControlInfo Inspect(HWND control);
// The first descendant of that class (empty: any) whose text matches exactly; nullptr when none.
HWND FindControl(HWND top, const std::string& className, const std::string& text);

// Presses a button; refused (false) when it is disabled or hidden, since a person could not press it.
bool Click(HWND button);
// Ticks or unticks an item of a check-box list view.
bool SetItemChecked(HWND list, int index, bool checked);
bool SetEditText(HWND edit, const std::string& text);

// Message boxes: dialog class windows of the process.
HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs);
bool ReadMessageBox(HWND box, MessageBoxInfo& info);
// Presses the button with that caption (without the "&" marks).
bool AnswerMessageBox(HWND box, const std::string& buttonCaption);

// Writes a 24-bit BMP of the window (nullptr: the whole screen).
bool Screenshot(HWND hwnd, const std::string& bmpPath);

}  // namespace guidriver
