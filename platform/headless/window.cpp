/*
 * Headless top-level window: it is created hidden, and ShowNative makes it visible and activates
 * it. Activation clears the minimized flag and then runs OnActivate. Active requires showing_ and
 * no minimized flag.
 */
#include "platform/ui/window.h"

namespace platform::ui {

Window::Window(std::string name) : Control(nullptr, std::move(name)) { SetVisible(false); }
void Window::SetCaption(const std::string& caption) { caption_ = caption; }
void Window::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
}

void Window::SetDialogFrame(bool dialogFrame) { dialogFrame_ = dialogFrame; }

void Window::ShowNative() {
  SetVisible(true);
  Activated();
}

void Window::CloseNative() {}

bool Window::Minimized() const { return minimized_; }
void Window::Minimize() { minimized_ = true; }
bool Window::Active() const { return showing_ && !minimized_; }

void Window::Activated() {
  minimized_ = false;
  if (OnActivate) OnActivate();
}

}  // namespace platform::ui
