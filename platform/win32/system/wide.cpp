/*
 * Converts between UTF-8 and UTF-16 in two passes, first measuring the output and then filling a
 * buffer of that size, and turns an error code into the system's message text, falling back to
 * "System error N" when there is none.
 */
#include "platform/win32/system/wide.h"

namespace platform::win32 {

std::wstring Widen(const std::string& utf8) {
  // Empty input returns early, since a zero length makes the conversion call fail.
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string Narrow(const wchar_t* wide, size_t length) {
  if (length == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), s.data(), n, nullptr, nullptr);
  return s;
}

std::string Narrow(const std::wstring& wide) { return Narrow(wide.data(), wide.size()); }

SystemError ErrorFromCode(DWORD code) {
  SystemError e;
  e.code = code;
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n > 0 && text) {
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
    e.text = Narrow(text, n);
  } else {
    e.text = "System error " + std::to_string(code);
  }
  if (text) LocalFree(text);
  return e;
}

SystemError LastSystemError() { return ErrorFromCode(GetLastError()); }

}  // namespace platform::win32
