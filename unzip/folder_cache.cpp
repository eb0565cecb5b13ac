#include "unzip/folder_cache.h"

#include <functional>
#include <utility>

#include "platform/files.h"
#include "platform/text.h"

namespace unzip {

std::string Anchored(const std::string& path) {
  bool absolute = (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
  if (absolute) return path;
  std::string cwd = platform::CurrentFolder();
  if (cwd.empty()) return path;
  if (cwd.back() != '\\' && cwd.back() != '/') cwd += '\\';
  return cwd + path;
}

bool FolderCache::Known(const std::string& folder) const { return known_.count(platform::UpperAscii(folder)) > 0; }

void FolderCache::Remember(const std::string& folder, bool made) {
  std::string key = platform::UpperAscii(folder);
  if (made) made_.insert(key);
  known_.insert(std::move(key));
}

namespace {

// The placed set's key of an upper-cased path: never 0, which marks a free slot.
uint32_t PlacedKey(const std::string& upper) {
  const uint64_t h = std::hash<std::string>{}(upper);
  const uint32_t key = static_cast<uint32_t>(h ^ (h >> 32));
  return key ? key : 1;
}

// Where key is in the table, or the free slot where it would go (the table is never full).
size_t Slot(const std::vector<uint32_t>& table, uint32_t key) {
  const size_t mask = table.size() - 1;
  size_t i = key & mask;
  while (table[i] != 0 && table[i] != key) i = (i + 1) & mask;
  return i;
}

}  // namespace

void FolderCache::Placed(const std::string& file) {
  // At most three quarters full, so that a search ends soon.
  if ((placedCount_ + 1) * 4 > placed_.size() * 3) {
    std::vector<uint32_t> larger(placed_.empty() ? 1024 : placed_.size() * 2);
    for (uint32_t key : placed_)
      if (key) larger[Slot(larger, key)] = key;
    placed_.swap(larger);
  }
  const uint32_t key = PlacedKey(platform::UpperAscii(file));
  uint32_t& slot = placed_[Slot(placed_, key)];
  if (slot == 0) ++placedCount_;
  slot = key;
}

bool FolderCache::WasPlaced(uint32_t key) const { return !placed_.empty() && placed_[Slot(placed_, key)] == key; }

bool FolderCache::SurelyAbsent(const std::string& file) const {
  const size_t cut = file.find_last_of('\\');
  if (cut == std::string::npos) return false;
  const std::string key = platform::UpperAscii(file);
  return made_.count(key.substr(0, cut + 1)) > 0 && !WasPlaced(PlacedKey(key)) && known_.count(key + '\\') == 0;
}

void FolderCache::Force(const std::string& folder) {
  // As ForceFolder: the empty path, a drive and a path without parent are left alone.
  if (folder.empty() || Known(folder)) return;
  const std::string rest = folder.substr(0, folder.size() - 1);
  if (rest.size() < 3) return;
  if (platform::DirectoryExists(rest)) {
    Remember(folder, false);
    return;
  }
  const size_t cut = rest.find_last_of("\\:");
  const std::string parent = cut == std::string::npos ? std::string() : rest.substr(0, cut + 1);
  if (parent == rest) return;
  Force(parent);
  // A failure shows up when the entries inside are extracted; only a folder that exists is remembered.
  if (platform::CreateFolder(rest))
    Remember(folder, true);
  else if (platform::DirectoryExists(rest))
    Remember(folder, false);
}

void FolderCache::ForceParentOf(const std::string& file) {
  const size_t cut = file.find_last_of('\\');
  if (cut != std::string::npos) Force(file.substr(0, cut + 1));
}

}  // namespace unzip
