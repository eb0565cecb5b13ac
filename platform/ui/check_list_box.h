#pragma once
// A list of text items, each with a tick box.
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace platform::ui {

class CheckListBox : public Control {
 public:
  CheckListBox(Control* parent, std::string name);
  int Count() const { return static_cast<int>(items_.size()); }
  std::vector<std::string> Items() const { return items_; }
  const std::string& Item(int index) const { return items_.at(static_cast<size_t>(index)); }
  // Appends an item, unticked; returns its index.
  int AddItem(const std::string& text);
  void Clear();
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);
  // The selected item, -1 when none.
  int ItemIndex() const;
  void SetItemIndex(int index);

 private:
  std::vector<std::string> items_;
  std::vector<bool> checked_;
  int itemIndex_ = -1;
};

}  // namespace platform::ui
