#pragma once
#include <string>

#include "platform/ui/font.h"
#include "platform/ui/label.h"

namespace platform::ui {

// A label with a font and colour of its own, an alignment, and an access key: the letter after "&" in
// its caption (with Alt) moves the focus to its focus control.
class StyledLabel : public Label {
 public:
  StyledLabel(Control* parent, std::string name, std::string caption, const Font& font,
              Alignment alignment = Alignment::Left);
  const Font& LabelFont() const { return font_; }
  Alignment TextAlignment() const { return alignment_; }
  Control* FocusControl() const { return focusControl_; }
  void SetFocusControl(Control* control);

 private:
  Font font_;
  Alignment alignment_;
  Control* focusControl_ = nullptr;
};

}  // namespace platform::ui
