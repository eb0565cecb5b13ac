/*
 * A control that shows a caption text, which the program can read back and replace through
 * SetCaption.
 */
#pragma once
#include <string>

#include "platform/ui/control.h"

namespace platform::ui {

class Label : public Control {
 public:
  Label(Control* parent, std::string name, std::string caption);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

 private:
  std::string caption_;
};

}  // namespace platform::ui
