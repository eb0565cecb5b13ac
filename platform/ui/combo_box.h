#pragma once
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/font.h"

namespace platform::ui {

// A combo box: DropDown has an edit the user may type in, DropDownList offers the items only.
class ComboBox : public Control {
 public:
  enum class Style { DropDown, DropDownList };
  ComboBox(Control* parent, std::string name, Style style, const Font& font);

  Style ComboStyle() const { return style_; }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Item(int index) const { return items_.at(static_cast<size_t>(index)); }
  const std::vector<std::string>& Items() const { return items_; }
  void AddItem(const std::string& text);
  // Puts the item before the one at index (0: at the top).
  void InsertItem(int index, const std::string& text);
  void Clear();
  // -1: no item selected. Selecting an item makes its text the combo box's text.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // The edit text (DropDown) or the selected item's text (DropDownList).
  std::string Text() const;
  void SetText(const std::string& text);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop);

 private:
  // The backend's part of SetText for a DropDown: the edit shows text_, no item selected.
  void ShowEditText();

  Style style_;
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  std::string text_;
  bool tabStop_ = true;
};

}  // namespace platform::ui
