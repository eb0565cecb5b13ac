/*
 * Downloads each planned package into its own folder under the Upgrade folder. Refused names and
 * bad attachment counts are reported and counted as failures before any fetch. For each package
 * the order is: make the folder, BeginPackageDownload, fetch the program, fetch the attachments,
 * FinishPackageDownload only when everything arrived, then ClosePackageStatus. A status file that
 * cannot be written, or a stop request, ends the whole run at once with the outcome so far.
 */
#include "client/package_download.h"

#include "client/download_plan.h"
#include "client/index_file.h"
#include "client/texts.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "upgrade_layout/pkgstatus.h"

namespace client {

DownloadOutcome DownloadPackages(const std::vector<std::string>& names, const DownloadTarget& target,
                                 const DownloadHooks& hooks) {
  const DownloadPlan plan = PlanDownload(names, hooks.indexOf);
  DownloadOutcome outcome;
  for (const std::string& name : plan.refusedNames) {
    platform::MessageDlg(texts::kBadPackageNamePrefix + ("\"" + name + "\"") + texts::kBadPackageNameSuffix,
                         platform::DialogType::Error);
    ++outcome.packagesFailed;
  }
  for (const auto& [name, count] : plan.badAttachmentCounts) {
    platform::MessageDlg(texts::kBadAttachmentCountPrefix + ("\"" + name + "\"") + texts::kBadAttachmentCountMiddle +
                             count + texts::kBadAttachmentCountSuffix,
                         platform::DialogType::Error);
    ++outcome.packagesFailed;
  }

  long long done = 0;
  // done is shared across packages, so the hook sees a running count over all of them: the third
  // file of a five-file plan gives (3, 5).
  auto countFile = [&] { hooks.fileCounted(++done, plan.totalFiles); };

  for (const PlannedPackage& package : plan.packages) {
    const std::string folder = pkgstatus::PackageFolder(target.upgradeDir, package.name);
    if (!platform::ForceFolders(folder)) {
      platform::MessageDlg(std::string(texts::kCannotCreateFolder) + "\r" + folder, platform::DialogType::Error);
      ++outcome.packagesFailed;
      continue;
    }
    const std::string statusPath = folder + pkgstatus::StatusFileName(package.name);
    platform::SystemError error;
    if (!pkgstatus::BeginPackageDownload(statusPath, package.build, package.attachments, error)) {
      platform::MessageDlg(error.text, platform::DialogType::Error);
      outcome.statusNotWritten = true;
      return outcome;
    }

    // Under a signed index only files that it vouches for are fetched.
    auto fetch = [&](const std::string& fileName, const ExpectedFile& expected) {
      if (!target.publicKey.empty() && !expected.hasHash) {
        platform::MessageDlg(texts::kFileHashMissingPrefix + ("\"" + fileName + "\"") + texts::kFileHashMissingSuffix,
                             platform::DialogType::Error);
        return false;
      }
      return hooks.fetch(fileName, folder, expected);
    };
    countFile();
    // Only this copy of files[0] takes the target's publisher; attachments are passed exactly as
    // the plan holds them.
    ExpectedFile program = package.files[0];
    program.publisher = target.publisher;
    bool allFetched = fetch(pkgstatus::PackageProgramName(package.name), program);
    for (int n = 1; n <= package.attachments; ++n) {
      // The count advances before the stop check, so a stopped attachment has already been
      // counted.
      countFile();
      if (hooks.stopRequested()) break;
      // fetch runs before the && so that one failed file does not skip the rest: every attachment
      // is tried, and one false keeps allFetched false.
      allFetched = fetch(pkgstatus::AttachmentName(package.name, n), package.files[n]) && allFetched;
    }
    // A stop inside the loop closes the status without FinishPackageDownload, and the package is
    // counted neither as downloaded nor as failed.
    if (hooks.stopRequested()) {
      pkgstatus::ClosePackageStatus(statusPath);
      outcome.stopped = true;
      return outcome;
    }
    // A package with a file that did not arrive keeps "Download" = 0, so the next search offers it again.
    if (allFetched && !pkgstatus::FinishPackageDownload(statusPath, error)) {
      platform::MessageDlg(error.text, platform::DialogType::Error);
      outcome.statusNotWritten = true;
      return outcome;
    }
    pkgstatus::ClosePackageStatus(statusPath);
    if (allFetched)
      ++outcome.packagesDownloaded;
    else
      ++outcome.packagesFailed;
  }
  return outcome;
}

}  // namespace client
