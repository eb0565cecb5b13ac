/*
 * Checks a single name byte by byte for characters Windows refuses, then rejects trailing dots and
 * blanks and finally reserved device names; bytes from 0x80 up pass, so UTF-8 names are allowed.
 */
#include "platform/file_names.h"

#include <string>

#include "platform/text.h"

namespace platform {
namespace {

// The part before the first dot, upper-cased and without trailing blanks, decides: "nul .txt" and
// "Com1.log" are devices, "COM0" and "COM10" are not.
bool IsDeviceName(std::string_view name) {
  // Windows treats these as devices whatever extension follows.
  std::string base = UpperAscii(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (base == device) return true;
  if (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0) return false;
  const std::string_view number = std::string_view(base).substr(3);
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  // Windows reserves the superscript one, two and three too (UTF-8 here).
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    if (std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsDeviceName(name);
}

}  // namespace platform
