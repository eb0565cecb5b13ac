/*
 * Keeps a process-wide map from drive letters to native folders and rewrites Windows paths against
 * it. MapDrive and ClearDriveMap change the map and NativePath reads it, so a drive must be mapped
 * before paths on it resolve to anything real.
 */
#include "platform/posix/native_path.h"

#include <map>

#include "platform/files.h"

namespace platform {
namespace {
std::map<char, std::string>& DriveMap() {
  static std::map<char, std::string> map;
  return map;
}
// Upper-cases ASCII letters so that "c:" and "C:" share one entry.
char DriveKey(char letter) { return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter; }
}  // namespace

void MapDrive(char letter, const std::string& nativeFolder) { DriveMap()[DriveKey(letter)] = nativeFolder; }
void ClearDriveMap() { DriveMap().clear(); }

namespace posix {

std::string NativePath(const std::string& windowsPath) {
  std::string rest = windowsPath;
  std::string prefix;
  bool hasDrive = rest.size() >= 2 && rest[1] == ':' &&
                  ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  if (hasDrive) {
    auto it = DriveMap().find(DriveKey(rest[0]));
    prefix = it != DriveMap().end() ? it->second : std::string("/nonexistent-drive-") + DriveKey(rest[0]);
    rest = rest.substr(2);
    // A path after the drive letter gets a leading slash. With C mapped to /srv/c, "C:dir\a"
    // becomes "/dir\a", then "/dir/a", and finally "/srv/c/dir/a".
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) rest = "/" + rest;
  }
  for (char& c : rest)
    if (c == '\\') c = '/';
  return prefix + rest;
}

}  // namespace posix
}  // namespace platform
