#pragma once
// A ZIP archive of our own making: local headers, data (stored or deflated), central directory.
#include <string>
#include <vector>

#include "platform/files.h"

namespace zipwriter {

struct Entry {
  std::string name;  // UTF-8 with "\" or "/" between folders; stored in the ANSI code page with "/"
  std::string data;
  platform::LocalTime time;
  bool deflate = true;  // false: stored
};

// An entry asked to be deflated is stored when deflate would not make it smaller.
std::string BuildZip(const std::vector<Entry>& entries);

}  // namespace zipwriter
