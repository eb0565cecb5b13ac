/*
 * Finds another process's windows, reads their controls and acts on them through window messages,
 * converting all text between UTF-8 and UTF-16 with Widen and Narrow. Messages whose parameter
 * points at a structure or buffer the control fills go through RemoteBuffer: allocate memory in
 * the target process, write the request there, send the message, then read the answer back. Window
 * enumeration collects handles into an EnumState; any exception is stored there and thrown again
 * only after the system call returns. The message-box helpers are built on ListControls, Inspect
 * and Click. Screenshot copies screen pixels into a DIB section, which WriteBmp then saves.
 */
#include "guidriver.h"

#include <commctrl.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace guidriver {
namespace {

// A block of memory inside another process, for control messages that carry pointers.
class RemoteBuffer {
 public:
  // Opens the window's owning process with memory rights only, then commits size readable and
  // writable bytes there. If either step fails, address_ stays null and Ok() reports false; the
  // destructor releases only what was actually obtained.
  RemoteBuffer(HWND owner, size_t size) : size_(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(owner, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteBuffer() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool Ok() const { return address_ != nullptr; }
  void* Address() const { return address_; }
  // The range is checked before crossing into the other process, and a partial transfer counts as
  // failure. Example: with a 100-byte buffer, offset 96 and size 8 return false without touching
  // the target.
  bool Write(const void* data, size_t size, size_t offset = 0) {
    SIZE_T done = 0;
    return offset + size <= size_ &&
           WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &done) && done == size;
  }
  bool Read(void* data, size_t size, size_t offset = 0) const {
    SIZE_T done = 0;
    return offset + size <= size_ &&
           ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &done) && done == size;
  }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
  size_t size_;
};

// Capacity, in wide characters, of every remote text buffer; longer texts come back cut to this
// length.
constexpr size_t kTextChars = 1024;

// One remote block holds the LVITEMW followed by its text area. pszText is set to the remote
// address of that area, so the control writes the text into the target's memory, which is then
// read from offset sizeof(LVITEMW). Any failure gives an empty string.
std::string ListViewItemText(HWND list, int index) {
  RemoteBuffer remote(list, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
  if (!remote.Ok()) return {};
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = reinterpret_cast<LPWSTR>(static_cast<char*>(remote.Address()) + sizeof(LVITEMW));
  item.cchTextMax = kTextChars;
  if (!remote.Write(&item, sizeof item)) return {};
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remote.Address()));
  std::wstring text(kTextChars, L'\0');
  if (!remote.Read(text.data(), kTextChars * sizeof(wchar_t), sizeof(LVITEMW))) return {};
  // The control need not fill the buffer; wcsnlen stops at the first terminator, or at kTextChars
  // when there is none.
  text.resize(wcsnlen(text.c_str(), kTextChars));
  return Narrow(text);
}

// The length query only detects owner-drawn panels, whose SB_GETTEXT result is application data
// and not text.
std::string StatusPanelText(HWND bar, int index) {
  LRESULT length = SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(index), 0);
  if (HIWORD(length) & SBT_OWNERDRAW) return {};  // owner-drawn: no text, only data
  RemoteBuffer remote(bar, kTextChars * sizeof(wchar_t));
  if (!remote.Ok()) return {};
  // The buffer starts with a terminator, so a panel that writes nothing reads back as an empty
  // string.
  wchar_t zero = 0;
  remote.Write(&zero, sizeof zero);
  SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remote.Address()));
  std::wstring text(kTextChars, L'\0');
  if (!remote.Read(text.data(), kTextChars * sizeof(wchar_t))) return {};
  text.resize(wcsnlen(text.c_str(), kTextChars));
  return Narrow(text);
}

// The enumeration callbacks keep what they throw (it may not unwind through the system's frames) and
// stop; the caller throws it again.
struct EnumState {
  // 0 accepts windows of every process.
  DWORD processId;
  // When false, hidden windows are skipped.
  bool all;
  std::vector<HWND> found;
  std::exception_ptr failure;
};

// Keeps windows that pass both filters and returns TRUE to continue the enumeration.
BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM data) {
  auto* state = reinterpret_cast<EnumState*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if ((state->processId == 0 || pid == state->processId) && (state->all || IsWindowVisible(hwnd))) {
    try {
      state->found.push_back(hwnd);
    } catch (...) {
      state->failure = std::current_exception();
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM data) {
  auto* state = reinterpret_cast<EnumState*>(data);
  try {
    state->found.push_back(hwnd);
  } catch (...) {
    state->failure = std::current_exception();
    return FALSE;
  }
  return TRUE;
}

// Drops a single "&" that marks the next character but keeps the second of a doubled pair.
// Example: "A&&B" gives "A&B" and "&Yes" gives "Yes"; a trailing "&" is kept because nothing
// follows it.
std::string WithoutAccelerators(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] != '&') continue;
    out += caption[i];
  }
  return out;
}

// pixels must hold stride * height bytes. The positive height describes bottom-up rows, the same
// layout as the DIB section in Screenshot, so its bytes are written unchanged.
bool WriteBmp(const std::string& path, int width, int height, const std::vector<unsigned char>& pixels) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  // Each row is padded to a multiple of 4 bytes. Example: width 5 gives 15 bytes, and (15 + 3) &
  // ~3 = 16.
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = stride * static_cast<DWORD>(height);
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + info.biSizeImage;
  FILE* out = _wfopen(Widen(path).c_str(), L"wb");
  if (!out) return false;
  bool ok = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&info, sizeof info, 1, out) == 1 &&
            fwrite(pixels.data(), 1, info.biSizeImage, out) == info.biSizeImage;
  // fclose is checked because buffered data may fail to reach the file only when it is closed.
  return fclose(out) == 0 && ok;
}

}  // namespace

std::wstring Widen(const std::string& utf8) {
  // Empty input returns early because a zero-length conversion call fails. Otherwise the first
  // call measures the output and the second fills it.
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  // Sizes are passed explicitly, so no terminator ends up inside the returned string.
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

Process::~Process() {
  if (handle_) CloseHandle(handle_);
}

bool Process::Start(const std::string& program, const std::string& commandLineArguments,
                    const std::string& workingFolder) {
  // Quoting the path keeps spaces in it from splitting the program name. CreateProcessW may write
  // into the command-line buffer, so it gets the mutable line and not a literal.
  std::wstring line = L"\"" + Widen(program) + L"\" " + Widen(commandLineArguments);
  const std::wstring folder = Widen(workingFolder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info))
    return false;
  // Only the process handle is needed later, by Wait, Running and Kill.
  CloseHandle(info.hThread);
  handle_ = info.hProcess;
  id_ = info.dwProcessId;
  return true;
}

bool Process::Wait(DWORD timeoutMs, DWORD* exitCode) {
  // Returns false when no process was started, on timeout and on wait failure.
  if (!handle_ || WaitForSingleObject(handle_, timeoutMs) != WAIT_OBJECT_0) return false;
  if (exitCode) GetExitCodeProcess(handle_, exitCode);
  return true;
}

// A zero-timeout wait that times out means the process has not ended yet.
bool Process::Running() { return handle_ && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }

void Process::Kill() {
  if (Running()) {
    TerminateProcess(handle_, 255);
    // Waits up to 5 seconds so that the process is normally gone by the time Kill returns.
    WaitForSingleObject(handle_, 5000);
  }
}

std::vector<HWND> TopLevelWindows(DWORD processId, bool all) {
  EnumState state{processId, all, {}, nullptr};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&state));
  // Rethrown here, outside the system's callback frames.
  if (state.failure) std::rethrow_exception(state.failure);
  return state.found;
}

HWND FindTopLevel(DWORD processId, const std::string& title, const std::string& className) {
  // Uses the default visible-only list, and the first match in enumeration order wins.
  for (HWND hwnd : TopLevelWindows(processId))
    if ((title.empty() || WindowText(hwnd) == title) && (className.empty() || ClassName(hwnd) == className))
      return hwnd;
  return nullptr;
}

HWND WaitForTopLevel(DWORD processId, const std::string& title, const std::string& className, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND hwnd = FindTopLevel(processId, title, className)) return hwnd;
    // Unsigned subtraction keeps the elapsed time correct when the tick count wraps. With
    // timeoutMs 0 the window is searched for exactly once.
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(100);
  }
}

bool WaitForWindowGone(HWND hwnd, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  // A window that still exists but is hidden also counts as gone. The check repeats every 100 ms.
  while (IsWindow(hwnd) && IsWindowVisible(hwnd)) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(100);
  }
  return true;
}

std::string WindowText(HWND hwnd) {
  // WM_GETTEXT crosses process boundaries for every window class; GetWindowText does not for controls.
  LRESULT length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // One extra character is added for the terminator. WM_GETTEXT returns the count copied without
  // the terminator, and the string is resized to that count.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  LRESULT got = SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got));
  return Narrow(text);
}

std::string ClassName(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  // The class name is narrowed up to its terminator. Callers compare the result exactly with names
  // such as "Button".
  return Narrow(name);
}

// Common fields are filled for every window; extras are added only when the class name matches
// exactly. These extras are the check state of buttons, the items and ticks of list views, list
// box items, and status bar panels.
ControlInfo Inspect(HWND hwnd) {
  ControlInfo info;
  info.hwnd = hwnd;
  info.className = ClassName(hwnd);
  info.text = WindowText(hwnd);
  info.id = GetDlgCtrlID(hwnd);
  info.enabled = IsWindowEnabled(hwnd) != FALSE;
  info.visible = IsWindowVisible(hwnd) != FALSE;
  // The indeterminate state counts as unchecked.
  if (info.className == "Button") info.checked = SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (info.className == "SysListView32") {
    int count = static_cast<int>(SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // The tick is state image 2 (unticked is 1); the state query carries no pointer.
      UINT state = static_cast<UINT>(SendMessageW(hwnd, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK));
      // Example: state 0x2000 shifted right by 12 is 2, so the item is reported ticked.
      info.items.push_back({ListViewItemText(hwnd, i), ((state & LVIS_STATEIMAGEMASK) >> 12) == 2});
    }
  }
  if (info.className == "ListBox") {
    int count = static_cast<int>(SendMessageW(hwnd, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::wstring text(static_cast<size_t>(SendMessageW(hwnd, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
      LRESULT got = SendMessageW(hwnd, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      // A negative LB_ERR result becomes an empty item instead of a bad resize.
      text.resize(got > 0 ? static_cast<size_t>(got) : 0);
      info.items.push_back({Narrow(text), false});
    }
  }
  if (info.className == "msctls_statusbar32") {
    int parts = static_cast<int>(SendMessageW(hwnd, SB_GETPARTS, 0, 0));
    for (int i = 0; i < parts; ++i) info.panels.push_back(StatusPanelText(hwnd, i));
  }
  return info;
}

std::vector<ControlInfo> ListControls(HWND top) {
  // Zero and true disable both filters; CollectChild applies no filters anyway. Inspection runs
  // only after the enumeration, outside the callback.
  EnumState children{0, true, {}, nullptr};
  EnumChildWindows(top, CollectChild, reinterpret_cast<LPARAM>(&children));
  if (children.failure) std::rethrow_exception(children.failure);
  std::vector<ControlInfo> result;
  for (HWND hwnd : children.found) result.push_back(Inspect(hwnd));
  return result;
}

HWND FindControl(HWND top, const std::string& className, const std::string& text) {
  for (const ControlInfo& c : ListControls(top))
    if ((className.empty() || c.className == className) && c.text == text) return c.hwnd;
  return nullptr;
}

bool Click(HWND button) {
  // BM_CLICK presses even a disabled button under some systems: look first, as a person would.
  if (!button || !IsWindowEnabled(button) || !IsWindowVisible(button)) return false;
  // Posted, so that a modal dialog the click opens does not block the driver.
  return PostMessageW(button, BM_CLICK, 0, 0) != FALSE;
}

// LVM_SETITEMSTATE reads an LVITEMW through its pointer, so the structure is copied into the
// target. Only stateMask and state matter: state image 2 ticks the item and 1 unticks it.
bool SetItemChecked(HWND list, int index, bool checked) {
  if (!IsWindowEnabled(list) || !IsWindowVisible(list)) return false;
  RemoteBuffer remote(list, sizeof(LVITEMW));
  if (!remote.Ok()) return false;
  LVITEMW item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  if (!remote.Write(&item, sizeof item)) return false;
  return SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remote.Address())) != 0;
}

bool SetEditText(HWND edit, const std::string& text) {
  if (!IsWindowEnabled(edit) || !IsWindowVisible(edit)) return false;
  std::wstring wide = Widen(text);
  // WM_SETTEXT is marshalled across processes by the system, so a local string suffices here,
  // unlike the list view messages.
  return SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str())) != FALSE;
}

// Any visible dialog-class window of the process matches, not only message boxes.
HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs) { return WaitForTopLevel(processId, "", "#32770", timeoutMs); }

// info is reset first. Buttons are kept only when visible, in window order, with their "&" marks
// removed. The message is the non-empty Static with id 0xFFFF; if several match, the last one
// wins.
bool ReadMessageBox(HWND box, MessageBoxInfo& info) {
  if (!box || ClassName(box) != "#32770") return false;
  info = MessageBoxInfo{};
  info.hwnd = box;
  info.title = WindowText(box);
  for (const ControlInfo& c : ListControls(box)) {
    if (c.className == "Button" && c.visible) info.buttons.push_back(WithoutAccelerators(c.text));
    if (c.className == "Static" && !c.text.empty() && c.id == 0xFFFF) info.text = c.text;
  }
  return true;
}

bool AnswerMessageBox(HWND box, const std::string& buttonCaption) {
  for (const ControlInfo& c : ListControls(box))
    if (c.className == "Button" && WithoutAccelerators(c.text) == buttonCaption) return Click(c.hwnd);
  return false;
}

bool Screenshot(HWND hwnd, const std::string& bmpPath) {
  RECT r{};
  if (hwnd) {
    if (!GetWindowRect(hwnd, &r)) return false;
  } else {
    // With no window, the primary screen's size is used.
    r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  // bits points at memory owned by the bitmap, so it is copied into pixels before DeleteObject.
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // What the screen shows (the window brought to the top first); a window that cannot be copied from the
  // screen paints itself into the bitmap instead.
  if (hwnd) {
    SetForegroundWindow(hwnd);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  // The copy is taken from the screen at the window's position, so whatever is on top there is
  // captured.
  bool drawn = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY | CAPTUREBLT) != FALSE;
  if (!drawn && hwnd) drawn = PrintWindow(hwnd, memory, 0) != FALSE;
  // Pending GDI drawing must be finished before the DIB bits are read directly.
  GdiFlush();
  // Same row padding as in WriteBmp.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<unsigned char> pixels(static_cast<const unsigned char*>(bits),
                                    static_cast<const unsigned char*>(bits) + stride * static_cast<size_t>(height));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return drawn && WriteBmp(bmpPath, width, height, pixels);
}

}  // namespace guidriver
