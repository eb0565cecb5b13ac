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

// The value of a key in the last section of that name, stripped; empty when missing.
std::string ReadIndexKey(const std::string& text, const std::string& section, const std::string& key);
// Sets keys in that section (made at the end when missing); every other line stays. Lines end by CR LF.
std::string SetIndexKeys(const std::string& text, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace pkgtool
