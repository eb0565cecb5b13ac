#include "client/download_plan.h"

#include "client/index_file.h"
#include "platform/text.h"
#include "upgrade_layout/pkgstatus.h"

namespace client {
namespace {

constexpr int kMaxAttachments = 9;

// A package's attachment count: 0 when missing or not a number; false for a number outside 0 to 9
// (however many digits it has).
bool AttachmentCount(const std::string& text, int& count) {
  count = 0;
  const size_t first = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const bool number = text.size() > first && text.find_first_not_of("0123456789", first) == std::string::npos;
  if (!number) return true;
  return platform::TryParseInt(text, count) && count >= 0 && count <= kMaxAttachments;
}

}  // namespace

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
    const std::string countText = index.ReadString(name, pkgstatus::kAttachmentsKey, "");
    int attachments = 0;
    if (!AttachmentCount(countText, attachments)) {
      plan.badAttachmentCounts.emplace_back(name, countText);
      continue;
    }
    PlannedPackage package{name, platform::Trim(index.ReadString(name, pkgstatus::kBuildKey, "")), attachments, {}};
    // The program always, then the attachments.
    package.files.push_back(ExpectedFileOf(index, name, 0));
    for (int n = 1; n <= package.attachments; ++n) package.files.push_back(ExpectedFileOf(index, name, n));
    plan.totalFiles += static_cast<long long>(package.files.size());
    plan.packages.push_back(std::move(package));
  }
  return plan;
}

}  // namespace client
