/*
 * Implements the platform file and folder calls with the Windows wide-character functions,
 * converting each UTF-8 path through Widen. Most calls that change files or folders first ask
 * Refused, so a test hook can make them fail with access denied; reads, queries and Flush skip
 * that test. File keeps its raw handle as an integer, with -1 meaning closed, together with its
 * path and last error. Open closes any previous handle first, and the other members assume an open
 * handle. Renames go either by name through MoveFileEx or, for an open file, through its handle
 * with the name in native form.
 */
#include "platform/files.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/win32/system/file_security.h"
#include "platform/win32/system/wide.h"

namespace platform {
namespace {

using win32::CurrentUserSid;
using win32::FileSecurity;
using win32::LastSystemError;
using win32::WellKnownSid;
using win32::Widen;

// Turns the stored integer back into a handle; -1 converts to INVALID_HANDLE_VALUE.
HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Callers pass null when they do not want the error.
void Report(SystemError* out, const SystemError& e) {
  if (out) *out = e;
}

// A change the test hook refuses fails as the system refuses one.
bool Refused(SystemError* error) {
  if (FileChangeAllowed()) return false;
  Report(error, win32::ErrorFromCode(ERROR_ACCESS_DENIED));
  return true;
}

// Windows refuses to replace a read-only target; Wine would replace it, so the test is made here for both.
bool RefusedAsReadOnly(const std::string& target, SystemError* error) {
  // A missing target or unreadable attributes leaves the decision to the move call itself.
  const DWORD existing = GetFileAttributesW(Widen(target).c_str());
  if (existing == INVALID_FILE_ATTRIBUTES || !(existing & FILE_ATTRIBUTE_READONLY)) return false;
  Report(error, win32::ErrorFromCode(ERROR_ACCESS_DENIED));
  return true;
}

// The full path in the native API's form ("\??\C:\...", "\??\UNC\server\..."), the form a rename through
// a handle takes: MoveFileEx converts its names to it, a name already in it needs no conversion.
std::wstring NtPath(const std::string& path) {
  const std::wstring wide = Widen(path);
  // A zero-sized first call returns the length including the terminator. The second call returns
  // it without the terminator, and the resize trims to that.
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), n, full.data(), nullptr));
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return L"\\??\\" + full.substr(4);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

}  // namespace

bool File::Open(const std::string& path, Mode mode) {
  // Both read modes are allowed even when the hook refuses changes; every other mode counts as a
  // change.
  if (mode != Mode::Read && mode != Mode::ReadPinned && Refused(&error_)) return false;
  // Any handle already held is closed first, even if the new open then fails.
  Close();
  HANDLE h = INVALID_HANDLE_VALUE;
  switch (mode) {
    case Mode::Read:
      // Others may keep reading and writing the file while this handle reads it.
      h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case Mode::ReadPinned:
      // Shares only reading: an existing writer makes this open fail, and no writer can open the
      // file while the handle is held.
      h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
      break;
    case Mode::CreateWrite:
      // Creates the file or truncates an existing one to zero length.
      h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case Mode::CreateNew:
      // Delete access lets MoveTo rename the file through this handle.
      h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case Mode::CreateGuarded: {
      // Changed only by this user, the administrators and the system; read by everyone. The owner is the
      // process's default one: the user, or the administrators for an elevated process.
      FileSecurity security;
      // A SID that cannot be made leaves an empty entry, which Build refuses with
      // ERROR_INVALID_SID.
      if (!security.Build({{CurrentUserSid(), FILE_ALL_ACCESS},
                           {WellKnownSid(WinBuiltinAdministratorsSid), FILE_ALL_ACCESS},
                           {WellKnownSid(WinLocalSystemSid), FILE_ALL_ACCESS},
                           {WellKnownSid(WinWorldSid), FILE_GENERIC_READ}})) {
        error_ = LastSystemError();
        return false;
      }
      // CREATE_NEW fails if anything already has the name, so the access list above is always that
      // of a freshly made file.
      h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, security.Attributes(), CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      break;
    }
    case Mode::CreateVanishing:
      // Shares nothing; the system deletes the file when its last handle closes.
      h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      break;
    case Mode::Append:
      // Append-only access: every write goes to the current end of the file.
      h = CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    error_ = LastSystemError();
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  path_ = path;
  // created_ is set only for CreateNew, not for the other modes that create files.
  created_ = mode == Mode::CreateNew;
  // Success clears any error left by an earlier call.
  error_ = {};
  return true;
}

bool File::IsOpen() const { return handle_ != -1; }

bool File::OwnedByUserOrSystem() { return win32::OwnedByUserOrSystem(H(handle_)); }

void File::Close() {
  // Closing twice does nothing more, since handle_ is reset to -1.
  if (handle_ != -1) CloseHandle(H(handle_));
  handle_ = -1;
}

long long File::Read(void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    // ReadFile takes a DWORD count, so large requests go in pieces of at most 0x40000000 bytes;
    // for example, a request of three times that size takes three reads.
    DWORD chunk = count - done > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count - done);
    DWORD got = 0;
    if (!ReadFile(H(handle_), static_cast<char*>(buffer) + done, chunk, &got, nullptr)) {
      error_ = LastSystemError();
      return -1;
    }
    // Zero bytes read means end of file, so the count returned can be less than asked.
    if (got == 0) break;
    done += got;
  }
  return static_cast<long long>(done);
}

bool File::Write(const void* buffer, size_t count) {
  if (Refused(&error_)) return false;
  size_t done = 0;
  while (done < count) {
    DWORD chunk = count - done > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count - done);
    DWORD put = 0;
    // A write that succeeds with zero bytes stops the loop as a failure instead of repeating
    // forever.
    if (!WriteFile(H(handle_), static_cast<const char*>(buffer) + done, chunk, &put, nullptr) || put == 0) {
      error_ = LastSystemError();
      return false;
    }
    done += put;
  }
  return true;
}

// Moves the file pointer, so a following Read continues right after this block.
long long File::ReadAt(void* buffer, size_t count, long long offset) {
  // A seek and a plain read: a read at an explicit offset costs Wine a server round trip more.
  return Seek(offset) ? Read(buffer, count) : -1;
}

bool File::Seek(long long offsetFromStart) {
  LARGE_INTEGER to;
  to.QuadPart = offsetFromStart;
  // A negative offset is refused before any system call and reported as ERROR_NEGATIVE_SEEK.
  if (offsetFromStart < 0 || !SetFilePointerEx(H(handle_), to, nullptr, FILE_BEGIN)) {
    error_ = offsetFromStart < 0 ? win32::ErrorFromCode(ERROR_NEGATIVE_SEEK) : LastSystemError();
    return false;
  }
  return true;
}

long long File::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(H(handle_), &size)) {
    error_ = LastSystemError();
    return -1;
  }
  return size.QuadPart;
}

namespace {

// Each field is cut to a WORD; an impossible date makes SystemTimeToFileTime fail. The conversion
// to UTC uses the time zone's current offset.
bool LocalToUtc(const LocalTime& t, FILETIME& utc) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  FILETIME local;
  return SystemTimeToFileTime(&st, &local) && LocalFileTimeToFileTime(&local, &utc);
}

}  // namespace

bool File::SetLastWriteTime(const LocalTime& t) {
  if (Refused(&error_)) return false;
  FILETIME utc;
  if (!LocalToUtc(t, utc)) return false;
  // Only the last-write time changes: creation and access times are passed as null.
  return SetFileTime(H(handle_), nullptr, nullptr, &utc) != 0;
}

bool File::SetTimeAndAttributes(const LocalTime& local, uint32_t attributes) {
  if (Refused(&error_)) return false;
  FILE_BASIC_INFO info{};  // a time of 0 leaves that time alone
  FILETIME utc;
  // If the time does not convert, LastWriteTime stays 0, so only the attributes change.
  if (LocalToUtc(local, utc)) {
    info.LastWriteTime.LowPart = utc.dwLowDateTime;
    info.LastWriteTime.HighPart = static_cast<LONG>(utc.dwHighDateTime);
  }
  // Attributes of 0 would mean "unchanged" here; SetFileAttributes takes them as "normal".
  info.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(H(handle_), FileBasicInfo, &info, sizeof info) != 0;
}

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesW(Widen(path).c_str());
  // Any failure to read attributes counts as absent, whatever its cause.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  DWORD a = GetFileAttributesW(Widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolder(const std::string& path, SystemError* error) {
  if (Refused(error)) return false;
  if (!CreateDirectoryW(Widen(path).c_str(), nullptr)) {
    Report(error, LastSystemError());
    return false;
  }
  return true;
}

bool ForceFolders(const std::string& path, SystemError* error) {
  if (Refused(error)) return false;
  // Resolve "..\" steps first, as the system does for every call, then create each missing level.
  std::wstring wide = Widen(path);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) {
    Report(error, LastSystemError());
    return false;
  }
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(n);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  size_t pos = full.size() >= 2 && full[1] == L':' ? 3 : (full.rfind(L"\\\\", 0) == 0 ? full.find(L'\\', full.find(L'\\', 2) + 1) + 1 : 0);
  while (pos != std::wstring::npos && pos <= full.size()) {
    size_t slash = full.find(L'\\', pos);
    std::wstring prefix = full.substr(0, slash == std::wstring::npos ? full.size() : slash);
    DWORD a = GetFileAttributesW(prefix.c_str());
    // A level that already exists as a directory is left alone; ERROR_ALREADY_EXISTS is accepted
    // for the others.
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
      if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        Report(error, LastSystemError());
        return false;
      }
    }
    if (slash == std::wstring::npos) break;
    pos = slash + 1;
  }
  // A level that exists as a file gets through the loop via ERROR_ALREADY_EXISTS, so this final
  // check reports it as path not found.
  if (!DirectoryExists(path)) {
    Report(error, win32::ErrorFromCode(ERROR_PATH_NOT_FOUND));
    return false;
  }
  return true;
}

bool DeleteFileAt(const std::string& path, SystemError* error) {
  if (Refused(error)) return false;
  if (!DeleteFileW(Widen(path).c_str())) {
    Report(error, LastSystemError());
    return false;
  }
  return true;
}

bool RemoveFolder(const std::string& path, SystemError* error) {
  if (Refused(error)) return false;
  if (!RemoveDirectoryW(Widen(path).c_str())) {
    Report(error, LastSystemError());
    return false;
  }
  return true;
}

bool RenameFile(const std::string& from, const std::string& to, SystemError* error) {
  if (Refused(error)) return false;
  // Flags of 0: an existing target makes the rename fail.
  if (!MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), 0)) {
    Report(error, LastSystemError());
    return false;
  }
  return true;
}

bool ReplaceFileWith(const std::string& replacement, const std::string& target, SystemError* error) {
  if (Refused(error)) return false;
  if (RefusedAsReadOnly(target, error)) return false;
  // MOVEFILE_REPLACE_EXISTING lets an existing, writable target be overwritten.
  if (!MoveFileExW(Widen(replacement).c_str(), Widen(target).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    Report(error, LastSystemError());
    return false;
  }
  return true;
}

bool File::MoveTo(const std::string& target, bool replace, SystemError* error) {
  if (Refused(error)) return false;
  if (replace && RefusedAsReadOnly(target, error)) return false;
  const std::wstring name = NtPath(target);
  // FILE_RENAME_INFO already holds one FileName element, so the buffer has one spare; no
  // terminator is needed because the byte length is given.
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), info->FileNameLength);
  // Renames through the open handle, which needs the DELETE access that the creating modes ask
  // for; the handle stays open on the moved file.
  if (!SetFileInformationByHandle(H(handle_), FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
    Report(error, LastSystemError());
    return false;
  }
  // path_ follows the file to its new name only on success.
  path_ = target;
  return true;
}

bool File::Flush() {
  if (FlushFileBuffers(H(handle_))) return true;
  error_ = LastSystemError();
  return false;
}

bool DeleteFileAtReboot(const std::string& path) {
  // A null new name with this flag schedules removal at the next restart, and the file stays in
  // place until then.
  return MoveFileExW(Widen(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool SetCurrentFolder(const std::string& path) { return SetCurrentDirectoryW(Widen(path).c_str()) != 0; }

std::string CurrentFolder() {
  // The size returned here includes the terminator; the second call returns the length without it.
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring w(n, L'\0');
  n = GetCurrentDirectoryW(n, w.data());
  w.resize(n);
  return win32::Narrow(w);
}

bool SetFileAttributesAt(const std::string& path, uint32_t attributes) {
  if (Refused(nullptr)) return false;
  return SetFileAttributesW(Widen(path).c_str(), attributes) != 0;
}

uint32_t FileAttributesAt(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

std::string ProgramFilePath() {
  std::wstring w(MAX_PATH, L'\0');
  for (;;) {
    // A result equal to the buffer size means the name was cut, so the buffer doubles and the call
    // repeats, for example 260 to 520.
    DWORD n = GetModuleFileNameW(nullptr, w.data(), static_cast<DWORD>(w.size()));
    if (n < w.size()) {
      w.resize(n);
      return win32::Narrow(w);
    }
    w.resize(w.size() * 2);
  }
}

std::string SystemTempFolder() {
  wchar_t buffer[1024];
  DWORD n = GetTempPathW(1024, buffer);
  // A failure, or a path that would need 1024 characters or more, gives an empty string.
  return n > 0 && n < 1024 ? win32::Narrow(buffer, n) : std::string();
}

long long DriveSize(int driveNumber) {
  // 1 stands for A: and 26 for Z:; for example, 3 builds the root C:\.
  if (driveNumber < 1 || driveNumber > 26) return -1;
  wchar_t root[] = {static_cast<wchar_t>(L'A' + driveNumber - 1), L':', L'\\', 0};
  // No "insert a disk" box for an empty drive: the query fails at once instead.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  ULARGE_INTEGER total;
  // Asks only for the drive's total size, not its free space; the old error mode is restored right
  // after.
  BOOL ok = GetDiskFreeSpaceExW(root, nullptr, &total, nullptr);
  SetErrorMode(old);
  return ok ? static_cast<long long>(total.QuadPart) : -1;
}

// Milliseconds since start-up in 32 bits, so the value wraps after about 49.7 days.
uint32_t TickCount() { return GetTickCount(); }

LocalTime Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  // Whole seconds only; milliseconds are dropped.
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

int64_t UnixTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // FILETIME counts 100-nanosecond ticks since 1601. Dividing by ten million gives seconds, and
  // subtracting the seconds from 1601 to 1970 gives Unix time.
  const int64_t ticks = static_cast<int64_t>((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
  constexpr int64_t kTicksPerSecond = 10000000, k1601To1970 = 11644473600;
  return ticks / kTicksPerSecond - k1601To1970;
}

}  // namespace platform
