#pragma once
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/font.h"

namespace platform::ui {

// A push button with a picture beside its caption. The picture is a bitmap resource of the program
// holding two glyphs side by side: the normal one and the one shown while the button is disabled. The
// colour of its bottom-left pixel is transparent.
class GlyphButton : public Button {
 public:
  GlyphButton(Control* parent, std::string name, std::string caption, int bitmapResource, const Font& font);
  int BitmapResource() const { return bitmapResource_; }
  const Font& ButtonFont() const { return font_; }
  // The cancel button answers the Esc key of its window (when it is enabled).
  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel);

 private:
  int bitmapResource_;
  Font font_;
  bool cancel_ = false;
};

}  // namespace platform::ui
