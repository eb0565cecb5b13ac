// The parent/child bookkeeping shared by both backends.
#include <algorithm>

#include "platform/ui/control.h"

namespace platform::ui {

Control::Control(Control* parent, std::string name) : name_(std::move(name)), parent_(parent) {
  if (parent_) parent_->children_.push_back(this);
}

// Children are not destroyed here; each gets a null parent so that its own destructor does not try
// to detach from this freed control.
Control::~Control() {
  ReleaseNative(native_);
  for (Control* child : children_) child->parent_ = nullptr;
  if (parent_) parent_->Detach(this);
}

void Control::Detach(Control* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

// Searches depth-first, this control before its children in the order they were added; when names
// repeat, the first one found wins.
Control* Control::FindControl(std::string_view name) {
  if (name_ == name) return this;
  for (Control* child : children_)
    if (Control* found = child->FindControl(name)) return found;
  return nullptr;
}

}  // namespace platform::ui
