/*
 * Gives each dialog type its fixed title; a value outside the enumeration gets an empty string.
 */
#include "platform/dialogs.h"

namespace platform {

const char* DialogTitle(DialogType type) {
  switch (type) {
    case DialogType::Warning: return "Upozornění";
    case DialogType::Error: return "Chyba";
    case DialogType::Information: return "Informace";
    case DialogType::Confirmation: return "Confirm";
  }
  return "";
}

}  // namespace platform
