#pragma once
// A run with no one at the screen (/AUTO): the search and the download of the window's two buttons,
// every dialog in the transfer log instead (the log is switched on), and an exit code that says how the
// run ended. The window is never shown.
#include "client/exit_code.h"

namespace client {

class TMainForm;

class UnattendedRun {
 public:
  explicit UnattendedRun(TMainForm& form) : form_(form) {}
  ExitCode Run();

 private:
  // Everything between the first and the last log line.
  ExitCode SearchAndDownload();

  TMainForm& form_;
};

}  // namespace client
