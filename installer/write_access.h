#pragma once
// Before anything is extracted, the install makes sure that it may write the target folder and the
// folder of its log.
#include <string>

#include "installer/install_target.h"

namespace installer {

enum class WriteAccess {
  Granted,            // both folders can take files
  Refused,            // the user was told which cannot; nothing was started
  RestartedElevated,  // a copy with elevation was started in its place: this one closes
};
// Says which folder cannot take files and offers a start with elevation where that could help.
WriteAccess CheckWriteAccess(const std::string& programFile, const InstallTarget& target);

}  // namespace installer
