// The controls as real windows. Properties a person can change (edit text, ticks, selection) are read
// from the window; the rest is kept in the object and pushed to the window when set.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/group_box.h"
#include "platform/ui/label.h"
#include "platform/ui/page_control.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/status_bar.h"
#include "platform/win32/system/wide.h"
#include "platform/win32/ui/callback_guard.h"
#include "platform/win32/ui/kit.h"

namespace platform::ui {

using win32::Narrow;
using win32::Widen;
using win32::ui::CreateChild;
using win32::ui::Hwnd;

namespace {
// The cursor last chosen through SetScreenCursor; ScreenCursor reports this value, not what the
// system shows now.
Cursor screenCursor = Cursor::Default;
// Window property under which a group box panel keeps its frame window.
constexpr wchar_t kFrameProperty[] = L"ZorvoFrame";

// One extra character for the terminator; resizing to what was copied drops it, and a failed read
// gives an empty string.
std::string WindowText(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return Narrow(text);
}

void SetNativeText(HWND hwnd, const std::string& text) {
  if (hwnd) SetWindowTextW(hwnd, Widen(text).c_str());
}

// WS_EX_CONTROLPARENT lets dialog-style Tab navigation step into the panel's children; by default
// the panel clips them.
HWND CreatePanel(Control* control, Control* parent, DWORD style = WS_CLIPCHILDREN) {
  return CreateChild(control, parent, win32::ui::kPanelClass, "", style, WS_EX_CONTROLPARENT);
}
}  // namespace

Cursor ScreenCursor() { return screenCursor; }
void SetScreenCursor(Cursor cursor) {
  screenCursor = cursor;
  ::SetCursor(win32::ui::CursorHandle(cursor));
}

// Null or already destroyed handles are skipped; the control property is removed before the window
// goes.
void Control::ReleaseNative(void* native) {
  HWND hwnd = static_cast<HWND>(native);
  if (!hwnd || !IsWindow(hwnd)) return;
  RemovePropW(hwnd, L"ZorvoControl");
  DestroyWindow(hwnd);
}

// Showing, hiding, enabling and focusing can activate a window, whose handler then runs inside the call.
void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (HWND hwnd = Hwnd(*this)) EnableWindow(hwnd, enabled);
  win32::ui::RethrowPending();
}

void Control::SetVisible(bool visible) {
  visible_ = visible;
  if (HWND hwnd = Hwnd(*this)) ShowWindow(hwnd, visible ? SW_SHOW : SW_HIDE);
  win32::ui::RethrowPending();
}

void Control::SetBounds(const Rect& bounds) {
  bounds_ = bounds;
  // The stored bounds are kept even without a window; the last argument repaints at the new place.
  if (HWND hwnd = Hwnd(*this)) MoveWindow(hwnd, bounds.left, bounds.top, bounds.width, bounds.height, TRUE);
}

void Control::SetBold(bool bold) {
  bold_ = bold;
  // Sends the kit's shared bold or regular font; the control holds no font of its own.
  if (HWND hwnd = Hwnd(*this)) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::ui::KitFont(bold)), TRUE);
}

void Control::Repaint() {
  if (HWND hwnd = Hwnd(*this)) {
    // Invalidating with erase and then UpdateWindow paints at once, before returning, rather than
    // at the next pass through the message loop.
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
  }
}

void Control::SetFocus() {
  // While a modal dialog has disabled the window, the focus stays with the dialog.
  if (HWND hwnd = Hwnd(*this); hwnd && IsWindowEnabled(GetAncestor(hwnd, GA_ROOT))) ::SetFocus(hwnd);
  win32::ui::RethrowPending();
}

// Page control: a panel holding the row of tabs and the pages; only the active page is shown.
PageControl::PageControl(Control* parent, std::string name) : Control(parent, std::move(name)) {
  // The panel is the control's window; the tab strip is its child, bound to this control, and its
  // handle is stored as a panel property for UpdateTabs.
  HWND panel = CreatePanel(this, parent);
  SetNative(panel);
  HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0, 0, 0,
                              panel, nullptr, win32::ui::Instance(), nullptr);
  win32::ui::Bind(tabs, this);
  SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(win32::ui::KitFont(false)), FALSE);
  SetPropW(panel, L"ZorvoTabs", tabs);
}

void PageControl::SetActivePage(TabSheet* page) {
  // Null or a page of another PageControl is ignored.
  if (!page || page->Owner() != this) return;
  active_ = page;
  UpdateTabs();
}

// Rebuilds every tab from pages_ each call, so tab numbers skip hidden tabs: pages A, B (tab
// hidden) and C with C active give tabs A and C, selected 1. An active page whose tab is hidden
// leaves selected at -1 yet is still shown.
void PageControl::UpdateTabs() {
  HWND panel = Hwnd(*this);
  HWND tabs = static_cast<HWND>(GetPropW(panel, L"ZorvoTabs"));
  if (!panel || !tabs) return;
  TabCtrl_DeleteAllItems(tabs);
  int shown = 0, selected = -1;
  for (TabSheet* page : pages_) {
    if (!page->TabVisible()) continue;
    std::wstring caption = Widen(page->Caption());
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    SendMessageW(tabs, TCM_INSERTITEMW, shown, reinterpret_cast<LPARAM>(&item));
    if (page == active_) selected = shown;
    ++shown;
  }
  RECT area;
  GetClientRect(panel, &area);
  if (shown > 0) {
    MoveWindow(tabs, 0, 0, area.right, area.bottom, TRUE);
    ShowWindow(tabs, SW_SHOW);
    TabCtrl_SetCurSel(tabs, selected);
    // Shrinks the panel's client area to the tab strip's display area below the tabs; with no
    // visible tab the pages fill the whole panel.
    TabCtrl_AdjustRect(tabs, FALSE, &area);
  } else {
    ShowWindow(tabs, SW_HIDE);
  }
  for (TabSheet* page : pages_) {
    HWND hwnd = Hwnd(*page);
    MoveWindow(hwnd, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    // Raises each page above the tab strip, which covers the whole panel.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(hwnd, page == active_ ? SW_SHOW : SW_HIDE);
  }
}

TabSheet::TabSheet(PageControl* owner, std::string name, std::string caption)
    : Control(owner, std::move(name)), owner_(owner), caption_(std::move(caption)) {
  // The caption is also the panel's window text; the first sheet made becomes the active page.
  SetNative(CreatePanel(this, owner));
  SetNativeText(Hwnd(*this), caption_);
  owner_->pages_.push_back(this);
  if (!owner_->active_) owner_->active_ = this;
  owner_->UpdateTabs();
}

void TabSheet::SetCaption(const std::string& caption) {
  caption_ = caption;
  SetNativeText(Hwnd(*this), caption);
  // Any caption change rebuilds all tabs.
  owner_->UpdateTabs();
}

void TabSheet::SetTabVisible(bool visible) {
  tabVisible_ = visible;
  owner_->UpdateTabs();
}

Label::Label(Control* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {
  // SS_NOPREFIX shows an ampersand as written instead of underlining the next letter.
  SetNative(CreateChild(this, parent, L"STATIC", caption_, SS_LEFT | SS_NOPREFIX));
}
void Label::SetCaption(const std::string& caption) {
  caption_ = caption;
  SetNativeText(Hwnd(*this), caption);
}

Edit::Edit(Control* parent, std::string name) : Control(parent, std::move(name)) {
  SetNative(CreateChild(this, parent, L"EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE));
}
// The window holds what the user typed; text_ answers only without a window.
std::string Edit::Text() const { return Hwnd(*this) ? WindowText(Hwnd(*this)) : text_; }
void Edit::SetText(const std::string& text) {
  text_ = text;
  SetNativeText(Hwnd(*this), text);
}

Button::Button(Control* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {
  // BS_MULTILINE wraps a caption too long for one line.
  SetNative(CreateChild(this, parent, L"BUTTON", caption_, BS_PUSHBUTTON | BS_MULTILINE | WS_TABSTOP));
}
void Button::SetCaption(const std::string& caption) {
  caption_ = caption;
  SetNativeText(Hwnd(*this), caption);
}
void Button::SetDefault(bool isDefault) {
  default_ = isDefault;
  // BM_SETSTYLE switches the default-button border; TRUE redraws it.
  if (HWND hwnd = Hwnd(*this)) SendMessageW(hwnd, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}
void Button::Click() {
  // Runs the handler directly, with no window message; an empty handler does nothing.
  if (OnClick) OnClick();
}

CheckBox::CheckBox(Control* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {
  // An automatic check box toggles itself on click, which is why Checked asks the window.
  SetNative(CreateChild(this, parent, L"BUTTON", caption_, BS_AUTOCHECKBOX | WS_TABSTOP));
}
void CheckBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  SetNativeText(Hwnd(*this), caption);
}
bool CheckBox::Checked() const {
  // Only BST_CHECKED counts; an indeterminate state reads as unchecked.
  return Hwnd(*this) ? SendMessageW(Hwnd(*this), BM_GETCHECK, 0, 0) == BST_CHECKED : checked_;
}
void CheckBox::SetChecked(bool checked) {
  checked_ = checked;
  if (HWND hwnd = Hwnd(*this)) SendMessageW(hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
void CheckBox::SetCaptionLeft(bool left) {
  captionLeft_ = left;
  if (HWND hwnd = Hwnd(*this)) {
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    style = left ? (style | BS_LEFTTEXT) : (style & ~static_cast<LONG_PTR>(BS_LEFTTEXT));
    SetWindowLongPtrW(hwnd, GWL_STYLE, style);
    // Changing the style does not redraw the button, so it is invalidated here.
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

// A report-style list view with check boxes and one column as wide as the list.
CheckListBox::CheckListBox(Control* parent, std::string name) : Control(parent, std::move(name)) {
  HWND hwnd = CreateChild(this, parent, WC_LISTVIEWW, "",
                          LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP,
                          WS_EX_CLIENTEDGE);
  SetNative(hwnd);
  ListView_SetExtendedListViewStyle(hwnd, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  // A starting width that AddItem replaces with the list's client width.
  column.cx = 180;
  SendMessageW(hwnd, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}
int CheckListBox::AddItem(const std::string& text) {
  items_.push_back(text);
  checked_.push_back(false);
  const int index = Count() - 1;
  if (HWND hwnd = Hwnd(*this)) {
    std::wstring wide = Widen(text);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = wide.data();
    SendMessageW(hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    RECT r;
    GetClientRect(hwnd, &r);
    // Refit on each add, so the one column spans the list even after a scroll bar narrows the
    // client area.
    ListView_SetColumnWidth(hwnd, 0, r.right);
  }
  return index;
}
void CheckListBox::Clear() {
  items_.clear();
  checked_.clear();
  itemIndex_ = -1;
  if (HWND hwnd = Hwnd(*this)) ListView_DeleteAllItems(hwnd);
}
bool CheckListBox::Checked(int index) const {
  if (HWND hwnd = Hwnd(*this)) {
    // The window is asked only for a valid index; any other goes to checked_.at, which throws
    // std::out_of_range.
    if (index < 0 || index >= Count()) return checked_.at(static_cast<size_t>(index));
    return ListView_GetCheckState(hwnd, index) != 0;
  }
  return checked_.at(static_cast<size_t>(index));
}
void CheckListBox::SetChecked(int index, bool checked) {
  // at throws std::out_of_range on a bad index before the window is touched.
  checked_.at(static_cast<size_t>(index)) = checked;
  if (HWND hwnd = Hwnd(*this)) ListView_SetCheckState(hwnd, index, checked);
}
int CheckListBox::ItemIndex() const {
  // The first selected item, -1 when none.
  if (HWND hwnd = Hwnd(*this)) return ListView_GetNextItem(hwnd, -1, LVNI_SELECTED);
  return itemIndex_;
}
void CheckListBox::SetItemIndex(int index) {
  itemIndex_ = index >= 0 && index < Count() ? index : -1;
  if (HWND hwnd = Hwnd(*this)) {
    // Item -1 means all items: selection and focus are cleared everywhere before the chosen one
    // gets both.
    ListView_SetItemState(hwnd, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (itemIndex_ >= 0) ListView_SetItemState(hwnd, itemIndex_, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

// A panel with the group frame behind its children, so that the children's notifications reach the kit.
GroupBox::GroupBox(Control* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {
  // Not clipping its children: the panel's background shows through the frame, which paints only its lines.
  HWND panel = CreatePanel(this, parent, 0);
  // The panel is the control's window; the frame is a child, found later through kFrameProperty.
  SetNative(panel);
  HWND frame = CreateWindowExW(0, L"BUTTON", Widen(caption_).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_GROUPBOX, 0, 0, 0, 0,
                               panel, nullptr, win32::ui::Instance(), nullptr);
  SendMessageW(frame, WM_SETFONT, reinterpret_cast<WPARAM>(win32::ui::KitFont(false)), FALSE);
  SetPropW(panel, kFrameProperty, frame);
  SetNativeText(panel, caption_);
}
void GroupBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  SetNativeText(Hwnd(*this), caption);
  // Both the panel's text and the visible frame's caption follow the new caption.
  SetNativeText(static_cast<HWND>(GetPropW(Hwnd(*this), kFrameProperty)), caption);
}

StatusBar::StatusBar(Control* parent, std::string name) : Control(parent, std::move(name)) {
  // CCS_BOTTOM keeps the bar docked along its parent's bottom edge.
  SetNative(CreateChild(this, parent, STATUSCLASSNAMEW, "", CCS_BOTTOM));
}
int StatusBar::AddPanel(int width, bool ownerDrawn) {
  // Returns the new panel's index; panels are only ever appended.
  panels_.push_back({width, ownerDrawn, {}});
  ApplyPanels();
  return PanelCount() - 1;
}
void StatusBar::SetPanelText(int index, const std::string& text) {
  Panel& panel = panels_.at(static_cast<size_t>(index));
  panel.text = text;
  // An owner-drawn panel only stores its text; the window is not sent it.
  if (HWND hwnd = Hwnd(*this); hwnd && !panel.ownerDrawn)
    SendMessageW(hwnd, SB_SETTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(Widen(text).c_str()));
}
int StatusBar::ClientHeight() const {
  RECT r{};
  if (HWND hwnd = Hwnd(*this)) GetClientRect(hwnd, &r);
  return r.bottom;
}
void StatusBar::ApplyPanels() {
  HWND hwnd = Hwnd(*this);
  if (!hwnd) return;
  std::vector<int> edges;
  int right = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    right += panels_[i].width;
    // Widths add up into right edges: 100, 50 and 80 give 100, 150 and -1, so the last width is
    // not used.
    edges.push_back(i + 1 == panels_.size() ? -1 : right);  // the last panel reaches the edge
  }
  SendMessageW(hwnd, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  for (size_t i = 0; i < panels_.size(); ++i) {
    if (panels_[i].ownerDrawn)
      SendMessageW(hwnd, SB_SETTEXTW, i | SBT_OWNERDRAW, 0);
    else
      SendMessageW(hwnd, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(Widen(panels_[i].text).c_str()));
  }
}

ProgressBar::ProgressBar(Control* parent, std::string name) : Control(parent, std::move(name)) {
  HWND hwnd = CreateChild(this, parent, PROGRESS_CLASSW, "", 0);
  SetNative(hwnd);
  // The range starts at 0 to max_, its value before SetMax.
  SendMessageW(hwnd, PBM_SETRANGE32, 0, max_);
}
void ProgressBar::SetPosition(int position) {
  // Clamped into 0..max_ with a negative maximum taken as 0: with max 100, 150 becomes 100 and -5
  // becomes 0.
  position_ = std::clamp(position, 0, std::max(max_, 0));
  if (HWND hwnd = Hwnd(*this)) SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}
void ProgressBar::SetMax(int max) {
  max_ = max;
  // A lower maximum pulls the position down with it: position 80, SetMax(50) leaves 50.
  position_ = std::clamp(position_, 0, std::max(max_, 0));
  if (HWND hwnd = Hwnd(*this)) {
    SendMessageW(hwnd, PBM_SETRANGE32, 0, std::max(max_, 0));
    SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
  }
}

}  // namespace platform::ui
