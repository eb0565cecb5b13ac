/*
 * Parses an index text once into sections and key tables, then answers lookups from them. SetText
 * fills sections_ and the upper-cased name table, and FindSection serves SectionLines, ReadString
 * and ReadInteger.
 */
#include "client/index_file.h"

#include "platform/text.h"

namespace client {

void IndexFile::SetText(std::string_view ansiText) {
  Clear();
  size_t pos = 0;
  // The bound includes the end, so a last line without CR or LF is still read; with CRLF, the
  // empty text between CR and LF is skipped as an empty line.
  while (pos <= ansiText.size()) {
    size_t end = ansiText.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = ansiText.size();
    std::string line = platform::Trim(ansiText.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections_.push_back({platform::AnsiToUtf8(platform::Trim(std::string_view(line).substr(1, line.size() - 2))), {}, {}});
      // A repeated section name overwrites this entry, so lookups reach the last occurrence while
      // the earlier one stays unused in sections_.
      sectionIndex_[platform::UpperAscii(sections_.back().name)] = sections_.size() - 1;
    } else if (!sections_.empty()) {
      Section& section = sections_.back();
      section.lines.push_back(platform::AnsiToUtf8(line));
      const std::string& added = section.lines.back();
      // The line is split at its first '=', so in "A=b=c" the key is A and the value b=c; a later
      // line with the same key replaces the value.
      const size_t equals = added.find('=');
      if (equals != std::string::npos)
        section.values[platform::UpperAscii(platform::Trim(added.substr(0, equals)))] =
            platform::Trim(added.substr(equals + 1));
    }
  }
}

const IndexFile::Section* IndexFile::FindSection(std::string_view name) const {
  const auto found = sectionIndex_.find(platform::UpperAscii(name));
  return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

std::vector<std::string> IndexFile::SectionLines(std::string_view section) const {
  const Section* found = FindSection(section);
  return found ? found->lines : std::vector<std::string>();
}

std::string IndexFile::ReadString(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const {
  if (const Section* found = FindSection(section)) {
    const auto value = found->values.find(platform::UpperAscii(key));
    if (value != found->values.end()) return value->second;
  }
  return std::string(defaultValue);
}

int IndexFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  int value = 0;
  return platform::TryParseInt(ReadString(section, key, ""), value) ? value : defaultValue;
}

}  // namespace client
