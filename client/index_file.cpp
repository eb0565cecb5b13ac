#include "client/index_file.h"

#include "platform/text.h"

namespace client {

void IndexFile::SetText(std::string_view ansiText) {
  sections_.clear();
  size_t pos = 0;
  while (pos <= ansiText.size()) {
    size_t end = ansiText.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = ansiText.size();
    std::string line = platform::Trim(ansiText.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections_.push_back({platform::AnsiToUtf8(platform::Trim(std::string_view(line).substr(1, line.size() - 2))), {}});
    } else if (!sections_.empty()) {
      sections_.back().lines.push_back(platform::AnsiToUtf8(line));
    }
  }
}

const IndexFile::Section* IndexFile::FindSection(std::string_view name) const {
  for (auto it = sections_.rbegin(); it != sections_.rend(); ++it)
    if (platform::SameTextAscii(it->name, name)) return &*it;
  return nullptr;
}

std::vector<std::string> IndexFile::SectionLines(std::string_view section) const {
  const Section* found = FindSection(section);
  return found ? found->lines : std::vector<std::string>();
}

std::string IndexFile::ReadString(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const {
  if (const Section* found = FindSection(section)) {
    for (auto it = found->lines.rbegin(); it != found->lines.rend(); ++it) {
      size_t equals = it->find('=');
      if (equals != std::string::npos && platform::SameTextAscii(platform::Trim(it->substr(0, equals)), key))
        return platform::Trim(it->substr(equals + 1));
    }
  }
  return std::string(defaultValue);
}

int IndexFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  int value = 0;
  return platform::TryParseInt(ReadString(section, key, ""), value) ? value : defaultValue;
}

}  // namespace client
