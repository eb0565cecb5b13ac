/*
 * File helpers for tests, built on std::filesystem and streams. In Windows builds LinuxPath sends
 * absolute Linux paths through Wine's Z: drive, and ReadNativeFile relies on it. FolderTree reads
 * every file below a folder into a map keyed by relative path. TempFolder gives each instance its
 * own folder, named from the tag, the test name, gtest's random seed and a counter shared by the
 * whole process. Its destructor adds owner write permission to each entry before removing the
 * tree.
 */
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace test {

fs::path LinuxPath(const std::string& path) {
#ifdef _WIN32
  // For example, "/tmp/a" becomes "Z:/tmp/a".
  if (!path.empty() && path[0] == '/') return fs::u8path("Z:" + path);
#endif
  return fs::u8path(path);
}

std::string ReadNativeFile(const std::string& linuxPath) { return ReadFileBytes(LinuxPath(linuxPath)); }

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

bool WriteFileBytes(const fs::path& path, const std::string& content) {
  std::error_code ignored;
  // Errors while creating folders are ignored here; a folder that is still missing makes the write
  // fail, and the returned flush result reports that.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out.flush());
}

std::map<std::string, std::string> FolderTree(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    // Keys use "/" whatever the platform, for example "sub/a.txt".
    const std::string name = fs::relative(item.path(), folder).generic_u8string();
    tree[name] = item.is_directory() ? "<folder>" : ReadFileBytes(item.path());
  }
  return tree;
}

namespace {
std::atomic<int> folderCounter{0};
}

TempFolder::TempFolder(const std::string& tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test current_test_info is null, and "all" is used in place of the test name.
  std::string name = "zorvo_" + tag + "_" + (info ? info->name() : "all") + "_" +
                     std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                     std::to_string(folderCounter++);
  // Parameterized test names contain '/', which would otherwise nest folders.
  for (char& c : name)
    if (c == '/') c = '_';
  path_ = fs::temp_directory_path() / name;
  // Anything left over under the same name is removed first, so the folder starts empty.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(path_, ignored); !ignored && it != fs::recursive_directory_iterator();
       it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempFolder::WindowsPath() const {
  std::string text = path_.u8string();
  for (char& c : text)
    if (c == '/') c = '\\';
  // A trailing backslash is added only when the text lacks one.
  if (text.back() != '\\') text += '\\';
  return text;
}

}  // namespace test
