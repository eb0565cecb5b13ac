/*
 * Builds the sign command's argument list with {file} replaced by a path, and turns such a list
 * back into one Windows command line that the C runtime splits into the same arguments.
 */
#include "tools/pkgtool/sign_command.h"

#include "platform/process.h"

namespace pkgtool {

std::vector<std::string> SignCommandArguments(const std::string& command, const std::string& file) {
  std::vector<std::string> arguments = platform::SplitCommandLine(command);
  bool named = false;
  for (std::string& argument : arguments)
    for (size_t at = argument.find(kFilePlaceholder); at != std::string::npos;
         at = argument.find(kFilePlaceholder, at + file.size())) {
      argument.replace(at, sizeof kFilePlaceholder - 1, file);
      named = true;
    }
  if (!named || arguments.empty() || arguments.front().empty()) return {};
  return arguments;
}

std::string WindowsCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes are literal unless a quote follows them.
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    // Backslashes at the end are doubled so that they do not escape the closing quote.
    line.append(2 * backslashes, '\\');
    line += '"';
  }
  return line;
}

}  // namespace pkgtool
