#pragma once
// The tests' own file helpers, below the code under test: whole files by their native paths, Linux
// paths as the test program opens them, fresh temporary folders and listings of a folder tree.
#include <filesystem>
#include <map>
#include <string>

namespace test {

// A Linux path as this program opens it: under Wine an absolute one through the Z: drive; a relative
// one as it is.
std::filesystem::path LinuxPath(const std::string& path);

// A whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// The same by a Linux path (LinuxPath).
std::string ReadNativeFile(const std::string& linuxPath);
// Creates or replaces the file, making its missing folders; false when it cannot be written.
bool WriteFileBytes(const std::filesystem::path& path, const std::string& content);

// Every folder and file below the folder by its relative name with "/" separators: a file's content,
// or "<folder>" for a folder.
std::map<std::string, std::string> FolderTree(const std::filesystem::path& folder);

// A new empty folder below the system temporary folder, named after the tag and the running test,
// removed with everything in it (write permissions given back first) when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& tag);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder as a Windows path text ending in "\" (natively its slashes turned into backslashes).
  std::string WindowsPath() const;

 private:
  std::filesystem::path path_;
};

}  // namespace test
