#pragma once
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/font.h"

namespace platform::ui {

// A flat button that the Tab key passes over, as tool buttons are.
class FlatButton : public Button {
 public:
  FlatButton(Control* parent, std::string name, std::string caption, const Font& font);
  const Font& ButtonFont() const { return font_; }

 private:
  Font font_;
};

}  // namespace platform::ui
