/*
 * Offers a restart with elevation only where CanRestartElevated allows it; otherwise the text
 * shows as an error and the result is false.
 */
#include "platform/elevation_offer.h"

#include "platform/dialogs.h"
#include "platform/process.h"

namespace platform {

bool OfferRestartElevated(const std::string& text, const std::string& question) {
  if (!CanRestartElevated()) {
    MessageDlg(text, DialogType::Error);
    return false;
  }
  return LocalMessageDlg(text + question, DialogType::Warning, ButtonBit(mrYes) | ButtonBit(mrNo), 0, mrYes) ==
         mrYes;
}

}  // namespace platform
