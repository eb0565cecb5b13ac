#include <windows.h>

#include "platform/files.h"
#include "platform/win32/system/file_security.h"
#include "platform/win32/system/wide.h"

namespace platform {

bool WritePrivateFile(const std::string& path, std::string_view content, SystemError* error) {
  auto fail = [error](const SystemError& e) {
    if (error) *error = e;
    return false;
  };
  // One entry for the current user, its owner (Wine gives such a file mode 0600).
  win32::Sid user = win32::CurrentUserSid();
  win32::FileSecurity security;
  if (!security.Build({{user, FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE}}, user))
    return fail(win32::LastSystemError());
  // CREATE_NEW fails on any existing name, a symbolic link included, whether or not it leads anywhere.
  HANDLE file = CreateFileW(win32::Widen(path).c_str(), GENERIC_WRITE, 0, security.Attributes(), CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(win32::LastSystemError());
  DWORD written = 0;
  const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                  written == content.size() && FlushFileBuffers(file);
  const SystemError writeError = ok ? SystemError() : win32::LastSystemError();
  CloseHandle(file);
  if (ok) return true;
  DeleteFileW(win32::Widen(path).c_str());
  return fail(writeError);
}

}  // namespace platform
