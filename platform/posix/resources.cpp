// A native program carries no Windows resources.
#include "platform/resources.h"

namespace platform {

bool LoadResourceString(int, std::string&) { return false; }
bool LoadResourceData(const std::string&, int, std::string&) { return false; }

}  // namespace platform
