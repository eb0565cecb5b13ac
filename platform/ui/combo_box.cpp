// The combo box's behaviour that both backends share; each backend's file holds its native side.
#include "platform/ui/combo_box.h"

#include <algorithm>

namespace platform::ui {

void ComboBox::SetText(const std::string& text) {
  if (style_ == Style::DropDownList) {
    auto found = std::find(items_.begin(), items_.end(), text);
    SetItemIndex(found == items_.end() ? -1 : static_cast<int>(found - items_.begin()));
    return;
  }
  text_ = text;
  itemIndex_ = -1;
  ShowEditText();
}

}  // namespace platform::ui
