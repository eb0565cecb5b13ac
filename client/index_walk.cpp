/*
 * Turns the UPGRADE section of one index into the search's lists: the lines are sorted by their
 * upper-cased text and walked from the highest down. Each line is set aside as foreign, skipped,
 * refused or listed, until a build below the installed one ends the walk.
 */
#include "client/index_walk.h"

#include <algorithm>

#include "client/index_file.h"
#include "client/util_kit.h"
#include "platform/text.h"
#include "upgrade_layout/pkgstatus.h"

namespace client {

IndexWalk WalkIndex(const IndexFile& index, const std::string& installedBuild, const std::string& upgradeDir,
                    const std::string& ownIndexName, const std::function<void()>& onLine) {
  // Sorted by the upper-cased line, folded once per line rather than once per comparison.
  struct Line {
    std::string key, text;
  };
  std::vector<Line> lines;
  for (std::string& text : index.SectionLines(pkgstatus::kUpgradeSection)) {
    std::string key = platform::UpperAscii(text);
    lines.push_back({std::move(key), std::move(text)});
  }
  // Stable, so lines equal but for case keep their order in the index.
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.key < b.key; });

  IndexWalk walk;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (onLine) onLine();
    const std::string packageName = platform::Trim(line->text);
    if (packageName.empty()) continue;
    // Foreign names are set aside before their build is read, so a foreign package never ends the
    // walk.
    if (!ownIndexName.empty() && !platform::SameTextAscii(pkgstatus::LeadingNonDigits(packageName), ownIndexName)) {
      walk.foreignNames.push_back(packageName);
      continue;
    }
    const std::string build = platform::Trim(index.ReadString(packageName, pkgstatus::kBuildKey, ""));
    if (build.empty()) continue;
    // The safety test comes after this one, so refused names are only those whose build is not
    // below the installed one.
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
