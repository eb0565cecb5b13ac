#pragma once
// The installer's command line: "/ROZDELIT" and "/DIR=".
#include <string>
#include <vector>

namespace installer {

struct InstallerCommandLine {
  bool SplitMode = false;
  // The target folder from the last "/DIR=" argument; empty when none gave a folder.
  std::string Dir;
};

// Any argument that contains "/ROZDELIT" (upper-cased) selects split mode, wherever it stands. An
// argument starting with "/DIR=" gives the folder: the rest as typed, trimmed, "|" read as a space; a
// later one replaces an earlier one, also when it is empty.
InstallerCommandLine ParseInstallerCommandLine(const std::vector<std::string>& arguments);

}  // namespace installer
