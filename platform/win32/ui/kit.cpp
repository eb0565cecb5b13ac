#include "platform/win32/ui/kit.h"

#include <commctrl.h>

#include "platform/ui/button.h"
#include "platform/ui/page_control.h"
#include "platform/ui/window.h"
#include "platform/win32/system/wide.h"
#include "platform/win32/ui/callback_guard.h"

namespace platform::win32::ui {
namespace {

constexpr wchar_t kControlProperty[] = L"ZorvoControl";
constexpr wchar_t kFrameProperty[] = L"ZorvoFrame";
constexpr wchar_t kActivatedProperty[] = L"ZorvoActivated";
int nextId = 100;

struct IdSearch {
  int id;
  HWND found;
};

BOOL CALLBACK MatchId(HWND hwnd, LPARAM data) noexcept {
  auto* search = reinterpret_cast<IdSearch*>(data);
  if (GetDlgCtrlID(hwnd) != search->id) return TRUE;
  search->found = hwnd;
  return FALSE;
}

HWND FindDescendant(HWND root, int id) {
  IdSearch search{id, nullptr};
  EnumChildWindows(root, MatchId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A default button on the visible page answers Enter.
LRESULT DefaultButtonId(Control* root) {
  for (Control* child : root->Controls()) {
    HWND hwnd = Hwnd(*child);
    if (auto* button = dynamic_cast<platform::ui::Button*>(child);
        button && button->Default() && hwnd && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd))
      return MAKELRESULT(GetDlgCtrlID(hwnd), DC_HASDEFID);
    if (LRESULT found = DefaultButtonId(child)) return found;
  }
  return 0;
}

void HandleCommand(HWND source, WORD code) {
  Control* control = FromHwnd(source);
  // A disabled button cannot be pressed, also not through Esc or an access key.
  if (code != BN_CLICKED || !control || !IsWindowEnabled(source)) return;
  if (auto* button = dynamic_cast<platform::ui::Button*>(control)) button->Click();
}

}  // namespace

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void InitKit() {
  static bool done = false;
  if (done) return;
  done = true;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES |
                                           ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = KitWindowProc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kPanelClass;
  RegisterClassExW(&wc);
}

void RegisterTopLevelClass(const std::wstring& className) {
  InitKit();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(Instance(), className.c_str(), &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = KitWindowProc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className.c_str();
  RegisterClassExW(&wc);
}

Control* FromHwnd(HWND hwnd) { return hwnd ? static_cast<Control*>(GetPropW(hwnd, kControlProperty)) : nullptr; }

void Bind(HWND hwnd, Control* control) { SetPropW(hwnd, kControlProperty, control); }

HWND ContainerOf(const Control* parent) { return parent ? Hwnd(*parent) : nullptr; }

HWND CreateChild(Control* control, Control* parent, const wchar_t* windowClass, const std::string& text,
                 DWORD style, DWORD exStyle) {
  InitKit();
  HWND hwnd = CreateWindowExW(exStyle, windowClass, Widen(text).c_str(), style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                              0, 0, 0, 0, ContainerOf(parent), reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)),
                              Instance(), nullptr);
  if (!hwnd) return nullptr;
  Bind(hwnd, control);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(KitFont(false)), FALSE);
  // A group's frame stays beneath the group's controls, or it would clip them away.
  if (HWND frame = static_cast<HWND>(GetPropW(ContainerOf(parent), kFrameProperty)))
    SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return hwnd;
}

HFONT KitFont(bool bold) {
  static HFONT normal = nullptr, strong = nullptr;
  if (!normal) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW font = metrics.lfMessageFont;
    normal = CreateFontIndirectW(&font);
    font.lfWeight = FW_BOLD;
    strong = CreateFontIndirectW(&font);
  }
  return bold ? strong : normal;
}

HCURSOR CursorHandle(platform::ui::Cursor cursor) {
  switch (cursor) {
    case platform::ui::Cursor::HourGlass: return LoadCursorW(nullptr, IDC_WAIT);
    case platform::ui::Cursor::HandPoint: return LoadCursorW(nullptr, IDC_HAND);
    case platform::ui::Cursor::Default: break;
  }
  return LoadCursorW(nullptr, IDC_ARROW);
}

namespace {
LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Control* self = FromHwnd(hwnd);
  if (HookTakesDispatched(hwnd, message, wParam, lParam)) return 0;
  switch (message) {
    case WM_COMMAND:
      if (lParam) {
        HandleCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      } else if (HIWORD(wParam) == BN_CLICKED) {
        // Enter through the dialog manager names the default button by id only; it may sit on a page.
        HWND button = FindDescendant(hwnd, LOWORD(wParam));
        if (button && IsWindowEnabled(button)) HandleCommand(button, BN_CLICKED);
      }
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->code == static_cast<UINT>(TCN_SELCHANGE)) {
        if (auto* pages = dynamic_cast<platform::ui::PageControl*>(FromHwnd(header->hwndFrom))) {
          int tab = TabCtrl_GetCurSel(header->hwndFrom);
          for (int i = 0, shown = 0; i < pages->PageCount(); ++i) {
            if (!pages->Pages(i)->TabVisible()) continue;
            if (shown++ == tab) pages->SetActivePage(pages->Pages(i));
          }
        }
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // Styled labels carry their own text colour (fonts.cpp).
      if (HANDLE color = GetPropW(reinterpret_cast<HWND>(lParam), L"ZorvoTextColor")) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, static_cast<COLORREF>(reinterpret_cast<uintptr_t>(color) & 0xFFFFFF));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    case WM_NEXTDLGCTL:
      // The dialog manager's answer to a label's access key: focus the label, then the next control. A
      // label with a focus target of its own sends the focus there instead, tab stop or not.
      if (LOWORD(lParam)) {
        HWND target = reinterpret_cast<HWND>(wParam);
        if (HWND redirect = static_cast<HWND>(GetPropW(target, L"ZorvoFocusTarget"))) {
          SetFocus(redirect);
          SetPropW(hwnd, L"ZorvoFocusRedirected", redirect);
        } else {
          SetFocus(target);
        }
      } else if (HWND redirected = static_cast<HWND>(RemovePropW(hwnd, L"ZorvoFocusRedirected"));
                 redirected && (GetFocus() == redirected || IsChild(redirected, GetFocus()))) {
        // The focus already went where the label points (or into it: a combo box's edit).
      } else if (HWND next = GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0)) {
        SetFocus(next);
      }
      return 0;
    case WM_DRAWITEM:
      // Owner-drawn status panels with no drawing handler: nothing is drawn, the child control shows.
      return TRUE;
    case WM_SIZE:
      if (HWND frame = static_cast<HWND>(GetPropW(hwnd, kFrameProperty)))
        MoveWindow(frame, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      if (auto* pages = dynamic_cast<platform::ui::PageControl*>(self)) pages->UpdateTabs();
      break;
    case WM_SETCURSOR:
      if (platform::ui::ScreenCursor() != platform::ui::Cursor::Default) {
        SetCursor(CursorHandle(platform::ui::ScreenCursor()));
        return TRUE;
      }
      if (Control* target = FromHwnd(reinterpret_cast<HWND>(wParam));
          target && target->ControlCursor() != platform::ui::Cursor::Default && LOWORD(lParam) == HTCLIENT) {
        SetCursor(CursorHandle(target->ControlCursor()));
        return TRUE;
      }
      break;
    case DM_GETDEFID:
      if (self && GetParent(hwnd) == nullptr) {
        if (LRESULT id = DefaultButtonId(self)) return id;
      }
      break;
    case WM_CLOSE:
      if (auto* window = dynamic_cast<platform::ui::Window*>(self)) {
        window->Close();
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (auto* window = dynamic_cast<platform::ui::Window*>(self); window && LOWORD(wParam) != WA_INACTIVE) {
        // The system's own activation (which focuses the window) first, so that a focus the form's
        // handler sets stays.
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        // The form becomes the program's active window when it is first activated and when it takes the
        // activation back from another window of the program (a dialog that closed). Coming back from
        // another program or from the task bar, it had been the active form all along.
        HWND previous = reinterpret_cast<HWND>(lParam);
        const bool fromOwnWindow =
            previous && previous != hwnd && GetWindowThreadProcessId(previous, nullptr) == GetCurrentThreadId();
        if (fromOwnWindow || !GetPropW(hwnd, kActivatedProperty)) {
          SetPropW(hwnd, kActivatedProperty, hwnd);
          window->Activated();
        }
        return result;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK KitWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded<LRESULT>(0, [&] { return HandleMessage(hwnd, message, wParam, lParam); });
}

}  // namespace platform::win32::ui
