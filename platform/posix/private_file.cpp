#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/posix/native_path.h"

namespace platform {

bool WritePrivateFile(const std::string& path, std::string_view content, SystemError* error) {
  const std::string native = posix::NativePath(path);
  auto fail = [&](int err) {
    if (error) {
      error->code = 31;  // a device attached to the system is not functioning: what Windows says for the rest
      if (err == EEXIST) error->code = kErrorFileExists;
      if (err == EACCES || err == EPERM) error->code = kErrorAccessDenied;
      error->text = std::strerror(err);
    }
    return false;
  };
  // O_EXCL with O_CREAT refuses any existing name, a dangling symbolic link included.
  const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return fail(errno);
  size_t written = 0;
  int err = fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
  while (err == 0 && written < content.size()) {
    const ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) err = n < 0 ? errno : EIO;
    else written += static_cast<size_t>(n);
  }
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0) return true;
  unlink(native.c_str());
  return fail(err);
}

}  // namespace platform
