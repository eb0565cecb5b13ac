#pragma once
// A top-level window (form) with its events. The derived form builds its controls in its constructor and
// then calls Created(), which runs OnCreate.
#include <functional>
#include <string>

#include "platform/ui/control.h"

namespace platform::ui {

class Window : public Control {
 public:
  explicit Window(std::string name);
  ~Window() override;

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientSize(int width, int height);
  // A dialog's fixed frame with no minimise box (a form that is a dialog); a main window's frame otherwise.
  void SetDialogFrame(bool dialogFrame);
  bool DialogFrame() const { return dialogFrame_; }
  // Places the window in the middle of the screen when it is shown.
  void SetCentered(bool centered) { centered_ = centered; }
  bool Centered() const { return centered_; }

  // Runs OnShow, then shows and activates the window (OnActivate); nothing is shown when OnShow closed it.
  void Show();
  // Runs OnClose and hides the window; closing the main window ends the program's message loop.
  void Close();
  // Runs OnDestroy once and frees the native window.
  void Destroy();
  bool Closed() const { return closed_; }
  bool Showing() const { return showing_; }
  bool Minimized() const;
  void Minimize();
  bool Active() const;
  // The window became the program's active window (win32: WM_ACTIVATE; headless: tests call it).
  void Activated();

  std::function<void()> OnCreate, OnShow, OnActivate, OnClose, OnDestroy;

 protected:
  void Created();

 private:
  // The backend's part of Show (placing, showing and activating the native window) and of Close.
  void ShowNative();
  void CloseNative();

  std::string caption_;
  int clientWidth_ = 0, clientHeight_ = 0;
  bool centered_ = false;
  bool dialogFrame_ = false;
  bool showing_ = false;
  bool closed_ = false;
  bool destroyed_ = false;
  bool minimized_ = false;
};

}  // namespace platform::ui
