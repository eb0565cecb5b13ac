/*
 * Splits the process's command line and drops its first part, leaving only the arguments.
 */
#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> parts = SplitCommandLine(CommandLineText());
  if (!parts.empty()) parts.erase(parts.begin());
  return parts;
}

}  // namespace platform
