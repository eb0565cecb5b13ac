// Headless combo box: the items, the selection and the text as plain state.
#include "platform/ui/combo_box.h"

#include <algorithm>

namespace platform::ui {

ComboBox::ComboBox(Control* parent, std::string name, Style style, const Font&)
    : Control(parent, std::move(name)), style_(style) {}
void ComboBox::AddItem(const std::string& text) { items_.push_back(text); }
void ComboBox::InsertItem(int index, const std::string& text) {
  // Out-of-range indexes clamp to the ends. The selection moves with its item: selected 2, insert
  // at 1, selection becomes 3; -1 stays -1 because the clamped index is never negative.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, text);
  if (itemIndex_ >= index) ++itemIndex_;
}
// Only a drop-down list's text follows the selection; other styles keep their typed text after
// clearing.
void ComboBox::Clear() {
  items_.clear();
  itemIndex_ = -1;
  if (style_ == Style::DropDownList) text_.clear();
}
int ComboBox::ItemIndex() const { return itemIndex_; }
// An out-of-range index deselects (-1). A valid one copies that item into the text.
void ComboBox::SetItemIndex(int index) {
  itemIndex_ = index >= 0 && index < Count() ? index : -1;
  if (itemIndex_ >= 0)
    text_ = Item(itemIndex_);
  else if (style_ == Style::DropDownList)
    text_.clear();
}
std::string ComboBox::Text() const { return text_; }
void ComboBox::ShowEditText() {}
void ComboBox::SetTabStop(bool tabStop) { tabStop_ = tabStop; }

}  // namespace platform::ui
