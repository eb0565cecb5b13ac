#pragma once
// An exception may not unwind through the system's own frames: the i686 build's unwinder cannot pass
// them and would end the program. So every callback the system calls runs its handler through Guarded,
// which keeps what the handler threw, and the code that called into the system throws it again with
// RethrowPending once that call has returned. Both builds do the same.
#include <windows.h>

#include <exception>

namespace platform::win32::ui {

// Keeps the exception (the first one, should more be thrown before it is taken back) and ends the
// innermost modal dialog, so that the call that runs the dialog returns.
void KeepException(std::exception_ptr exception) noexcept;
// Throws the kept exception, if there is one, and forgets it.
void RethrowPending();

template <typename Result, typename Handler>
Result Guarded(Result fallback, Handler&& handler) noexcept {
  try {
    return handler();
  } catch (...) {
    KeepException(std::current_exception());
    return fallback;
  }
}

// A modal dialog that KeepException ends, registered for as long as the object lives (innermost last).
// The dialog's window is known only once the dialog starts: Attach it then.
class ModalLoop {
 public:
  ModalLoop() noexcept;
  ~ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;
  void Attach(HWND dialog) noexcept { dialog_ = dialog; }

 private:
  friend void KeepException(std::exception_ptr exception) noexcept;
  HWND dialog_ = nullptr;
  ModalLoop* outer_;
};

}  // namespace platform::win32::ui
