// Combo box: the standard combo window; items are kept in the object and mirrored into the window.
#include "platform/ui/combo_box.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/system/wide.h"
#include "platform/win32/ui/callback_guard.h"
#include "platform/win32/ui/fonts.h"
#include "platform/win32/ui/kit.h"

namespace platform::ui {

using win32::Narrow;
using win32::Widen;
using win32::ui::Hwnd;

namespace {
// The height a form design gives a combo box is that of its closed box; the window's first sizing also
// needs room for the dropped-down list. The combo box then shrinks itself to its closed height, which
// passes unchanged (so the subclass removes itself after the first sizing).
constexpr int kListHeight = 160;

// Runs through Guarded, so a throw yields 0 and is kept for RethrowPending. Only a change that
// sets a size with a positive height is enlarged; moves and zero heights leave the subclass in
// place for a later sizing.
LRESULT CALLBACK ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  return win32::ui::Guarded<LRESULT>(0, [&] {
    if (message == WM_WINDOWPOSCHANGING) {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!(pos->flags & SWP_NOSIZE) && pos->cy > 0) {
        pos->cy += kListHeight;
        // The subclass is taken off from inside its own call; DefSubclassProc below still passes
        // this message on.
        RemoveWindowSubclass(hwnd, ComboProc, id);
      }
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
  });
}
}  // namespace

ComboBox::ComboBox(Control* parent, std::string name, Style style, const Font& font)
    : Control(parent, std::move(name)), style_(style) {
  // DropDown lets the user type, with the edit scrolling sideways; DropDownList allows only
  // picking an item.
  const DWORD kind = style == Style::DropDown ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST;
  HWND hwnd = win32::ui::CreateChild(this, parent, L"COMBOBOX", "", kind | WS_VSCROLL | WS_TABSTOP);
  SetNative(hwnd);
  // Without a window the object lives on, and every method falls back to its stored fields.
  if (!hwnd) return;
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::ui::FontHandle(font)), TRUE);
  // Subclass id 1 reaches ComboProc as id, which it uses to remove itself.
  SetWindowSubclass(hwnd, ComboProc, 1, 0);
}

void ComboBox::AddItem(const std::string& text) { InsertItem(Count(), text); }

void ComboBox::InsertItem(int index, const std::string& text) {
  // Out-of-range positions clamp to the ends: with three items, 7 appends at 3 and -2 inserts at
  // 0.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, text);
  // Keeps the stored selection on the same item: selected 2, insert at 1, now 3; a selection of -1
  // stays -1.
  if (itemIndex_ >= index) ++itemIndex_;
  if (HWND hwnd = Hwnd(*this))
    SendMessageW(hwnd, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

void ComboBox::Clear() {
  items_.clear();
  itemIndex_ = -1;
  if (style_ == Style::DropDownList) text_.clear();
  if (HWND hwnd = Hwnd(*this)) {
    // Read before the reset, which also clears the edit part; a DropDown gets its typed text back.
    const std::string keep = Text();
    SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
    if (style_ == Style::DropDown) SetWindowTextW(hwnd, Widen(keep).c_str());
  }
}

int ComboBox::ItemIndex() const {
  // With a window its selection wins, -1 (CB_ERR) when nothing is selected; itemIndex_ answers
  // only without one.
  if (HWND hwnd = Hwnd(*this)) return static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0));
  return itemIndex_;
}

void ComboBox::SetItemIndex(int index) {
  itemIndex_ = index >= 0 && index < Count() ? index : -1;
  // An out-of-range index clears the selection; DropDownList then shows nothing, while DropDown
  // keeps its current text_.
  text_ = itemIndex_ >= 0 ? Item(itemIndex_) : (style_ == Style::DropDownList ? std::string() : text_);
  if (HWND hwnd = Hwnd(*this)) {
    SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
    // Selecting -1 empties the edit part, so DropDown puts text_ back afterwards.
    if (style_ == Style::DropDown) SetWindowTextW(hwnd, Widen(text_).c_str());
  }
}

std::string ComboBox::Text() const {
  HWND hwnd = Hwnd(*this);
  if (!hwnd) return text_;
  const int length = GetWindowTextLengthW(hwnd);
  // One extra character for the terminator; a failing read returns 0 or less and gives an empty
  // string.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), length + 1);
  return Narrow(text.data(), static_cast<size_t>(std::max(got, 0)));
}

void ComboBox::ShowEditText() {
  if (HWND hwnd = Hwnd(*this)) {
    // Deselects first so that the edit part shows text_ rather than an item.
    SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextW(hwnd, Widen(text_).c_str());
  }
}

void ComboBox::SetTabStop(bool tabStop) {
  tabStop_ = tabStop;
  if (HWND hwnd = Hwnd(*this)) {
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // The tab-stop style is flipped on the live window; tabStop_ records it either way.
    SetWindowLongPtrW(hwnd, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP));
  }
}

}  // namespace platform::ui
