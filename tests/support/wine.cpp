/*
 * Tells whether the program runs under Wine by looking for ntdll's wine_get_version export, and
 * writes Linux paths in Wine's Z: form, for example /tmp/a as Z:\tmp\a.
 */
#include "wine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace test {

bool RunningUnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

std::string WinePath(std::string linuxPath) {
  for (char& c : linuxPath)
    if (c == '/') c = '\\';
  return "Z:" + linuxPath;
}

}  // namespace test
