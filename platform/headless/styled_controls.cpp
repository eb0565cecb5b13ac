// Headless styled label, combo box and picture buttons: plain state.
#include <algorithm>

#include "platform/ui/combo_box.h"
#include "platform/ui/flat_button.h"
#include "platform/ui/glyph_button.h"
#include "platform/ui/styled_label.h"

namespace platform::ui {

StyledLabel::StyledLabel(Control* parent, std::string name, std::string caption, const Font& font,
                         Alignment alignment)
    : Label(parent, std::move(name), std::move(caption)), font_(font), alignment_(alignment) {}
void StyledLabel::SetFocusControl(Control* control) { focusControl_ = control; }

GlyphButton::GlyphButton(Control* parent, std::string name, std::string caption, int bitmapResource,
                         const Font& font)
    : Button(parent, std::move(name), std::move(caption)), bitmapResource_(bitmapResource), font_(font) {}
void GlyphButton::SetCancel(bool cancel) { cancel_ = cancel; }

FlatButton::FlatButton(Control* parent, std::string name, std::string caption, const Font& font)
    : Button(parent, std::move(name), std::move(caption)), font_(font) {}

ComboBox::ComboBox(Control* parent, std::string name, Style style, const Font&)
    : Control(parent, std::move(name)), style_(style) {}
void ComboBox::AddItem(const std::string& text) { items_.push_back(text); }
void ComboBox::InsertItem(int index, const std::string& text) {
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, text);
  if (itemIndex_ >= index) ++itemIndex_;
}
void ComboBox::Clear() {
  items_.clear();
  itemIndex_ = -1;
  if (style_ == Style::DropDownList) text_.clear();
}
int ComboBox::ItemIndex() const { return itemIndex_; }
void ComboBox::SetItemIndex(int index) {
  itemIndex_ = index >= 0 && index < Count() ? index : -1;
  if (itemIndex_ >= 0)
    text_ = Item(itemIndex_);
  else if (style_ == Style::DropDownList)
    text_.clear();
}
std::string ComboBox::Text() const { return text_; }
void ComboBox::SetText(const std::string& text) {
  if (style_ == Style::DropDownList) {
    auto found = std::find(items_.begin(), items_.end(), text);
    SetItemIndex(found == items_.end() ? -1 : static_cast<int>(found - items_.begin()));
    return;
  }
  text_ = text;
  itemIndex_ = -1;
}
void ComboBox::SetTabStop(bool tabStop) { tabStop_ = tabStop; }

}  // namespace platform::ui
