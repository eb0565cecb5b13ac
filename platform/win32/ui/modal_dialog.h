#pragma once
// A modal dialog built at run time from an empty template: the derived class creates its controls when
// the dialog starts and decides what each command does.
#include <windows.h>

#include <string>

namespace platform::win32::ui {

class ModalDialog {
 public:
  virtual ~ModalDialog() = default;
  // Shows the dialog, owned by the program's main window (or its active window), and returns the code
  // passed to EndDialog.
  INT_PTR Run(const std::string& title);

 protected:
  // Creates the controls and sizes the dialog (SizeAndCentre).
  virtual void OnInit(HWND dialog) = 0;
  // A button's command; IDCANCEL also stands for Esc and the close box.
  virtual void OnCommand(HWND dialog, int id) = 0;

  HWND AddControl(HWND dialog, const wchar_t* windowClass, const std::string& text, DWORD style, int id,
                  const RECT& bounds, DWORD exStyle = 0);
  // Size of the text in the dialog font, wrapped at maxWidth.
  static SIZE MeasureText(const std::string& text, int maxWidth);
  // Gives the dialog that client size and centres it over the main window (or the screen).
  static void SizeAndCentre(HWND dialog, int clientWidth, int clientHeight);

 private:
  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace platform::win32::ui
