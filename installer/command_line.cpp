/*
 * Reads the installer's switches from the split arguments, matching upper-cased copies but taking
 * the folder from the argument as typed.
 */
#include "installer/command_line.h"

#include "platform/text.h"

namespace installer {

InstallerCommandLine ParseInstallerCommandLine(const std::vector<std::string>& arguments) {
  InstallerCommandLine result;
  for (const std::string& argument : arguments) {
    const std::string upper = platform::UpperAscii(argument);
    if (upper.find("/ROZDELIT") != std::string::npos) result.SplitMode = true;
    if (upper == "/SILENT") result.Silent = true;
    // With a count of 5, arguments shorter than five characters simply fail to match.
    if (upper.compare(0, 5, "/DIR=") == 0) {
      std::string folder = platform::Trim(std::string_view(argument).substr(5));
      for (char& c : folder)
        if (c == '|') c = ' ';
      result.Dir = folder;
    }
  }
  return result;
}

}  // namespace installer
