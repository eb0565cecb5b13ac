// Files that another program holds open so that they cannot be replaced, and who holds them.
#include <windows.h>
#include <restartmanager.h>

#include "platform/files.h"
#include "platform/win32/system/wide.h"

namespace platform {
namespace {

// A replacement renames the file away; that needs delete access, which an opener that did not share
// delete refuses (a running program's own file shares it: it can be renamed, only not deleted).
bool HeldAgainstRename(const std::string& path) {
  HANDLE h = CreateFileW(win32::Widen(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  const DWORD code = GetLastError();
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// The programs the Restart Manager names as holding the file; none when it cannot tell.
std::vector<std::string> ProgramsHolding(const std::string& path) {
  std::vector<std::string> programs;
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (RmStartSession(&session, 0, key) != ERROR_SUCCESS) return programs;
  std::wstring wide = win32::Widen(path);
  LPCWSTR files[] = {wide.c_str()};
  UINT needed = 0, count = 0;
  DWORD reasons = 0;
  if (RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
    DWORD result = ERROR_MORE_DATA;
    std::vector<RM_PROCESS_INFO> info;
    for (int attempt = 0; attempt < 3 && result == ERROR_MORE_DATA; ++attempt) {
      info.resize(needed);
      count = needed;
      result = RmGetList(session, &needed, &count, info.empty() ? nullptr : info.data(), &reasons);
    }
    if (result == ERROR_SUCCESS) {
      for (UINT i = 0; i < count && i < info.size(); ++i)
        programs.push_back(win32::Narrow(info[i].strAppName) + " (" + std::to_string(info[i].Process.dwProcessId) + ")");
    }
  }
  RmEndSession(session);
  return programs;
}

}  // namespace

std::vector<FileInUse> FindFilesInUse(const std::vector<std::string>& paths) {
  std::vector<FileInUse> inUse;
  for (const std::string& path : paths)
    if (HeldAgainstRename(path)) inUse.push_back({path, ProgramsHolding(path)});
  return inUse;
}

}  // namespace platform
