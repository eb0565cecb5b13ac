/*
 * Keeps the one redirect for the whole process in a function-local static; setting a new one
 * replaces the old.
 */
#include "platform/dialogs.h"

namespace platform {
namespace {
DialogRedirect& Redirect() {
  static DialogRedirect redirect;
  return redirect;
}
}  // namespace

void SetDialogRedirect(DialogRedirect redirect) { Redirect() = std::move(redirect); }
const DialogRedirect& CurrentDialogRedirect() { return Redirect(); }

}  // namespace platform
