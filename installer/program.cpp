/*
 * Starts the installer. With /SILENT it runs the unattended install; otherwise it first recovers
 * an interrupted install and then runs the main window.
 */
#include "installer/program.h"

#include "installer/command_line.h"
#include "installer/candidates.h"
#include "installer/configuration.h"
#include "installer/form1.h"
#include "installer/install_steps.h"
#include "installer/silent_install.h"
#include "platform/app.h"
#include "platform/dialogs.h"
#include "platform/process.h"

namespace installer {

int RunUpgradeSetup() {
  OwnProgram program;
  const InstallerCommandLine commandLine = ParseInstallerCommandLine(platform::CommandLineArguments());
  if (commandLine.Silent) return static_cast<int>(RunSilentInstall(program, commandLine));
  // An install that died is undone before anything else; the unattended run does it for its target.
  std::vector<std::string> targets = ProposedTargetFolders();
  // The /DIR= folder joins the proposed ones, so a journal left there is also recovered. A message
  // is shown only when the recovery returns text.
  if (!commandLine.Dir.empty()) targets.push_back(commandLine.Dir);
  if (const std::string recovered = RecoverAtStart(program.ProgramFile(), targets); !recovered.empty())
    platform::MessageDlg(recovered, platform::DialogType::Information);
  TForm1 form(program);
  return platform::RunApplication(form);
}

}  // namespace installer
