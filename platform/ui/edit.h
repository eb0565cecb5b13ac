#pragma once
#include <string>

#include "platform/ui/control.h"

namespace platform::ui {

// A single-line edit; Text() is what the user typed.
class Edit : public Control {
 public:
  Edit(Control* parent, std::string name);
  std::string Text() const;
  void SetText(const std::string& text);

 private:
  std::string text_;
};

}  // namespace platform::ui
