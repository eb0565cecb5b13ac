// Without elevation a suite under "Program Files" fails every entry, one question each; one message
// naming the folder says it instead.
#include "installer/write_access.h"

#include "installer/install_steps.h"
#include "installer/texts.h"
#include "platform/dialogs.h"
#include "platform/elevation_offer.h"
#include "platform/files.h"
#include "platform/process.h"

namespace installer {

WriteAccess CheckWriteAccess(const std::string& programFile, const InstallTarget& target) {
  std::string folder;
  platform::SystemError error;
  if (!FindUnwritableFolder(programFile, target, folder, error)) return WriteAccess::Granted;
  const std::string text = texts::kNoWriteAccessBegin + folder + texts::kNoWriteAccessEnd + error.text;
  if (!platform::OfferRestartElevated(text, texts::kRestartElevatedQuestion)) return WriteAccess::Refused;
  platform::SystemError startError;
  if (platform::RestartElevated(&startError)) return WriteAccess::RestartedElevated;
  if (startError.code != platform::kErrorCancelled)
    platform::MessageDlg(texts::kRestartElevatedFailed + startError.text, platform::DialogType::Error);
  return WriteAccess::Refused;
}

}  // namespace installer
