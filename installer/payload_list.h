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

// The first entry's sub-folder that would lead out of the target: one with a ".." step (dots and blanks
// only, as Windows drops trailing ones) or a drive. Empty when every sub-folder stays inside.
std::string SubFolderLeavingTarget(const std::vector<PayloadEntry>& entries);

}  // namespace installer
