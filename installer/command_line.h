#pragma once
// The installer's command line: "/ROZDELIT", "/DIR=" and "/SILENT".
#include <string>
#include <vector>

namespace installer {

struct InstallerCommandLine {
  bool SplitMode = false;
  // The target folder from the last "/DIR=" argument; empty when none gave a folder.
  std::string Dir;
  // An unattended install: no window, no questions, an exit code and a report.
  bool Silent = false;
};

// Any argument that contains "/ROZDELIT" (upper-cased) selects split mode, wherever it stands. An
// argument starting with "/DIR=" gives the folder: the rest as typed, trimmed, "|" read as a space; a
// later one replaces an earlier one, also when it is empty. An argument that is "/SILENT" (any case)
// asks for an unattended install.
InstallerCommandLine ParseInstallerCommandLine(const std::vector<std::string>& arguments);

}  // namespace installer
