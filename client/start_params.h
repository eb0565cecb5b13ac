#pragma once
// The client's command line and the display names of the suite's modules.
#include <string>
#include <vector>

namespace client {

struct StartParams {
  std::string ModuleCode;      // "/AGE="
  std::string InstalledBuild;  // "/BLD="
  std::string KeyParam;        // "/KEY="
  std::string VersionParam;    // "/VER="
  bool Unattended = false;     // "/AUTO": search and download with no one at the screen
  int SpreadMinutes = 0;       // "/SPREAD=<minutes>" (0 to 1440): a random wait before the first request
  std::string RunTimeout;      // "/TIMEOUT=": the seconds an unattended run may last, as written
};

// Reads the switches from the arguments (the program's path not included) into params: a switch is the
// first five characters of the upper-cased argument; its value is at most 250 characters after them,
// trimmed. "/AUTO" is a whole argument (case ignored, blanks around it dropped). Unknown arguments are
// ignored; a repeated switch takes the later value. "/TIMEOUT=" is read whole (case ignored), its value
// trimmed. "/SPREAD=" is read whole too; a value that is not a number of minutes from 0 to 1440 leaves
// no wait.
void ReadStartParams(const std::vector<std::string>& arguments, StartParams& params);

// Display name of a module code (case ignored); an unknown code gives itself in lower case.
std::string ModuleDisplayName(const std::string& moduleCode);

}  // namespace client
