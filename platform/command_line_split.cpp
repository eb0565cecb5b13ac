// Splitting a command line: text only, so that the tools that run commands use it without a UI backend.
#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {

// Blanks split parts; each double quote toggles quoting and is dropped, so `a "b c"d` gives the
// two parts a and b cd, and `""` gives an empty part; backslashes are plain characters and an
// unclosed quote runs to the end.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> parts;
  size_t i = 0, n = commandLine.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (;;) {
    while (i < n && blank(commandLine[i])) ++i;
    if (i >= n) break;
    std::string part;
    bool quoted = false;
    for (; i < n && (quoted || !blank(commandLine[i])); ++i) {
      if (commandLine[i] == '"')
        quoted = !quoted;
      else
        part += commandLine[i];
    }
    parts.push_back(part);
  }
  return parts;
}

// Skips the first part by the same quoting rule and returns the rest verbatim from its next
// non-blank character, quotes and all; a line with one part gives empty text.
std::string ArgumentsText(const std::string& commandLine) {
  size_t i = 0, n = commandLine.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < n && blank(commandLine[i])) ++i;
  for (bool quoted = false; i < n && (quoted || !blank(commandLine[i])); ++i)
    if (commandLine[i] == '"') quoted = !quoted;
  while (i < n && blank(commandLine[i])) ++i;
  return commandLine.substr(i);
}

}  // namespace platform
