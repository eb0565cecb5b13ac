#pragma once
// A server index file held in memory: sections of lines, keys matched without regard to case, the
// last occurrence of a section or key winning. Texts are UTF-8; SetText takes the file's ANSI bytes.
// Sections and keys are found through tables built once per text, so that a walk over an index of n
// packages costs n lookups of constant cost, not n scans of the file.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace client {

class IndexFile {
 public:
  // Replaces the whole content with the parsed file: lines end with CR, LF or both; every line is
  // stripped of blanks; empty lines, ";" comments and lines before the first section are skipped;
  // "[name]" opens a section.
  void SetText(std::string_view ansiText);
  void Clear() {
    sections_.clear();
    sectionIndex_.clear();
  }

  // The lines of a section as they stand (stripped), "=" or not; empty when there is no such section.
  std::vector<std::string> SectionLines(std::string_view section) const;
  // The value after the first "=" of the key's line, stripped; the default when missing.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // Decimal value; the default when the key is missing or holds no number.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;

 private:
  struct Section {
    std::string name;
    std::vector<std::string> lines;
    // Upper-cased key -> the value of its last line, stripped.
    std::unordered_map<std::string, std::string> values;
  };
  const Section* FindSection(std::string_view name) const;

  std::vector<Section> sections_;
  // Upper-cased section name -> its last occurrence in sections_.
  std::unordered_map<std::string, size_t> sectionIndex_;
};

}  // namespace client
