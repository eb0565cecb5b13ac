/*
 * Converts text between the system's ANSI code page and UTF-8 by way of UTF-16, each conversion
 * first asking for the output length and then filling a buffer of that size.
 */
#include <windows.h>

#include "platform/text.h"
#include "platform/win32/system/wide.h"

namespace platform {

std::string AnsiToUtf8(std::string_view ansi) {
  // Empty input returns at once, because a zero length makes the counting call fail.
  if (ansi.empty()) return std::string();
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), n);
  return win32::Narrow(w);
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::wstring w = win32::Widen(std::string(utf8));
  if (w.empty()) return std::string();
  // Characters that the ANSI code page cannot hold become '?'.
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, "?", nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), s.data(), n, "?", nullptr);
  return s;
}

}  // namespace platform
