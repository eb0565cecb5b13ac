#pragma once
#include <string>

#include "platform/ui/control.h"

namespace platform::ui {

// A frame with a caption; its child controls are placed relative to it.
class GroupBox : public Control {
 public:
  GroupBox(Control* parent, std::string name, std::string caption);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

 private:
  std::string caption_;
};

}  // namespace platform::ui
