#pragma once
// The running program's own resources: entries of its string table and raw data resources.
#include <string>

namespace platform {

// The string of that id in the program's string table; false when there is none.
bool LoadResourceString(int id, std::string& text);
// The bytes of the resource of a named type and an integer id; false when there is none.
bool LoadResourceData(const std::string& type, int id, std::string& bytes);

}  // namespace platform
