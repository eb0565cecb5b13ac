// Headless styled label and picture buttons: plain state.
#include "platform/ui/flat_button.h"
#include "platform/ui/glyph_button.h"
#include "platform/ui/styled_label.h"

namespace platform::ui {

// Keeps the font and alignment next to the Label state; nothing is drawn.
StyledLabel::StyledLabel(Control* parent, std::string name, std::string caption, const Font& font,
                         Alignment alignment)
    : Label(parent, std::move(name), std::move(caption)), font_(font), alignment_(alignment) {}
// Only remembers the control; nothing here moves focus to it.
void StyledLabel::SetFocusControl(Control* control) { focusControl_ = control; }

// The bitmap resource number is stored as given; nothing here loads it.
GlyphButton::GlyphButton(Control* parent, std::string name, std::string caption, int bitmapResource,
                         const Font& font)
    : Button(parent, std::move(name), std::move(caption)), bitmapResource_(bitmapResource), font_(font) {}
// Only records the flag for later reads.
void GlyphButton::SetCancel(bool cancel) { cancel_ = cancel; }

FlatButton::FlatButton(Control* parent, std::string name, std::string caption, const Font& font)
    : Button(parent, std::move(name), std::move(caption)), font_(font) {}

}  // namespace platform::ui
