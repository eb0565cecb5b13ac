#include "unzip/entry_names.h"

#include "platform/text.h"

namespace unzip {
namespace {

constexpr size_t kMaxExtensionMask = 20;

std::string LastComponent(const std::string& name) {
  size_t slash = name.rfind('\\');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool MaskSelects(const std::string& maskText, const std::string& entryName) {
  // Compared as ANSI bytes, so that the 20-character limit counts characters of the code page.
  const std::string mask = platform::UpperAscii(platform::Utf8ToAnsi(maskText));
  const std::string name = platform::UpperAscii(platform::Utf8ToAnsi(entryName));
  if (mask.empty() || mask == "*" || mask == "*.*") return true;
  if (EndsWith(mask, ".*")) {
    std::string prefix = mask.substr(0, mask.size() - 1);
    return LastComponent(name).compare(0, prefix.size(), prefix) == 0;
  }
  if (mask.compare(0, 2, "*.") == 0) {
    std::string component = LastComponent(name);
    size_t dot = component.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : component.substr(dot + 1);
    return extension == mask.substr(2, kMaxExtensionMask);
  }
  return mask == name;
}

bool LeavesTargetFolder(const std::string& name) {
  if (!name.empty() && name[0] == '\\') return true;
  if (name.find(':') != std::string::npos) return true;
  size_t begin = 0;
  for (;;) {
    size_t end = name.find('\\', begin);
    if (name.compare(begin, end == std::string::npos ? std::string::npos : end - begin, "..") == 0) return true;
    if (end == std::string::npos) return false;
    begin = end + 1;
  }
}

}  // namespace unzip
