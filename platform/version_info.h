#pragma once
// The version resource of a program file: its translation table and its named strings.
// Windows: the system's version calls. Natively: the resource section of the PE file is read directly.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class VersionResource {
 public:
  // False when the file has no version resource or cannot be read.
  bool Load(const std::string& path);
  // Language (low 16 bits) and code page (high 16 bits) pairs of the translation table.
  std::vector<uint32_t> Translations() const;
  // The string of that name in the string block (for example "040504E2"); false when it is absent.
  bool QueryString(const std::string& block, const std::string& name, std::string& value) const;

 private:
  std::vector<uint8_t> data_;
};

}  // namespace platform
