#pragma once
// A package's program: a copy of the installer with the package's configuration in its resources,
// well-formed for binutils and the signing tools, and signed by the release engineer's command.
#include <map>
#include <string>

namespace pkgtool {

struct PackageProgram {
  std::map<int, std::string> strings;  // string table id -> text (UTF-8)
  const std::string* archive = nullptr;  // the "ZIP" resource; none for a package in parts
  std::string signCommand;  // empty: the program stays unsigned
};

// Writes the program to path from the installer (which may be signed: its signature is taken off
// first). False with a readable error; the file at path is then not a finished program.
bool WritePackageProgram(const std::string& installerPath, const std::string& path, const PackageProgram& program,
                         std::string& error);

}  // namespace pkgtool
