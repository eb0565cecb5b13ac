/*
 * Tells the user that the Upgrade folder cannot be written and, where the platform can restart
 * elevated, asks whether to. The single-instance name is freed before that start so the new copy
 * can take it.
 */
#include "client/missing_rights.h"

#include "client/texts.h"
#include "platform/dialogs.h"

namespace client {

bool ReportMissingRights(const std::string& upgradeDir, const platform::SystemError& error,
                         const std::function<void()>& releaseGuard, platform::NamedMutex* instanceMutex) {
  const std::string text =
      texts::kNoWriteAccessPrefix + ("\"" + upgradeDir + "\"") + texts::kNoWriteAccessSuffix + "\r" + error.text;
  if (!platform::CanRestartElevated()) {
    platform::MessageDlg(text, platform::DialogType::Error);
    return false;
  }
  const uint16_t answer =
      platform::LocalMessageDlg(text + texts::kRestartElevatedQuestion, platform::DialogType::Warning,
                                platform::ButtonBit(platform::mrYes) | platform::ButtonBit(platform::mrNo), 0,
                                platform::mrYes);
  if (answer != platform::mrYes) return false;
  releaseGuard();
  platform::SystemError startError;
  if (platform::RestartElevated(&startError)) return true;
  // When the start fails, the name is taken again so that a later copy still finds this one
  // running.
  if (instanceMutex) instanceMutex->Create(instanceMutex->Name());
  // A cancelled elevation prompt is the user's own answer, so no failure dialog follows it.
  if (startError.code != platform::kErrorCancelled)
    platform::MessageDlg(std::string(texts::kRestartElevatedFailed) + "\r" + startError.text,
                         platform::DialogType::Error);
  return false;
}

}  // namespace client
