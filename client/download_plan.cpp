#include "client/download_plan.h"

#include "client/index_file.h"
#include "platform/text.h"
#include "upgrade_layout/pkgstatus.h"

namespace client {

DownloadPlan PlanDownload(const std::vector<std::string>& names,
                          const std::function<const IndexFile&(const std::string& indexName)>& indexOf) {
  DownloadPlan plan;
  for (const std::string& name : names) {
    // The lists only ever hold names the search accepted; this keeps the rule where paths are made.
    if (!pkgstatus::IsSafeName(name)) {
      plan.refusedNames.push_back(name);
      continue;
    }
    const IndexFile& index = indexOf(pkgstatus::LeadingNonDigits(name));
    PlannedPackage package{name, platform::Trim(index.ReadString(name, pkgstatus::kBuildKey, "")),
                           index.ReadInteger(name, pkgstatus::kAttachmentsKey, 0), {}};
    // The program always, then the attachments; a count of 0 or less has none.
    package.files.push_back(ExpectedFileOf(index, name, 0));
    for (int n = 1; n <= package.attachments; ++n) package.files.push_back(ExpectedFileOf(index, name, n));
    plan.totalFiles += static_cast<long long>(package.files.size());
    plan.packages.push_back(std::move(package));
  }
  return plan;
}

}  // namespace client
