#pragma once
// The folders one extraction run has made or found, so that later entries in them neither walk nor
// stat their path again. Folders are path texts ending in a backslash; the comparison folds ASCII case,
// as the file system does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace unzip {

class FolderCache {
 public:
  // ForceFolder's rules (the path ends with a backslash; failures are not reported), skipping every
  // folder already known.
  void Force(const std::string& folder);
  // Makes the folders of a file's path up to its last backslash.
  void ForceParentOf(const std::string& file);
  // A file this run has put in place.
  void Placed(const std::string& file);
  // True when nothing can be at the path yet: its folder was made by this run (so it was empty), and
  // this run has put no file or folder there under that name.
  bool SurelyAbsent(const std::string& file) const;

 private:
  bool Known(const std::string& folder) const;
  void Remember(const std::string& folder, bool made);

  bool WasPlaced(uint32_t key) const;

  std::unordered_set<std::string> known_;  // upper-cased, as all the sets here
  std::unordered_set<std::string> made_;
  // 32-bit hashes in open addressing (0: a free slot), to stay small with many entries: a collision
  // merely makes a target be asked about.
  std::vector<uint32_t> placed_;
  size_t placedCount_ = 0;
};

// A path made absolute against the current folder when it is relative (a drive or a leading backslash
// make it absolute).
std::string Anchored(const std::string& path);

}  // namespace unzip
