#include "platform/ui/window.h"

namespace platform::ui {

Window::Window(std::string name) : Control(nullptr, std::move(name)) { SetVisible(false); }
Window::~Window() = default;

std::string Window::Caption() const { return caption_; }
void Window::SetCaption(const std::string& caption) { caption_ = caption; }
void Window::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
}

void Window::SetDialogFrame(bool dialogFrame) { dialogFrame_ = dialogFrame; }

void Window::Created() {
  if (OnCreate) OnCreate();
}

void Window::Show() {
  if (showing_ || closed_) return;
  if (OnShow) OnShow();
  if (closed_) return;
  showing_ = true;
  SetVisible(true);
  Activated();
}

void Window::Close() {
  if (closed_) return;
  if (OnClose) OnClose();
  closed_ = true;
  showing_ = false;
  SetVisible(false);
}

void Window::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (OnDestroy) OnDestroy();
}

bool Window::Minimized() const { return minimized_; }
void Window::Minimize() { minimized_ = true; }
bool Window::Active() const { return showing_ && !minimized_; }

void Window::Activated() {
  minimized_ = false;
  if (OnActivate) OnActivate();
}

}  // namespace platform::ui
