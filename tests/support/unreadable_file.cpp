/*
 * Makes an existing file unreadable for the life of the object. On Windows it opens the file with
 * share mode 0 and keeps the handle, so other opens fail until the destructor closes it. Natively
 * it clears every permission bit, and as root it also drops the two capabilities that override
 * permissions from this thread's effective set. It then checks the result by trying to open the
 * file. The destructor gives the capabilities back first and then sets the file to 0644.
 */
#include "tests/support/unreadable_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix/native_path.h"
#endif

namespace test {

#ifdef _WIN32
UnreadableFile::~UnreadableFile() {
  if (handle_) CloseHandle(handle_);
}

bool UnreadableFile::Make(const std::string& path, std::string& whyNot) {
  // The first call only measures the wide length and the second converts into a buffer of that
  // size.
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), static_cast<int>(wide.size()));
  HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return whyNot = "cannot hold " + path, false;
  handle_ = held;
  return true;
}
#else
namespace {

// The effective capabilities of this thread without (or with again) the two that override file permissions.
bool SetFileOverride(bool allowed) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // Both capability numbers are below 32, so they sit in data[0] of the two 32-bit words that
  // version 3 uses.
  const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  // Restoring adds back only those of the two bits that are still in the permitted set.
  data[0].effective = allowed ? data[0].effective | (data[0].permitted & mask) : data[0].effective & ~mask;
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

UnreadableFile::~UnreadableFile() {
  if (capabilitiesDropped_) SetFileOverride(true);
  if (!native_.empty()) chmod(native_.c_str(), 0644);
}

bool UnreadableFile::Make(const std::string& path, std::string& whyNot) {
  const std::string native = platform::posix::NativePath(path);
  if (chmod(native.c_str(), 0) != 0) return whyNot = "cannot take the permissions of " + native, false;
  // native_ is set only after chmod succeeds, so the destructor restores permissions only on a
  // file whose permissions were taken.
  native_ = native;
  if (geteuid() == 0) {
    if (!SetFileOverride(false)) return whyNot = "cannot give up the right to override permissions", false;
    capabilitiesDropped_ = true;
  }
  // An open that still succeeds means the file cannot be made unreadable here. The reason names
  // the file, and the destructor still undoes the changes.
  const int fd = open(native.c_str(), O_RDONLY);
  if (fd >= 0) {
    close(fd);
    return whyNot = native + " can still be read here", false;
  }
  return true;
}
#endif

}  // namespace test
