#pragma once
// Files and folders. Paths are Windows path texts in UTF-8 (backslashes, drive letters, "..\" steps kept).
// On Windows they go to the W functions; natively backslashes become slashes and a drive letter is
// resolved through a drive map that tests set (no drive is mapped by default).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Windows error numbers the programs tell apart; natively errno is mapped onto them.
enum : uint32_t {
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorAccessDenied = 5,
  kErrorFileExists = 80,
  kErrorAlreadyExists = 183,
  kErrorCancelled = 1223,
};

// File attributes as FileAttributesAt reads them and SetFileAttributesAt sets them (Windows' values;
// natively a folder, a file, and read-only for a file its owner may not write).
inline constexpr uint32_t kNoAttributes = 0xFFFFFFFF;  // FileAttributesAt: nothing at that path
inline constexpr uint32_t kReadOnlyAttribute = 0x01;
inline constexpr uint32_t kFolderAttribute = 0x10;
inline constexpr uint32_t kArchiveAttribute = 0x20;

// The folder part of a path, up to and with its last backslash (or the drive's colon); empty when it has none.
std::string FolderOf(const std::string& path);

// A failed system call: the Windows error number and the system's text for it.
struct SystemError {
  uint32_t code = 0;
  std::string text;
};

// Local calendar time, as MS-DOS dates and the installation log carry it.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class File {
 public:
  // CreateWrite replaces an existing file; CreateNew fails when the file exists; Append creates a missing
  // one and writes at its end. CreateVanishing makes a new file that the system removes when it is
  // closed, also when the process is killed (natively a file without a name in the path's folder).
  // CreateGuarded is CreateNew for a file that other users may read and never change: only the current
  // user, the administrators and the system may (natively mode 0644). ReadPinned is Read that lets
  // other handles only read the file while it is open: nobody writes, renames or deletes it meanwhile
  // (natively as Read: no such lock).
  enum class Mode { Read, CreateWrite, CreateNew, Append, CreateVanishing, CreateGuarded, ReadPinned };

  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  bool Open(const std::string& path, Mode mode);
  bool IsOpen() const;
  void Close();
  // Bytes read (0 at the end of the file), or -1 on failure.
  long long Read(void* buffer, size_t count);
  // True only when all bytes were written.
  bool Write(const void* buffer, size_t count);
  // Reads at an offset in one call, as Read does; where the file's own position is then is not said.
  long long ReadAt(void* buffer, size_t count, long long offset);
  // Appends what is left to read to content; false when a read fails (LastError says why).
  bool ReadToEnd(std::string& content);
  bool Seek(long long offsetFromStart);
  long long Size();
  // Sets the last-write time from a local calendar time; false when it is not a valid time.
  bool SetLastWriteTime(const LocalTime& local);
  // Sets the last-write time (left alone when it is not a valid time) and the attributes, as
  // SetFileAttributesAt does, in one call on the open file; false when the attributes could not be set.
  bool SetTimeAndAttributes(const LocalTime& local, uint32_t attributes);
  // Gives the open file the name `target` in one step, as RenameFile (replace false) or ReplaceFileWith
  // (replace true) would, without opening it again by name; it stays open. For a file opened with
  // Mode::CreateNew or CreateGuarded (only they ask Windows for the right to rename through the handle).
  bool MoveTo(const std::string& target, bool replace, SystemError* error = nullptr);
  // Makes what was written reach the disk (FlushFileBuffers): it then survives a power cut.
  bool Flush();
  // Whether the open file belongs to the current user, the administrators or the system (natively the
  // effective user or root): no other user made it. False when its owner cannot be read.
  bool OwnedByUserOrSystem();
  const SystemError& LastError() const { return error_; }

 private:
  intptr_t handle_ = -1;
  std::string path_;  // as opened, or as moved to
  bool created_ = false;  // made by this handle (Mode::CreateNew), so its first attributes are known
  SystemError error_;
};

bool FileExists(const std::string& path);       // an existing file, not a folder
bool DirectoryExists(const std::string& path);
bool CreateFolder(const std::string& path, SystemError* error = nullptr);  // one level
bool ForceFolders(const std::string& path, SystemError* error = nullptr);  // with all missing parents
bool DeleteFileAt(const std::string& path, SystemError* error = nullptr);
bool RemoveFolder(const std::string& path, SystemError* error = nullptr);  // an empty one
// Moves a file to a name that no file or folder has yet (fails otherwise); same volume, one step.
bool RenameFile(const std::string& from, const std::string& to, SystemError* error = nullptr);
// Puts a file in the place of another one in one step, replacing it. A read-only or busy target is not
// replaced, as Windows refuses it; natively the read-only refusal is copied.
bool ReplaceFileWith(const std::string& replacement, const std::string& target, SystemError* error = nullptr);
// A file name for a temporary file: the prefix, eight hex digits that differ from call to call, ".tmp".
// Short, so that it fits wherever a file of the same folder fits; whether it is free is the caller's test.
std::string TemporaryFileName(const std::string& prefix);
// Whether a new file can be made in the folder, tried with a file of a fresh name that is removed at
// once. A folder that is not there yet is judged by its nearest existing parent, where it would be made.
bool CanWriteInFolder(const std::string& folder, SystemError* error = nullptr);
bool SetCurrentFolder(const std::string& path);
std::string CurrentFolder();
bool SetFileAttributesAt(const std::string& path, uint32_t attributes);
uint32_t FileAttributesAt(const std::string& path);  // kNoAttributes when the path does not exist

bool ReadWholeFile(const std::string& path, std::string& content, SystemError* error = nullptr);
// Creates or replaces the file with exactly these bytes.
bool WriteWholeFile(const std::string& path, std::string_view content, SystemError* error = nullptr);
// Creates a new file with exactly these bytes that only the current user can read or write (0600; on
// Windows an access list naming that user alone). Fails when anything of that name exists, a symbolic
// link included even when it leads nowhere, so that it never writes through a link.
bool WritePrivateFile(const std::string& path, std::string_view content, SystemError* error = nullptr);
// The same, written under a temporary name beside the file and renamed onto it only when every byte
// was written and has reached the disk: the file then holds either its old content or all of the new,
// also after a power cut, and no temporary file is left behind.
bool WriteWholeFileReplacing(const std::string& path, std::string_view content, SystemError* error = nullptr);

// Asks Windows to delete the file at the next reboot (MoveFileEx); only an administrator may. Natively
// always false.
bool DeleteFileAtReboot(const std::string& path);

// A file that another program holds open so that it cannot be renamed or replaced, and the programs that
// hold it where the system can tell (the Restart Manager), as "name (pid)".
struct FileInUse {
  std::string path;
  std::vector<std::string> programs;
};
// Those of the files that are in use; a file that does not exist is not. Natively a file is in use while
// another open file holds a lock on it (flock), and no program is named.
std::vector<FileInUse> FindFilesInUse(const std::vector<std::string>& paths);

// Tests: called before every call that changes a file or folder (creating, writing, renaming, deleting,
// times and attributes); when it returns false the call fails as access denied. Empty: no hook.
using FileChangeHook = bool (*)();
void SetFileChangeHook(FileChangeHook hook);
// The backends' side of the hook: false when the change must fail.
bool FileChangeAllowed();

std::string ProgramFilePath();  // full path of the running program's file
std::string SystemTempFolder(); // with its trailing backslash
// Size of the disk of a drive (1 = A:, 3 = C:), -1 when the query fails; no system prompt is shown.
long long DriveSize(int driveNumber);
uint32_t TickCount();  // milliseconds
LocalTime Now();
// Seconds since 1970 (UTC), in 64 bits in every build: the 32-bit C runtime's time_t ends in 2038.
int64_t UnixTime();

// Native backend only (tests): maps a drive letter onto a native folder ("C" -> "/tmp/x/c"), and sets
// the path that ProgramFilePath gives.
void MapDrive(char letter, const std::string& nativeFolder);
void ClearDriveMap();
void OverrideProgramFilePath(const std::string& path);

}  // namespace platform
