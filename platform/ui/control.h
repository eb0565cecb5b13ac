#pragma once
// Base of the widget kit: a control with a name, a parent, position, enabled and visible flags, a font
// style and a mouse cursor. The same classes are implemented once per backend (win32/ui: real windows;
// headless: in-memory state); a program links exactly one backend.
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

// Mouse cursors the programs use, for a control or for the whole screen.
enum class Cursor { Default, HourGlass, HandPoint };

class Control {
 public:
  // Children are owned by the code that creates them (the form's members); a parent only lists them.
  Control(Control* parent, std::string name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  Control* Parent() const { return parent_; }
  const std::vector<Control*>& Controls() const { return children_; }
  // This control or a descendant with that name, or nullptr.
  Control* FindControl(std::string_view name);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  const Rect& Bounds() const { return bounds_; }
  void SetBounds(const Rect& bounds);
  bool Bold() const { return bold_; }
  void SetBold(bool bold);
  Cursor ControlCursor() const { return cursor_; }
  void SetCursor(Cursor cursor) { cursor_ = cursor; }
  // Paints the control now instead of at the next idle moment.
  void Repaint();
  void SetFocus();

  // Backend data: the native window (win32), unused headless.
  void* Native() const { return native_; }

 protected:
  void SetNative(void* native) { native_ = native; }

 private:
  void Detach(Control* child);
  // Frees the backend's native window of a control that goes away.
  static void ReleaseNative(void* native);

  std::string name_;
  Control* parent_;
  std::vector<Control*> children_;
  bool enabled_ = true;
  bool visible_ = true;
  bool bold_ = false;
  Cursor cursor_ = Cursor::Default;
  Rect bounds_;
  void* native_ = nullptr;
};

// The cursor shown over every window of the program while long work runs (Default: each control's own).
Cursor ScreenCursor();
void SetScreenCursor(Cursor cursor);

}  // namespace platform::ui
