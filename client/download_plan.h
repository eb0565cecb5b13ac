#pragma once
// What a download run fetches: per package its build, attachment count and files as the cached server
// index states them, and the file count the counter runs to. No window, no transfer.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/file_check.h"

namespace client {

class IndexFile;

struct PlannedPackage {
  std::string name, build;                // build: the index's "Build", blanks removed; empty when missing
  int attachments = 0;                    // the index's "PocetPriloh" (0 to 9); 0 when missing or not a number
  std::vector<ExpectedFile> files;        // the program, then each attachment
};

struct DownloadPlan {
  std::vector<PlannedPackage> packages;   // in the order of the download list
  std::vector<std::string> refusedNames;  // names that could leave the Upgrade folder, skipped
  // Packages whose "PocetPriloh" is a number outside 0 to 9, skipped: the name and the count as written.
  std::vector<std::pair<std::string, std::string>> badAttachmentCounts;
  long long totalFiles = 0;               // one program per package plus its attachments (none below 0)
};

// names: the download list (blanks already removed). indexOf gives the cached index of an index name
// (LeadingNonDigits of a package name); an index that was not fetched is an empty one.
DownloadPlan PlanDownload(const std::vector<std::string>& names,
                          const std::function<const IndexFile&(const std::string& indexName)>& indexOf);

}  // namespace client
