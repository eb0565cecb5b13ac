/*
 * Gives a test file a chosen owner and judges whether anyone beyond the current user, the
 * administrators and the system could change it, with one Windows implementation (also run under
 * Wine) and one native POSIX implementation. On Windows, SetFileOwner writes the owner and reads
 * it back, and for another user it can fall back to a chown on the Wine host that OwnedByAnother
 * then checks. OthersMayChange reads the owner and the access list. The Windows helpers get the
 * user's SID from CurrentUser, which keeps it in a buffer the caller owns. Natively, ownership is
 * a chown, and the check reads the mode bits and the uid.
 */
#include "tests/support/file_owner.h"

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/native_path.h"
#endif

namespace test {

#ifdef _WIN32
namespace {

// Converts UTF-8 to UTF-16 in two passes: the first call only measures, and the second fills the
// string sized by it.
std::wstring Wide(const std::string& text) {
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), static_cast<int>(wide.size()));
  return wide;
}

// The file's owner as an SDDL SID text; empty when it cannot be read.
std::wstring OwnerText(const std::wstring& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS)
    return {};
  wchar_t* text = nullptr;
  std::wstring result;
  // The owner points into the descriptor, so the descriptor is freed only after the SID text is
  // made; a failed conversion leaves result empty.
  if (owner && ConvertSidToStringSidW(owner, &text)) result = text;
  LocalFree(text);
  LocalFree(descriptor);
  return result;
}

// The administrators' group and the local system count with the user as not another owner, so a
// file an elevated program made is not flagged.
bool IsUserOrSystem(PSID sid, PSID user) {
  return EqualSid(sid, user) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
         IsWellKnownSid(sid, WinLocalSystemSid);
}

// Under Wine, which keeps no owner that is set (it has no place for one), the host gives the file
// another uid, which Wine reports as an owner other than the user; false elsewhere.
bool ChownOnWineHost(const std::string& path) {
  using HostSpawn = LONG(WINAPI*)(char* const argv[], int wait);
  using HostPath = char*(CDECL*)(LPCWSTR dosName);
  // Both entry points are looked up at run time; where they are absent the function returns false
  // without spawning anything.
  auto spawn = reinterpret_cast<HostSpawn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
  auto hostPath = reinterpret_cast<HostPath>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* native = spawn && hostPath ? hostPath(Wide(path).c_str()) : nullptr;
  if (!native) return false;
  std::string program = "chown", owner = "4242:4242", file = native;
  HeapFree(GetProcessHeap(), 0, native);
  char* argv[] = {program.data(), owner.data(), file.data(), nullptr};
  // Waits for chown to end, and only an exit status of zero counts.
  return spawn(argv, TRUE) == 0;
}

// The current user's SID, kept in buffer; nullptr when it cannot be read.
PSID CurrentUser(BYTE (&buffer)[256]) {
  HANDLE token = nullptr;
  DWORD size = 0;
  const bool read = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                    GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
  if (token) CloseHandle(token);
  // The SID points into the caller's buffer, so it is valid only while that buffer lives.
  return read ? reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid : nullptr;
}

// Whether the file's owner is another user than the current one, the administrators and the system.
bool OwnedByAnother(const std::wstring& path) {
  BYTE buffer[256];
  PSID user = CurrentUser(buffer);
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!user || GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                     nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  // A missing owner, like any read failure above, answers false.
  const bool another = owner && !IsUserOrSystem(owner, user);
  LocalFree(descriptor);
  return another;
}

}  // namespace

bool SetFileOwner(const std::string& path, Owner owner, std::string& whyNot) {
  const wchar_t* sidText = owner == Owner::AnotherUser ? L"S-1-5-21-1004336348-1177238915-682003330-4242" : L"S-1-5-32-544";
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(sidText, &sid)) return whyNot = "cannot make the SID", false;
  std::wstring wide = Wide(path);
  const DWORD set = SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, sid, nullptr,
                                          nullptr, nullptr);
  LocalFree(sid);
  if (set != ERROR_SUCCESS) return whyNot = "the system refuses another owner (" + std::to_string(set) + ")", false;
  // The owner is read back because the set call can succeed while the system keeps a different
  // owner.
  if (OwnerText(wide) == sidText) return true;
  // The host chown is tried only for another user, and it counts only if the owner then reads as
  // someone beyond the user, administrators and system.
  if (owner == Owner::AnotherUser && ChownOnWineHost(path) && OwnedByAnother(wide)) return true;
  return whyNot = "this system keeps no owner other than the current user", false;
}

bool OthersMayChange(const std::string& path) {
  BYTE buffer[256];
  PSID user = CurrentUser(buffer);
  // Any failure to read the user or the descriptor answers true.
  if (!user) return true;
  PSID owner = nullptr;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &acl, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return true;
  // No access list at all lets everyone do anything.
  bool others = !owner || !acl || !IsUserOrSystem(owner, user);
  constexpr DWORD kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | DELETE |
                             WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
  // Only an allow entry that grants a right in kChanges to a SID outside the user, administrators
  // and system makes the answer true; other entry types are skipped, and the loop stops at the
  // first such grant.
  for (DWORD i = 0; acl && i < acl->AceCount && !others; ++i) {
    void* entry = nullptr;
    if (!GetAce(acl, i, &entry)) continue;
    auto* header = static_cast<ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    others = (allowed->Mask & kChanges) && !IsUserOrSystem(&allowed->SidStart, user);
  }
  LocalFree(descriptor);
  return others;
}
#else
bool SetFileOwner(const std::string& path, Owner owner, std::string& whyNot) {
  // A caller that is not root gets a reason instead of a failed chown.
  if (geteuid() != 0) return whyNot = "only root can give a file to another user", false;
  const uid_t uid = owner == Owner::AnotherUser ? 4242 : 0;
  if (chown(platform::posix::NativePath(path).c_str(), uid, uid) != 0) return whyNot = "chown failed", false;
  return true;
}

bool OthersMayChange(const std::string& path) {
  struct stat st;
  if (stat(platform::posix::NativePath(path).c_str(), &st) != 0) return true;
  // 022 covers the group and others write bits; a file owned by neither the effective user nor
  // root also counts.
  return (st.st_mode & 022) != 0 || (st.st_uid != geteuid() && st.st_uid != 0);
}
#endif

}  // namespace test
