#include "client/missing_rights.h"

#include "client/texts.h"
#include "platform/dialogs.h"
#include "platform/elevation_offer.h"

namespace client {

bool ReportMissingRights(const std::string& upgradeDir, const platform::SystemError& error,
                         const std::function<void()>& releaseGuard, platform::NamedMutex* instanceMutex) {
  const std::string text =
      texts::kNoWriteAccessPrefix + ("\"" + upgradeDir + "\"") + texts::kNoWriteAccessSuffix + "\r" + error.text;
  if (!platform::OfferRestartElevated(text, texts::kRestartElevatedQuestion)) return false;
  releaseGuard();
  platform::SystemError startError;
  if (platform::RestartElevated(&startError)) return true;
  if (instanceMutex) instanceMutex->Create(instanceMutex->Name());
  if (startError.code != platform::kErrorCancelled)
    platform::MessageDlg(std::string(texts::kRestartElevatedFailed) + "\r" + startError.text,
                         platform::DialogType::Error);
  return false;
}

}  // namespace client
