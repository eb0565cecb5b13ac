#pragma once
// Adding or updating a package in a server index file: its line in section "UPGRADE" and its own
// section with "Build" and "PocetPriloh". Every other line stays as it was.
#include <string>
#include <utility>
#include <vector>

namespace pkgtool {

// text: the index file's content in UTF-8 (empty for a new file); returns the new content, lines ended
// by CR LF. extraKeys are set in the package's section after "PocetPriloh".
std::string UpdateServerIndex(const std::string& text, const std::string& package, const std::string& build,
                              int attachmentCount,
                              const std::vector<std::pair<std::string, std::string>>& extraKeys = {});

}  // namespace pkgtool
