#pragma once
// Turns a Windows path text into a native one: backslashes become slashes and a drive letter is
// resolved through the drive map. A drive that is not mapped gives a path that does not exist.
#include <string>

namespace platform::posix {

std::string NativePath(const std::string& windowsPath);

}  // namespace platform::posix
