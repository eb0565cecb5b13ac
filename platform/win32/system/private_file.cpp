#include <windows.h>

#include <vector>

#include "platform/files.h"
#include "platform/win32/system/wide.h"

namespace platform {
namespace {

// The SID of the user the process runs as; empty when it cannot be read.
std::vector<BYTE> CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  std::vector<BYTE> sid;
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    sid.assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

}  // namespace

bool WritePrivateFile(const std::string& path, std::string_view content, SystemError* error) {
  auto fail = [error](const SystemError& e) {
    if (error) *error = e;
    return false;
  };
  std::vector<BYTE> sid = CurrentUserSid();
  if (sid.empty()) return fail(win32::LastSystemError());
  // One entry for the current user, nothing inherited from the folder (Wine gives such a file mode 0600).
  const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid.data());
  std::vector<BYTE> aclBuffer(aclSize);
  PACL acl = reinterpret_cast<PACL>(aclBuffer.data());
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE, sid.data()) ||
      !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&descriptor, sid.data(), FALSE) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return fail(win32::LastSystemError());
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  // CREATE_NEW fails on any existing name, a symbolic link included, whether or not it leads anywhere.
  HANDLE file = CreateFileW(win32::Widen(path).c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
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
