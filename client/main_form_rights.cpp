// TMainForm: an Upgrade folder that the program may not write, as under "Program Files" without
// elevation, is said at start in one message; where a start with elevation could help, it is offered.
#include "client/main_form.h"
#include "client/texts.h"
#include "platform/dialogs.h"
#include "platform/process.h"

namespace client {

void TMainForm::ReportMissingRights(const platform::SystemError& error) {
  const std::string text =
      texts::kNoWriteAccessPrefix + ("\"" + UpgradeDir + "\"") + texts::kNoWriteAccessSuffix + "\r" + error.text;
  if (!platform::CanRestartElevated()) {
    platform::MessageDlg(text, platform::DialogType::Error);
    return;
  }
  const uint16_t answer =
      platform::LocalMessageDlg(text + texts::kRestartElevatedQuestion, platform::DialogType::Warning,
                                platform::ButtonBit(platform::mrYes) | platform::ButtonBit(platform::mrNo), 0,
                                platform::mrYes);
  if (answer != platform::mrYes) return;
  // The elevated copy must find the single-instance name free, or it would only wake this one.
  ReleaseInstanceGuard();
  platform::SystemError startError;
  if (platform::RestartElevated(&startError)) {
    Close();
    return;
  }
  if (InstanceMutex) InstanceMutex->Create(InstanceMutex->Name());
  if (startError.code != platform::kErrorCancelled)
    platform::MessageDlg(std::string(texts::kRestartElevatedFailed) + "\r" + startError.text,
                         platform::DialogType::Error);
}

}  // namespace client
