#pragma once
// Writing a package's configuration into a copy of UpgradeSetup.exe with the system's resource update
// calls: string table entries 10001-10006 and the "ZIP" resource id 1.
#include <map>
#include <string>

namespace pkgtool {

// exePath: the copy to change. strings: id -> text (UTF-8); other entries of their string block stay.
// archive: the new "ZIP" resource, or nullptr for none (the package is in parts). False with a readable error.
bool UpdateInstallerResources(const std::string& exePath, const std::map<int, std::string>& strings,
                              const std::string* archive, std::string& error);

}  // namespace pkgtool
