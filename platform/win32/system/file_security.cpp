/*
 * Builds Windows security descriptors from lists of SIDs and rights, and checks who owns an open
 * file. CurrentUserSid and WellKnownSid copy SIDs into byte vectors. FileSecurity::Build sizes an
 * access list from those vectors, fills it with allow entries in list order, and attaches it to a
 * descriptor marked protected, so no inherited entries are added. The descriptor holds pointers
 * into the object's own members, so its attributes stay usable only while that object lives in
 * place. OwnedByUserOrSystem compares a file's owner with the current user and two well-known
 * groups.
 */
#include "platform/win32/system/file_security.h"

#include <aclapi.h>

namespace platform::win32 {

Sid CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // The first call passes no buffer and only learns the needed size, so its result is ignored; on
  // a real failure size stays 0 and the empty SID is returned.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  Sid sid;
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    sid.assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

Sid WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  // Starts at the largest size any SID can take, then shrinks to the length actually written.
  Sid sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  sid.resize(size);
  return sid;
}

bool FileSecurity::Build(std::vector<AccessEntry> entries, Sid owner) {
  entries_ = std::move(entries);
  owner_ = std::move(owner);
  DWORD aclSize = sizeof(ACL);
  for (const AccessEntry& entry : entries_) {
    if (entry.sid.empty()) {
      SetLastError(ERROR_INVALID_SID);
      return false;
    }
    // Each entry adds the fixed entry part plus its whole SID. For example, an 8-byte list header
    // plus 12 + 12 for one entry with a 12-byte SID gives 32 bytes.
    aclSize += sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(const_cast<BYTE*>(entry.sid.data()));
  }
  acl_.assign(aclSize, 0);
  PACL acl = reinterpret_cast<PACL>(acl_.data());
  if (!InitializeAcl(acl, aclSize, ACL_REVISION)) return false;
  for (AccessEntry& entry : entries_)
    if (!AddAccessAllowedAce(acl, ACL_REVISION, entry.rights, entry.sid.data())) return false;
  // The owner is set only when one was given; otherwise the system picks its default owner when
  // the file is created.
  if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      (!owner_.empty() && !SetSecurityDescriptorOwner(&descriptor_, owner_.data(), FALSE)) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return false;
  // The handle is not inheritable; attributes_ points at descriptor_, which points into acl_ and
  // owner_.
  attributes_ = {sizeof attributes_, &descriptor_, FALSE};
  return true;
}

bool OwnedByUserOrSystem(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return false;
  Sid user = CurrentUserSid();
  // A missing or invalid owner counts as false. An unreadable user SID still lets the two groups
  // pass.
  const bool trusted = owner && IsValidSid(owner) &&
                       ((!user.empty() && EqualSid(owner, user.data())) ||
                        IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid));
  // The owner pointer lies inside this descriptor, so it is freed only after the test.
  LocalFree(descriptor);
  return trusted;
}

}  // namespace platform::win32
