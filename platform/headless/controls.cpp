// Headless controls: every property is plain state that tests read and set.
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

namespace platform::ui {
namespace {
// One global cursor for the whole screen; LocalMessageDlg saves and restores it around questions,
// and ResetApp sets it back to Default.
Cursor screenCursor = Cursor::Default;
// Fixed client height reported by every headless status bar, whatever its panels.
constexpr int kStatusBarClientHeight = 19;
}  // namespace

Cursor ScreenCursor() { return screenCursor; }
void SetScreenCursor(Cursor cursor) { screenCursor = cursor; }

// Headless controls own no native object, so releasing and repainting do nothing.
void Control::ReleaseNative(void*) {}
void Control::SetEnabled(bool enabled) { enabled_ = enabled; }
void Control::SetVisible(bool visible) { visible_ = visible; }
void Control::SetBounds(const Rect& bounds) { bounds_ = bounds; }
void Control::SetBold(bool bold) { bold_ = bold; }
void Control::Repaint() {}

// Each sheet registers itself with its owner when it is built, and the first sheet made becomes
// the active page. A PageControl with any sheets therefore always has an active one.
TabSheet::TabSheet(PageControl* owner, std::string name, std::string caption)
    : Control(owner, std::move(name)), owner_(owner), caption_(std::move(caption)) {
  owner_->pages_.push_back(this);
  if (!owner_->active_) owner_->active_ = this;
}
void TabSheet::SetCaption(const std::string& caption) { caption_ = caption; }
void TabSheet::SetTabVisible(bool visible) { tabVisible_ = visible; }

PageControl::PageControl(Control* parent, std::string name) : Control(parent, std::move(name)) {}
// A null page or a sheet of another PageControl is ignored, and the active page stays as it was.
void PageControl::SetActivePage(TabSheet* page) {
  if (page && page->Owner() == this) active_ = page;
}
void PageControl::UpdateTabs() {}

Label::Label(Control* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {}
void Label::SetCaption(const std::string& caption) { caption_ = caption; }

Edit::Edit(Control* parent, std::string name) : Control(parent, std::move(name)) {}
std::string Edit::Text() const { return text_; }
void Edit::SetText(const std::string& text) { text_ = text; }

Button::Button(Control* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {}
void Button::SetCaption(const std::string& caption) { caption_ = caption; }
void Button::SetDefault(bool isDefault) { default_ = isDefault; }
// Runs OnClick directly with no reachability test; headless::Press adds that check.
void Button::Click() {
  if (OnClick) OnClick();
}

CheckBox::CheckBox(Control* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {}
void CheckBox::SetCaption(const std::string& caption) { caption_ = caption; }
bool CheckBox::Checked() const { return checked_; }
void CheckBox::SetChecked(bool checked) { checked_ = checked; }
void CheckBox::SetCaptionLeft(bool left) { captionLeft_ = left; }

CheckListBox::CheckListBox(Control* parent, std::string name) : Control(parent, std::move(name)) {}
// Items and check flags are parallel vectors; a new item starts unchecked and its index is
// returned, 0 for the first.
int CheckListBox::AddItem(const std::string& text) {
  items_.push_back(text);
  checked_.push_back(false);
  return Count() - 1;
}
void CheckListBox::Clear() {
  items_.clear();
  checked_.clear();
  itemIndex_ = -1;
}
// at() throws std::out_of_range for a bad index; a negative one turns into a huge size_t and fails
// the same way.
bool CheckListBox::Checked(int index) const { return checked_.at(static_cast<size_t>(index)); }
void CheckListBox::SetChecked(int index, bool checked) { checked_.at(static_cast<size_t>(index)) = checked; }
int CheckListBox::ItemIndex() const { return itemIndex_; }
// Any out-of-range index clears the selection to -1.
void CheckListBox::SetItemIndex(int index) { itemIndex_ = index >= 0 && index < Count() ? index : -1; }

GroupBox::GroupBox(Control* parent, std::string name, std::string caption)
    : Control(parent, std::move(name)), caption_(std::move(caption)) {}
void GroupBox::SetCaption(const std::string& caption) { caption_ = caption; }

StatusBar::StatusBar(Control* parent, std::string name) : Control(parent, std::move(name)) {}
// Returns the new panel's index; SetPanelText with any other index throws from at().
int StatusBar::AddPanel(int width, bool ownerDrawn) {
  panels_.push_back({width, ownerDrawn, {}});
  return PanelCount() - 1;
}
void StatusBar::SetPanelText(int index, const std::string& text) { panels_.at(static_cast<size_t>(index)).text = text; }
int StatusBar::ClientHeight() const { return kStatusBarClientHeight; }
void StatusBar::ApplyPanels() {}

ProgressBar::ProgressBar(Control* parent, std::string name) : Control(parent, std::move(name)) {}
// Keeps the position within 0..max, and a negative max pins it at 0. With max 100,
// SetPosition(150) gives 100 and SetPosition(-5) gives 0.
void ProgressBar::SetPosition(int position) { position_ = std::clamp(position, 0, std::max(max_, 0)); }
// Lowering the max pulls the position down with it: with position 80, SetMax(50) leaves it at 50.
void ProgressBar::SetMax(int max) {
  max_ = max;
  position_ = std::clamp(position_, 0, std::max(max_, 0));
}

}  // namespace platform::ui
