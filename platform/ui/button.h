#pragma once
#include <functional>
#include <string>

#include "platform/ui/control.h"

namespace platform::ui {

class Button : public Control {
 public:
  Button(Control* parent, std::string name, std::string caption);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // The default button answers the Enter key on its page.
  bool Default() const { return default_; }
  void SetDefault(bool isDefault);
  // Runs OnClick as if the button was pressed (also when disabled; a user cannot do that).
  void Click();

  std::function<void()> OnClick;

 private:
  std::string caption_;
  bool default_ = false;
};

}  // namespace platform::ui
