#include "installer/program.h"

#include "installer/command_line.h"
#include "installer/configuration.h"
#include "installer/form1.h"
#include "installer/silent_install.h"
#include "platform/app.h"
#include "platform/process.h"

namespace installer {

int RunUpgradeSetup() {
  OwnProgram program;
  const InstallerCommandLine commandLine = ParseInstallerCommandLine(platform::CommandLineArguments());
  if (commandLine.Silent) return static_cast<int>(RunSilentInstall(program, commandLine));
  TForm1 form(program);
  return platform::RunApplication(form);
}

}  // namespace installer
