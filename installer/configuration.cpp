/*
 * Answers the program context from the running program's own file and resources; a string missing
 * from the table comes back empty.
 */
#include "installer/configuration.h"

#include "platform/files.h"
#include "platform/resources.h"

namespace installer {

std::string OwnProgram::ProgramFile() const { return platform::ProgramFilePath(); }

std::string OwnProgram::String(int id) const {
  std::string text;
  return platform::LoadResourceString(id, text) ? text : std::string();
}

bool OwnProgram::Archive(std::string& bytes) const { return platform::LoadResourceData("ZIP", 1, bytes); }

}  // namespace installer
