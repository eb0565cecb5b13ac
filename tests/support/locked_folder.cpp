/*
 * Locks a folder against new files while the object lives: it takes the folder's write permission,
 * or as root sets the immutable attribute with chattr, then checks the lock by trying to create a
 * probe file. The destructor undoes both steps, but only if Lock stored a path. The Windows build
 * locks nothing and always returns the reason.
 */
#include "tests/support/locked_folder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/native_path.h"
#endif

namespace test {

#ifdef _WIN32
LockedFolder::~LockedFolder() = default;

bool LockedFolder::Lock(const std::string&, std::string& whyNot) {
  whyNot = "folders are locked on the Linux side; under Wine the end-to-end tests use locked_folders.sh";
  return false;
}
#else
namespace {
// From "/": a test may have left the current folder to be removed.
bool Run(const std::string& command) { return std::system(("cd / && " + command + " 2>/dev/null").c_str()) == 0; }

// Creating a file with O_EXCL and removing it again proves whether the lock took, as it does not
// for root on a file system without the immutable attribute.
bool TakesNewFiles(const std::string& native) {
  const std::string probe = native + "/lock_probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}
}  // namespace

LockedFolder::~LockedFolder() {
  if (native_.empty()) return;
  if (immutable_) Run("chattr -i '" + native_ + "'");
  chmod(native_.c_str(), 0755);
}

bool LockedFolder::Lock(const std::string& path, std::string& whyNot) {
  native_ = platform::posix::NativePath(path);
  while (native_.size() > 1 && native_.back() == '/') native_.pop_back();
  if (geteuid() == 0) {
    immutable_ = Run("chattr +i '" + native_ + "'");
  } else {
    chmod(native_.c_str(), 0555);
  }
  if (TakesNewFiles(native_)) {
    whyNot = "cannot lock " + native_ + " here (root needs chattr on a file system that has it)";
    return false;
  }
  return true;
}
#endif

}  // namespace test
