#include "installer/program.h"

#include "installer/configuration.h"
#include "installer/form1.h"
#include "platform/app.h"

namespace installer {

int RunUpgradeSetup() {
  OwnProgram program;
  TForm1 form(program);
  return platform::RunApplication(form);
}

}  // namespace installer
