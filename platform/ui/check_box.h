#pragma once
#include <string>

#include "platform/ui/control.h"

namespace platform::ui {

class CheckBox : public Control {
 public:
  CheckBox(Control* parent, std::string name, std::string caption);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Checked() const;
  void SetChecked(bool checked);
  // The caption stands left of the box.
  bool CaptionLeft() const { return captionLeft_; }
  void SetCaptionLeft(bool left);

 private:
  std::string caption_;
  bool checked_ = false;
  bool captionLeft_ = false;
};

}  // namespace platform::ui
