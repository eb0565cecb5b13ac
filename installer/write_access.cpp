// CheckWriteAccess: before anything is extracted, the install makes sure that it may write the target
// folder and the folder of its log. Without elevation a suite under "Program Files" fails every entry,
// one question each; one message naming the folder says it instead.
#include "installer/form1.h"
#include "installer/install_steps.h"
#include "installer/texts.h"
#include "platform/dialogs.h"
#include "platform/elevation_offer.h"
#include "platform/files.h"
#include "platform/process.h"

namespace installer {

bool TForm1::CheckWriteAccess(const InstallTarget& target) {
  std::string folder;
  platform::SystemError error;
  if (!FindUnwritableFolder(program_.ProgramFile(), target, folder, error)) return true;
  const std::string text = texts::kNoWriteAccessBegin + folder + texts::kNoWriteAccessEnd + error.text;
  if (!platform::OfferRestartElevated(text, texts::kRestartElevatedQuestion)) return false;
  platform::SystemError startError;
  if (platform::RestartElevated(&startError)) {
    Close();
  } else if (startError.code != platform::kErrorCancelled) {
    platform::MessageDlg(texts::kRestartElevatedFailed + startError.text, platform::DialogType::Error);
  }
  return false;
}

}  // namespace installer
