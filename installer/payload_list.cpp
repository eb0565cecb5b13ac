#include "installer/payload_list.h"

#include "platform/text.h"

namespace installer {

std::vector<PayloadEntry> ParsePayloadList(std::string_view list) {
  std::string text(list);
  for (char& c : text)
    if (c == '/') c = '\\';
  std::vector<PayloadEntry> entries;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(';', begin);
    if (end == std::string::npos) end = text.size();
    const std::string entry = platform::Trim(std::string_view(text).substr(begin, end - begin));
    begin = end + 1;
    if (entry.empty()) continue;
    const size_t equals = entry.find('=');
    if (equals == std::string::npos)
      entries.push_back({"", entry});
    else
      entries.push_back({entry.substr(0, equals), platform::Trim(std::string_view(entry).substr(equals + 1))});
  }
  return entries;
}

}  // namespace installer
