#include <vector>

#include "platform/profile.h"
#include "platform/text.h"
#include "platform/win32/system/wide.h"

namespace platform {
namespace {

// The profile calls look for a name without a folder in the Windows folder: always pass a full path.
std::wstring FullPath(const std::string& path) {
  std::wstring wide = win32::Widen(path);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  DWORD n = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
  full.resize(n);
  return full;
}

}  // namespace

void IniFile::SetWriteError(uint32_t code) {
  error_.code = code;
  error_.text = "Unable to write to " + path_;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  std::wstring file = FullPath(path_), sectionW = win32::Widen(std::string(section)),
               keyW = win32::Widen(std::string(key)), defaultW = win32::Widen(std::string(defaultValue));
  // The call cuts a long value to the buffer: grow until it fits.
  for (DWORD size = 1024;; size *= 4) {
    std::vector<wchar_t> buffer(size);
    DWORD n = GetPrivateProfileStringW(sectionW.c_str(), keyW.c_str(), defaultW.c_str(), buffer.data(), size,
                                       file.c_str());
    if (n < size - 1 || size >= (1u << 24)) return win32::Narrow(buffer.data(), n);
  }
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  int value = 0;
  return TryParseInt(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool IniFile::SectionExists(std::string_view section) const {
  std::wstring file = FullPath(path_);
  for (DWORD size = 4096;; size *= 4) {
    std::vector<wchar_t> buffer(size);
    DWORD n = GetPrivateProfileSectionNamesW(buffer.data(), size, file.c_str());
    if (n >= size - 2 && size < (1u << 24)) continue;
    // A list of names, each ending in a null character.
    for (const wchar_t* name = buffer.data(); *name; name += wcslen(name) + 1)
      if (SameTextAscii(win32::Narrow(name, wcslen(name)), section)) return true;
    return false;
  }
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (WritePrivateProfileStringW(win32::Widen(std::string(section)).c_str(), win32::Widen(std::string(key)).c_str(),
                                 win32::Widen(std::string(value)).c_str(), FullPath(path_).c_str()))
    return true;
  SetWriteError(GetLastError());
  return false;
}

bool IniFile::EraseSection(std::string_view section) {
  if (WritePrivateProfileStringW(win32::Widen(std::string(section)).c_str(), nullptr, nullptr, FullPath(path_).c_str()))
    return true;
  SetWriteError(GetLastError());
  return false;
}

bool IniFile::Flush() {
  // The flush call reports FALSE whether or not the flush worked; the writes before it already
  // reported their own failures.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, FullPath(path_).c_str());
  return true;
}

}  // namespace platform
