#pragma once
// Initialisation files in the platform's private-profile format: "[section]" lines and "key=value"
// lines, ANSI code page content. Section and key names match without regard to the case of a-z.
// Windows: the system's profile calls. Natively: the same format read and written in place, where a
// write changes only the line or section concerned and leaves every other byte as it was.
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

class IniFile {
 public:
  explicit IniFile(std::string path) : path_(std::move(path)) {}

  const std::string& FileName() const { return path_; }

  // A missing file, section or key gives the default.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // Decimal value; the default when the key is missing or holds no number.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  bool SectionExists(std::string_view section) const;

  // Writes create the file when missing (never its folder). On failure: false and LastError(), whose
  // text names the file.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool EraseSection(std::string_view section);
  // Makes sure every write so far is on disk.
  bool Flush();

  const SystemError& LastError() const { return error_; }

 private:
  void SetWriteError(uint32_t code);

  std::string path_;
  SystemError error_;
};

}  // namespace platform
