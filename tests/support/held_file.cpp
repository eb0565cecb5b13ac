/*
 * Implements HeldFile for each platform. Hold first drops any earlier hold and then keeps the file
 * open. Release and destruction close it and reset the member, so a second Release does nothing.
 */
#include "tests/support/held_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/posix/native_path.h"
#endif

namespace test {

#ifdef _WIN32
bool HeldFile::Hold(const std::string& path) {
  Release();
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), static_cast<int>(wide.size()));
  // Reading and writing are shared but deleting is not, so a rename or delete of the file fails
  // while it is held.
  HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return false;
  handle_ = held;
  return true;
}

void HeldFile::Release() {
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
}
#else
bool HeldFile::Hold(const std::string& path) {
  Release();
  fd_ = open(platform::posix::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  // A file already flocked elsewhere is closed again, so a false result leaves no descriptor open.
  if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  Release();
  return false;
}

void HeldFile::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}
#endif

}  // namespace test
