/*
 * Reads every value under HKLM\Software\Policies\<key>, in the 64-bit registry view, into a map
 * from name to text. Strings lose their trailing nulls, and DWORD values become decimal text.
 * Other types, and values longer than the 64 KB buffer, are skipped.
 */
#include "platform/machine_policy.h"

#include <windows.h>

#include <vector>

#include "platform/win32/system/wide.h"

namespace platform {

bool ReadMachinePolicy(const std::string& key, PolicyValues& values, std::string& error) {
  values.clear();
  HKEY handle = nullptr;
  const std::wstring path = win32::Widen("Software\\Policies\\" + key);
  LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &handle);
  // A missing key means no policy is set, so this is success with empty values.
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) {
    error = win32::ErrorFromCode(static_cast<DWORD>(status)).text;
    return false;
  }
  std::vector<wchar_t> name(16384);
  std::vector<BYTE> data(64 * 1024);
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size() - sizeof(wchar_t));
    DWORD type = 0;
    status = RegEnumValueW(handle, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    // continue moves on to the next index, so only the overlong value is lost.
    if (status == ERROR_MORE_DATA) continue;  // longer than any setting of ours
    if (status != ERROR_SUCCESS) {
      error = win32::ErrorFromCode(static_cast<DWORD>(status)).text;
      RegCloseKey(handle);
      return false;
    }
    const std::string valueName = win32::Narrow(name.data(), nameLength);
    // An odd byte count cannot be wide text, so such a string value is skipped.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && dataSize % sizeof(wchar_t) == 0) {
      std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), dataSize / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      values[valueName] = win32::Narrow(text);
    } else if (type == REG_DWORD && dataSize == sizeof(DWORD)) {
      DWORD number = 0;
      CopyMemory(&number, data.data(), sizeof number);
      // A DWORD of 1, for example, is stored as the text "1".
      values[valueName] = std::to_string(number);
    }
  }
  RegCloseKey(handle);
  return true;
}

}  // namespace platform
