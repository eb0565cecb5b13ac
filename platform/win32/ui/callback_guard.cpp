/*
 * Holds the one pending exception and a stack of ModalLoop objects linked through outer_;
 * construction pushes, destruction pops, so they must end in reverse order.
 */
#include "platform/win32/ui/callback_guard.h"

#include <utility>

namespace platform::win32::ui {
namespace {
std::exception_ptr pending;
ModalLoop* innermost = nullptr;
}  // namespace

ModalLoop::ModalLoop() noexcept : outer_(innermost) { innermost = this; }

ModalLoop::~ModalLoop() { innermost = outer_; }

void KeepException(std::exception_ptr exception) noexcept {
  if (!pending) pending = std::move(exception);
  if (innermost && innermost->dialog_) EndDialog(innermost->dialog_, IDCANCEL);
}

void RethrowPending() {
  if (pending) std::rethrow_exception(std::exchange(pending, nullptr));
}

}  // namespace platform::win32::ui
