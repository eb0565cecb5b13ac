#pragma once
// The payload list of configuration string 10005: which archive entries go into which sub-folder.
#include <string>
#include <string_view>
#include <vector>

namespace installer {

struct PayloadEntry {
  std::string Mask;       // text before the first "=" ("" when the entry has none)
  std::string SubFolder;  // trimmed text after it (the whole entry when it has no "=")
};

// Entries separated by ";", "/" read as "\", each entry trimmed, empty entries skipped.
std::vector<PayloadEntry> ParsePayloadList(std::string_view list);

}  // namespace installer
