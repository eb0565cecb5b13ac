#pragma once
// Walks a version resource block (the VS_VERSIONINFO tree of UTF-16 keyed nodes) without the system's
// help; used where the system's version calls are not available.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

std::vector<uint32_t> VersionBlockTranslations(const std::vector<uint8_t>& block);
bool VersionBlockString(const std::vector<uint8_t>& block, const std::string& table, const std::string& name,
                        std::string& value);

}  // namespace platform
