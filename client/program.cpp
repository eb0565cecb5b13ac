/*
 * Runs the client. A proxy-password switch is handled first and ends the process. Otherwise a
 * named mutex allows one interactive copy. An unattended second copy exits with AlreadyRunning. An
 * interactive second copy wakes the first with a broadcast registered message and exits with 0.
 * Otherwise the main window runs the message loop.
 */
#include "client/program.h"

#include "client/main_form.h"
#include "client/proxy_password.h"
#include "client/start_params.h"
#include "client/util_kit.h"
#include "platform/app.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"

namespace client {
namespace {
constexpr char kInstanceName[] = "MtxZorvoWebUpdate";
}  // namespace

int RunZorvoWebUpdate() {
  UtilKitUnit utilKit;
  std::string proxyPassword;
  if (FindProxyPasswordSwitch(platform::CommandLineArguments(), proxyPassword)) {
    const std::string program = platform::ProgramFilePath();
    std::string error;
    // The folder is the path up to and including the last backslash; with no backslash, npos + 1
    // wraps to 0 and the folder is empty.
    if (StoreProxyPassword(program.substr(0, program.find_last_of('\\') + 1), proxyPassword, error))
      return kProxyPasswordStored;
    platform::MessageDlg(error, platform::DialogType::Error);
    return kProxyPasswordNotStored;
  }
  StartParams params;
  ReadStartParams(platform::CommandLineArguments(), params);
  const uint32_t activateMessage = platform::RegisterMessage(kInstanceName);
  platform::NamedMutex instanceMutex;
  // The mutex is created before any check, so the AlreadyExisted answers below come from this
  // single Create.
  instanceMutex.Create(kInstanceName);
  if (params.Unattended) {
    // A script's run neither wakes the first copy nor shows anything.
    if (instanceMutex.AlreadyExisted()) return static_cast<int>(ExitCode::AlreadyRunning);
    TMainForm form(&instanceMutex, 0);
    const ExitCode code = form.RunUnattended();
    form.Destroy();
    return static_cast<int>(code);
  }
  if (instanceMutex.AlreadyExisted()) {
    // The first copy may take the foreground only when this process, which has it, lets it.
    platform::AllowAnyProcessToForeground();
    platform::BroadcastPost(activateMessage, 0, 0);
    return 0;
  }
  TMainForm form(&instanceMutex, activateMessage);
  return platform::RunApplication(form);
}

}  // namespace client
