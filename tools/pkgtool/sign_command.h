#pragma once
// The release engineer's signing tool, run on each package program once its resources are written.
// The command is split as a command line is (blanks separate, double quotes group) and {file} in any
// of its arguments becomes the program's path; no shell reads the path, so it stays one argument.
#include <string>
#include <vector>

namespace pkgtool {

constexpr char kFilePlaceholder[] = "{file}";

// The command's arguments for this file. Empty when the command has no program or no {file}.
std::vector<std::string> SignCommandArguments(const std::string& command, const std::string& file);

// A Windows command line that hands exactly these arguments to a program that splits its command line
// as the C runtime does (quotes around blanks, backslashes before a quote doubled).
std::string WindowsCommandLine(const std::vector<std::string>& arguments);

// Runs the command on the file and waits for it. On Windows the program is started directly; under
// Wine it is a program of the host system (where osslsigncode lives), given the file's host path.
// False with a readable error when it cannot start or ends with an exit code other than 0.
bool RunSignCommand(const std::string& command, const std::string& file, std::string& error);

}  // namespace pkgtool
