#include "client/index_walk.h"

#include <algorithm>

#include "client/index_file.h"
#include "client/util_kit.h"
#include "platform/text.h"
#include "upgrade_layout/pkgstatus.h"

namespace client {
namespace {

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return platform::UpperAscii(a) < platform::UpperAscii(b);
}

}  // namespace

IndexWalk WalkIndex(const IndexFile& index, const std::string& installedBuild, const std::string& upgradeDir,
                    const std::function<void()>& onLine) {
  std::vector<std::string> lines = index.SectionLines(pkgstatus::kUpgradeSection);
  std::stable_sort(lines.begin(), lines.end(), LessIgnoringCase);

  IndexWalk walk;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (onLine) onLine();
    const std::string packageName = platform::Trim(*line);
    if (packageName.empty()) continue;
    const std::string build = platform::Trim(index.ReadString(packageName, pkgstatus::kBuildKey, ""));
    if (build.empty()) continue;
    if (NormalizeVersion(build) < installedBuild) break;
    // The name becomes a folder and file names under the Upgrade folder.
    if (!pkgstatus::IsSafeName(packageName)) {
      walk.refusedNames.push_back(packageName);
      continue;
    }
    walk.listed.push_back(
        {packageName, pkgstatus::IsPackageDownloaded(pkgstatus::StatusFilePath(upgradeDir, packageName))});
  }
  return walk;
}

}  // namespace client
