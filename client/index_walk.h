#pragma once
// The walk over a server index that the search makes: which packages of the index are offered, which
// count as downloaded already, and which names are refused. No window, no transfer.
#include <functional>
#include <string>
#include <vector>

namespace client {

class IndexFile;

struct ListedPackage {
  std::string name;
  bool downloaded = false;  // its package status file says "Download" = 1
};

struct IndexWalk {
  std::vector<ListedPackage> listed;      // in the order the lists show them
  std::vector<std::string> refusedNames;  // names that could leave the Upgrade folder, skipped
  std::vector<std::string> foreignNames;  // packages of another index (ownIndexName given), skipped
};

// Walks section "UPGRADE" in descending name order (case ignored) and lists every package whose build,
// normalised, is not below installedBuild; the first older one ends the walk. Lines without a name or
// without a build are skipped. With ownIndexName, a package whose index name (LeadingNonDigits) is
// another one is skipped as if it were not listed. onLine runs once per examined line (the search pumps
// messages there). Linear in the size of the index, but for the sort.
IndexWalk WalkIndex(const IndexFile& index, const std::string& installedBuild, const std::string& upgradeDir,
                    const std::string& ownIndexName = std::string(), const std::function<void()>& onLine = nullptr);

}  // namespace client
