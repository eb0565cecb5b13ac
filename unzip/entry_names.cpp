/*
 * Decides which stored entry names a mask selects and which names are refused. Both work on names
 * as given, with backslash separators. MaskSelects upper-cases the ASCII letters of mask and name
 * first, and looks only at the last path component for the "name.*" and "*.ext" forms.
 */
#include "unzip/entry_names.h"

#include <string_view>

#include "platform/file_names.h"
#include "platform/text.h"

namespace unzip {
namespace {

constexpr size_t kMaxExtensionMask = 20;

std::string LastComponent(const std::string& name) {
  size_t slash = name.rfind('\\');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The first count characters of a UTF-8 text (a character of the code page each).
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t end = 0;
  for (size_t characters = 0; end < text.size(); ++end) {
    const bool startsCharacter = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    // A byte that is no UTF-8 continuation byte starts a character. The loop stops at the start of
    // character count + 1, so "ab" with count 1 gives "a".
    if (startsCharacter && characters++ == count) break;
  }
  return text.substr(0, end);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool MaskSelects(const std::string& maskText, const std::string& entryName) {
  // Compared in UTF-8 with a-z folded, which gives what a comparison of the code page's bytes gives.
  const std::string mask = platform::UpperAscii(maskText);
  const std::string name = platform::UpperAscii(entryName);
  if (mask.empty() || mask == "*" || mask == "*.*") return true;
  if (EndsWith(mask, ".*")) {
    // The prefix keeps the dot, so "README.*" selects "DOCS\README.TXT" and also "README.TXT.BAK",
    // but not "README".
    std::string prefix = mask.substr(0, mask.size() - 1);
    return LastComponent(name).compare(0, prefix.size(), prefix) == 0;
  }
  if (mask.compare(0, 2, "*.") == 0) {
    std::string component = LastComponent(name);
    size_t dot = component.rfind('.');
    // A component with no dot, or ending in one, has an empty extension, which only the mask "*."
    // selects.
    std::string extension = dot == std::string::npos ? std::string() : component.substr(dot + 1);
    return extension == FirstCharacters(mask.substr(2), kMaxExtensionMask);
  }
  // Compares the whole stored name, folders included.
  return mask == name;
}

bool IsUnsafeEntryName(const std::string& name) {
  if (!name.empty() && name[0] == '\\') return true;
  size_t begin = 0;
  for (;;) {
    const size_t end = name.find('\\', begin);
    const std::string_view component =
        std::string_view(name).substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // Empty components, from a trailing or doubled backslash, are not checked.
    if (!component.empty() && !platform::IsPlainFileName(component)) return true;
    if (end == std::string::npos) return false;
    begin = end + 1;
  }
}

}  // namespace unzip
