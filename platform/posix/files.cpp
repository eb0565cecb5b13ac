#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/posix/native_path.h"

namespace platform {
namespace {

using posix::NativePath;

std::string ParentOf(const std::string& native) {
  std::string p = native;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

bool IsDir(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// errno as the Windows error the programs would see for the same failure.
SystemError ErrorFromErrno(int err, const std::string& native) {
  SystemError e;
  switch (err) {
    case ENOENT: e.code = IsDir(ParentOf(native)) ? kErrorFileNotFound : kErrorPathNotFound; break;
    case ENOTDIR: e.code = kErrorPathNotFound; break;
    case EACCES: case EPERM: case EROFS: case EISDIR: e.code = kErrorAccessDenied; break;
    case EEXIST: e.code = kErrorAlreadyExists; break;
    case ENOSPC: e.code = 112; break;
    default: e.code = 31; break;
  }
  e.text = std::strerror(err);
  return e;
}

void Report(SystemError* out, const SystemError& e) {
  if (out) *out = e;
}

// Windows refuses to replace a read-only file even for an administrator; root would not be refused here.
bool IsReadOnlyFile(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// The mode open gives a file it creates: 0666 less the process's umask, read once (without setting the
// umask, which would race with other threads creating files).
mode_t CreatedFileMode() {
  static const mode_t mode = [] {
    mode_t mask = 022;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status) {
      char line[256];
      unsigned value;
      while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Umask: %o", &value) == 1) mask = static_cast<mode_t>(value);
      std::fclose(status);
    }
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// The read-only attribute is the owner's write right; the other attributes have no native form.
mode_t ModeWithAttributes(mode_t old, uint32_t attributes) {
  return (attributes & kReadOnlyAttribute) ? (old & ~static_cast<mode_t>(0222)) : (old | S_IWUSR);
}

// Reads until count bytes or the end of the file: at the offset, or at the file's position when the
// offset is negative. Bytes read, or -1 with the error.
long long ReadFully(int fd, void* buffer, size_t count, long long offset, SystemError& error) {
  size_t done = 0;
  while (done < count) {
    char* into = static_cast<char*>(buffer) + done;
    ssize_t n = offset < 0 ? read(fd, into, count - done)
                           : pread(fd, into, count - done, static_cast<off_t>(offset + static_cast<long long>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrorFromErrno(errno, "");
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long long>(done);
}

// A change the test hook refuses fails as the system refuses one.
bool Refused(SystemError* error) {
  if (FileChangeAllowed()) return false;
  Report(error, ErrorFromErrno(EACCES, ""));
  return true;
}

// A new file in the folder of `native` that has no name there, so that nothing is left when it is
// closed; where the file system cannot make one, a named file removed at once.
int OpenWithoutName(const std::string& native) {
  int fd = open(ParentOf(native).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
  fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) unlink(native.c_str());
  return fd;
}

// A new file that its owner alone may write, 0644 whatever the umask; never through a link.
int OpenGuarded(const std::string& native) {
  const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 || fchmod(fd, 0644) == 0) return fd;
  const int err = errno;
  close(fd);
  unlink(native.c_str());
  errno = err;
  return -1;
}

std::string& ProgramPathOverride() {
  static std::string path;
  return path;
}

}  // namespace

bool File::Open(const std::string& path, Mode mode) {
  if (mode == Mode::ReadPinned) mode = Mode::Read;
  if (mode != Mode::Read && Refused(&error_)) return false;
  Close();
  std::string native = NativePath(path);
  // A new file's creation fails on any existing file by itself.
  if ((mode == Mode::CreateWrite || mode == Mode::Append) && IsReadOnlyFile(native)) {
    error_ = ErrorFromErrno(EACCES, native);
    return false;
  }
  int flags = mode == Mode::Read          ? O_RDONLY
              : mode == Mode::CreateWrite ? O_WRONLY | O_CREAT | O_TRUNC
              : mode == Mode::Append      ? O_WRONLY | O_CREAT | O_APPEND
                                          : O_WRONLY | O_CREAT | O_EXCL;
  int fd = mode == Mode::CreateVanishing ? OpenWithoutName(native)
           : mode == Mode::CreateGuarded  ? OpenGuarded(native)
                                          : open(native.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = ErrorFromErrno(errno, native);
    if (errno == EEXIST) error_.code = kErrorFileExists;  // what a new file's creation gives on Windows
    return false;
  }
  // Opening a folder for writing fails by itself; for reading it succeeds and is refused here.
  struct stat st;
  if (mode == Mode::Read && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    error_ = ErrorFromErrno(EISDIR, native);
    return false;
  }
  handle_ = fd;
  path_ = path;
  created_ = mode == Mode::CreateNew;
  error_ = {};
  return true;
}

bool File::IsOpen() const { return handle_ >= 0; }

bool File::OwnedByUserOrSystem() {
  struct stat st;
  if (fstat(static_cast<int>(handle_), &st) != 0) {
    error_ = ErrorFromErrno(errno, "");
    return false;
  }
  return st.st_uid == geteuid() || st.st_uid == 0;
}

void File::Close() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

long long File::Read(void* buffer, size_t count) {
  return ReadFully(static_cast<int>(handle_), buffer, count, -1, error_);
}

bool File::Write(const void* buffer, size_t count) {
  if (Refused(&error_)) return false;
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(static_cast<int>(handle_), static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = ErrorFromErrno(errno, "");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

long long File::ReadAt(void* buffer, size_t count, long long offset) {
  if (offset < 0) {
    error_ = ErrorFromErrno(EINVAL, "");
    return -1;
  }
  return ReadFully(static_cast<int>(handle_), buffer, count, offset, error_);
}

bool File::Seek(long long offsetFromStart) {
  if (offsetFromStart < 0 || lseek(static_cast<int>(handle_), offsetFromStart, SEEK_SET) < 0) {
    error_ = ErrorFromErrno(offsetFromStart < 0 ? EINVAL : errno, "");
    return false;
  }
  return true;
}

long long File::Size() {
  struct stat st;
  if (fstat(static_cast<int>(handle_), &st) != 0) {
    error_ = ErrorFromErrno(errno, "");
    return -1;
  }
  return st.st_size;
}

namespace {

// The local calendar time as seconds since 1970; false for a time that does not exist (31 February).
// mktime reads the zone file again on every call, so the start of the last hour asked is kept: the
// entries of one archive mostly share their hours, and zones change their offset on whole hours.
bool LocalToUnix(const LocalTime& t, time_t& when) {
  if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59) return false;
  struct HourStart {
    int year = -1, month = -1, day = -1, hour = -1;
    time_t start = 0;
  };
  static thread_local HourStart last;
  if (last.year != t.year || last.month != t.month || last.day != t.day || last.hour != t.hour) {
    struct tm tm {};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_isdst = -1;
    const time_t start = mktime(&tm);
    // mktime normalises impossible dates; such a time is refused instead.
    if (start == static_cast<time_t>(-1) || tm.tm_mday != t.day || tm.tm_mon != t.month - 1 ||
        tm.tm_year != t.year - 1900)
      return false;
    last = {t.year, t.month, t.day, t.hour, start};
  }
  when = last.start + t.minute * 60 + t.second;
  return true;
}

}  // namespace

bool File::SetLastWriteTime(const LocalTime& t) {
  if (Refused(&error_)) return false;
  time_t when;
  if (!LocalToUnix(t, when)) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  return futimens(static_cast<int>(handle_), times) == 0;
}

bool File::SetTimeAndAttributes(const LocalTime& local, uint32_t attributes) {
  if (Refused(&error_)) return false;
  SetLastWriteTime(local);
  const int fd = static_cast<int>(handle_);
  struct stat st;
  if (!created_ && fstat(fd, &st) != 0) return false;
  const mode_t old = created_ ? CreatedFileMode() : st.st_mode & 07777;
  const mode_t mode = ModeWithAttributes(old, attributes);
  if (mode == old) return true;
  created_ = false;  // its mode is no longer the one it was made with
  return fchmod(fd, mode) == 0;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(NativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) { return IsDir(NativePath(path)); }

bool CreateFolder(const std::string& path, SystemError* error) {
  if (Refused(error)) return false;
  std::string native = NativePath(path);
  if (mkdir(native.c_str(), 0777) != 0) {
    Report(error, ErrorFromErrno(errno, native));
    return false;
  }
  return true;
}

bool ForceFolders(const std::string& path, SystemError* error) {
  if (Refused(error)) return false;
  std::string native = NativePath(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (native.empty()) return true;
  size_t pos = native[0] == '/' ? 1 : 0;
  while (pos <= native.size()) {
    size_t slash = native.find('/', pos);
    if (slash == std::string::npos) slash = native.size();
    std::string prefix = native.substr(0, slash);
    std::string component = native.substr(pos, slash - pos);
    if (!component.empty() && component != "." && component != ".." && !IsDir(prefix)) {
      if (mkdir(prefix.c_str(), 0777) != 0 && !(errno == EEXIST && IsDir(prefix))) {
        Report(error, ErrorFromErrno(errno, prefix));
        return false;
      }
    }
    pos = slash + 1;
  }
  return true;
}

bool DeleteFileAt(const std::string& path, SystemError* error) {
  if (Refused(error)) return false;
  std::string native = NativePath(path);
  if (IsDir(native)) {
    Report(error, ErrorFromErrno(EISDIR, native));
    return false;
  }
  if (unlink(native.c_str()) != 0) {
    Report(error, ErrorFromErrno(errno, native));
    return false;
  }
  return true;
}

bool RemoveFolder(const std::string& path, SystemError* error) {
  if (Refused(error)) return false;
  std::string native = NativePath(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (rmdir(native.c_str()) != 0) {
    Report(error, ErrorFromErrno(errno, native));
    return false;
  }
  return true;
}

bool RenameFile(const std::string& from, const std::string& to, SystemError* error) {
  if (Refused(error)) return false;
  const std::string nativeFrom = NativePath(from), nativeTo = NativePath(to);
  if (renameat2(AT_FDCWD, nativeFrom.c_str(), AT_FDCWD, nativeTo.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // A file system without the no-replace rename: a hard link cannot replace either.
    if (link(nativeFrom.c_str(), nativeTo.c_str()) == 0) {
      unlink(nativeFrom.c_str());
      return true;
    }
    err = errno;
  }
  Report(error, ErrorFromErrno(err, nativeTo));
  return false;
}

bool ReplaceFileWith(const std::string& replacement, const std::string& target, SystemError* error) {
  if (Refused(error)) return false;
  const std::string nativeFrom = NativePath(replacement), nativeTo = NativePath(target);
  if (IsReadOnlyFile(nativeTo)) {
    Report(error, ErrorFromErrno(EACCES, nativeTo));
    return false;
  }
  if (rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) {
    Report(error, ErrorFromErrno(errno, nativeTo));
    return false;
  }
  return true;
}

bool File::MoveTo(const std::string& target, bool replace, SystemError* error) {
  if (!(replace ? ReplaceFileWith(path_, target, error) : RenameFile(path_, target, error))) return false;
  path_ = target;
  return true;
}

bool File::Flush() {
  if (fsync(static_cast<int>(handle_)) == 0) return true;
  error_ = ErrorFromErrno(errno, "");
  return false;
}

bool DeleteFileAtReboot(const std::string&) { return false; }

std::vector<FileInUse> FindFilesInUse(const std::vector<std::string>& paths) {
  std::vector<FileInUse> inUse;
  for (const std::string& path : paths) {
    const int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) inUse.push_back({path, {}});
    close(fd);
  }
  return inUse;
}

bool SetCurrentFolder(const std::string& path) { return chdir(NativePath(path).c_str()) == 0; }

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return std::string();
  std::string r = buffer;
  for (char& c : r)
    if (c == '/') c = '\\';
  return r;
}

bool SetFileAttributesAt(const std::string& path, uint32_t attributes) {
  if (Refused(nullptr)) return false;
  std::string native = NativePath(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return false;
  const mode_t old = st.st_mode & 07777;
  const mode_t mode = ModeWithAttributes(old, attributes);
  return mode == old || chmod(native.c_str(), mode) == 0;
}

uint32_t FileAttributesAt(const std::string& path) {
  struct stat st;
  if (stat(NativePath(path).c_str(), &st) != 0) return kNoAttributes;
  uint32_t attributes = S_ISDIR(st.st_mode) ? kFolderAttribute : kArchiveAttribute;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kReadOnlyAttribute;
  return attributes;
}

std::string ProgramFilePath() {
  if (!ProgramPathOverride().empty()) return ProgramPathOverride();
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string r = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  for (char& c : r)
    if (c == '/') c = '\\';
  return r;
}

void OverrideProgramFilePath(const std::string& path) { ProgramPathOverride() = path; }

std::string SystemTempFolder() {
  const char* tmp = getenv("TMPDIR");
  std::string r = tmp && *tmp ? tmp : "/tmp";
  for (char& c : r)
    if (c == '/') c = '\\';
  if (r.back() != '\\') r += '\\';
  return r;
}

long long DriveSize(int driveNumber) {
  if (driveNumber < 1 || driveNumber > 26) return -1;
  std::string root = std::string(1, static_cast<char>('A' + driveNumber - 1)) + ":\\";
  struct statvfs vfs;
  if (statvfs(NativePath(root).c_str(), &vfs) != 0) return -1;
  return static_cast<long long>(vfs.f_blocks) * static_cast<long long>(vfs.f_frsize);
}

uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t UnixTime() { return static_cast<int64_t>(time(nullptr)); }

LocalTime Now() {
  time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace platform
