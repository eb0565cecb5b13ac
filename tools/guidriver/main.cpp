// guidriver.exe: the GUI driver for scripts. A window is named by its title, or by "pid:<number>" for
// the first visible top-level window of a process. Output is UTF-8, one fact per line.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "guidriver.h"

namespace {

// Printed to stderr, with exit code 2, for no arguments, an unknown command or a wrong argument
// count.
const char kUsage[] =
    "usage: guidriver <command> ...\n"
    "  windows [pid]                          list visible top-level windows (handle, pid, class, title)\n"
    "  wait <window> <timeout-ms>             wait until the window is there\n"
    "  controls <window>                      list the window's controls with their state\n"
    "  click <window> <button caption>        press an enabled button\n"
    "  tick <window> <list number> <item> <0|1>  tick or untick an item of the n-th check list (0-based)\n"
    "  type <window> <edit number> <text>     set the text of the n-th edit (0-based)\n"
    "  messagebox <pid|0> <timeout-ms>        wait for a message box and print title, text and buttons\n"
    "  answer <pid|0> <button caption>        press a button of the process's message box\n"
    "  screenshot <window|screen> <file.bmp>  write a 24-bit BMP\n"
    "  close <window> [timeout-ms]            press the close box and wait until the window is gone\n";

// "pid:" takes the process's first visible top-level window; any other name is a title. With the
// default timeout of 0 the window is looked for exactly once. std::stoul throws on a non-numeric
// pid, which main reports.
HWND FindWindowNamed(const std::string& name, DWORD timeoutMs = 0) {
  if (name.rfind("pid:", 0) == 0)
    return guidriver::WaitForTopLevel(std::stoul(name.substr(4)), "", "", timeoutMs);
  return guidriver::WaitForTopLevel(0, name, "", timeoutMs);
}

std::string Flags(const guidriver::ControlInfo& c) {
  std::string flags = c.enabled ? "enabled" : "disabled";
  flags += c.visible ? " visible" : " hidden";
  // The checked state is shown only for buttons, since only Inspect fills it for them.
  if (c.className == "Button") flags += c.checked ? " checked" : "";
  return flags;
}

void Print(const std::string& line) {
  // fwrite passes the UTF-8 bytes through unchanged and interprets nothing in them as a format.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

HWND NthOfClass(HWND top, const std::string& className, int n) {
  for (const auto& c : guidriver::ListControls(top))
    if (c.className == className && n-- == 0) return c.hwnd;
  return nullptr;
}

// Exit codes: 0 on success, 1 when a window or control is not found or the action fails, and 2 for
// usage errors.
int Run(const std::vector<std::string>& a) {
  if (a.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string& command = a[0];
  if (command == "windows") {
    // Arguments after the pid are ignored. Only visible windows are listed.
    DWORD pid = a.size() > 1 ? std::stoul(a[1]) : 0;
    for (HWND hwnd : guidriver::TopLevelWindows(pid)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(hwnd, &owner);
      // The handle is printed as a decimal number.
      Print(std::to_string(reinterpret_cast<uintptr_t>(hwnd)) + "\t" + std::to_string(owner) + "\t" +
            guidriver::ClassName(hwnd) + "\t" + guidriver::WindowText(hwnd));
    }
    return 0;
  }
  if (command == "wait" && a.size() == 3) return FindWindowNamed(a[1], std::stoul(a[2])) ? 0 : 1;
  if (command == "controls" && a.size() == 2) {
    HWND top = FindWindowNamed(a[1]);
    if (!top) return 1;
    for (const auto& c : guidriver::ListControls(top)) {
      Print(c.className + "\t" + std::to_string(c.id) + "\t" + Flags(c) + "\t" + c.text);
      for (const auto& item : c.items) Print(std::string("  item\t") + (item.checked ? "[x] " : "[ ] ") + item.text);
      for (size_t i = 0; i < c.panels.size(); ++i) Print("  panel " + std::to_string(i) + "\t" + c.panels[i]);
    }
    return 0;
  }
  if (command == "click" && a.size() == 3) {
    HWND top = FindWindowNamed(a[1]);
    // A missing button gives a null handle, which Click rejects.
    return top && guidriver::Click(guidriver::FindControl(top, "Button", a[2])) ? 0 : 1;
  }
  if (command == "tick" && a.size() == 5) {
    HWND top = FindWindowNamed(a[1]);
    HWND list = top ? NthOfClass(top, "SysListView32", std::stoi(a[2])) : nullptr;
    // Any value other than "1" unticks.
    return list && guidriver::SetItemChecked(list, std::stoi(a[3]), a[4] == "1") ? 0 : 1;
  }
  if (command == "type" && a.size() == 4) {
    HWND top = FindWindowNamed(a[1]);
    HWND edit = top ? NthOfClass(top, "Edit", std::stoi(a[2])) : nullptr;
    return edit && guidriver::SetEditText(edit, a[3]) ? 0 : 1;
  }
  if (command == "messagebox" && a.size() == 3) {
    guidriver::MessageBoxInfo info;
    if (!guidriver::ReadMessageBox(guidriver::WaitForMessageBox(std::stoul(a[1]), std::stoul(a[2])), info)) return 1;
    Print("title\t" + info.title);
    Print("text\t" + info.text);
    for (const auto& b : info.buttons) Print("button\t" + b);
    return 0;
  }
  if (command == "answer" && a.size() == 3) {
    // A timeout of 0 means the message box must already be open.
    HWND box = guidriver::WaitForMessageBox(std::stoul(a[1]), 0);
    return box && guidriver::AnswerMessageBox(box, a[2]) ? 0 : 1;
  }
  if (command == "screenshot" && a.size() == 3) {
    HWND hwnd = a[1] == "screen" ? nullptr : FindWindowNamed(a[1]);
    if (a[1] != "screen" && !hwnd) return 1;
    return guidriver::Screenshot(hwnd, a[2]) ? 0 : 1;
  }
  if (command == "close" && (a.size() == 2 || a.size() == 3)) {
    HWND top = FindWindowNamed(a[1]);
    if (!top || !PostMessageW(top, WM_CLOSE, 0, 0)) return 1;
    // WM_CLOSE is posted, not sent, so a confirmation dialog the window opens cannot block the
    // driver. The default wait is 10 seconds.
    return guidriver::WaitForWindowGone(top, a.size() == 3 ? std::stoul(a[2]) : 10000) ? 0 : 1;
  }
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main() {
  int count = 0;
  // Arguments are taken in UTF-16 and narrowed to UTF-8, so they do not depend on the console code
  // page. Index 0, the program itself, is skipped.
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(guidriver::Narrow(wide[i]));
  LocalFree(wide);
  try {
    return Run(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "guidriver: %s\n", e.what());
    return 2;
  }
}
