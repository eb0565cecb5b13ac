// The window's events in the order both backends share; each backend's window.cpp holds its native side.
#include "platform/ui/window.h"

namespace platform::ui {

Window::~Window() = default;

std::string Window::Caption() const { return caption_; }

void Window::Created() {
  if (OnCreate) OnCreate();
}

void Window::Show() {
  if (showing_ || closed_) return;
  if (OnShow) OnShow();
  if (closed_) return;
  showing_ = true;
  ShowNative();
}

void Window::Close() {
  if (closed_) return;
  if (OnClose) OnClose();
  closed_ = true;
  showing_ = false;
  SetVisible(false);
  CloseNative();
}

void Window::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (OnDestroy) OnDestroy();
}

}  // namespace platform::ui
