// Package download: every ticked package into its own folder under UpgradeDir, with its status file.
#include <string>
#include <vector>

#include "client/download_plan.h"
#include "client/file_check.h"
#include "client/index_file.h"
#include "client/main_form.h"
#include "upgrade_layout/pkgstatus.h"
#include "client/texts.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"

namespace client {
namespace {

// Restores the window's idle state however the run ends.
class DownloadGuard {
 public:
  // Puts the window into its busy state: hourglass cursor, stop button on and download button off.
  // The download button stays off so a second click cannot start a nested run while messages are
  // pumped during the transfer.
  explicit DownloadGuard(TMainForm& form) : form_(form) {
    platform::ui::SetScreenCursor(platform::ui::Cursor::HourGlass);
    form_.btnStop.SetEnabled(true);
    form_.bnDownload.SetEnabled(false);
  }
  // Runs when the guard's block in bnDownloadClick ends, including an early return from
  // RunDownload. It clears the " done z total" counter from panel 1 and gives back the cursor and
  // both buttons.
  ~DownloadGuard() {
    form_.StatusBar1.SetPanelText(1, "");
    platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
    form_.btnStop.SetEnabled(false);
    form_.bnDownload.SetEnabled(true);
  }
  // Copying is deleted so that exactly one destructor restores the window for each guard.
  DownloadGuard(const DownloadGuard&) = delete;
  DownloadGuard& operator=(const DownloadGuard&) = delete;

 private:
  TMainForm& form_;
};

// Appends, in list order, the trimmed text of each checked item; names already in the vector are
// not checked for duplicates.
void AppendTicked(const platform::ui::CheckListBox& list, std::vector<std::string>& names) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.Checked(i)) names.push_back(platform::Trim(list.Item(i)));
}

}  // namespace

// Closes the window only when nothing was ticked, or when a run ended without a stop and with
// every status file written.
void TMainForm::bnDownloadClick() {
  // Cleared before the run, so a stop left over from an earlier run does not end this one at its
  // first check.
  StopRequested = false;
  bool closeAfterwards = false;
  {
    // The guard lives in the inner block so the window is restored before Close() below runs.
    DownloadGuard guard(*this);
    std::vector<std::string> names;
    AppendTicked(chlibxSeznamUpgr, names);
    // The already-downloaded list is read as well, so a package ticked there is fetched again.
    AppendTicked(chlibxStazeneUpg, names);
    if (names.empty()) {
      platform::MessageDlg(texts::kNothingTicked, platform::DialogType::Information);
      closeAfterwards = true;
    } else {
      const DownloadOutcome outcome = RunDownload(names);
      // Failed packages still lead to the done message and Close. For example, two packages with
      // one failed give packagesFailed 1, the done dialog, and a closed window.
      if (!outcome.stopped && !outcome.statusNotWritten) {
        platform::MessageDlg(texts::kDownloadDone, platform::DialogType::Information);
        closeAfterwards = true;
      }
    }
  }
  if (closeAfterwards) Close();
}

TMainForm::DownloadOutcome TMainForm::RunDownload(const std::vector<std::string>& names) {
  // The plan is built from the indexes cached by the last search. The lambda hands PlanDownload
  // the form's CachedIndex, which adds an empty index for a name not yet cached.
  const DownloadPlan plan =
      PlanDownload(names, [this](const std::string& indexName) -> const IndexFile& { return CachedIndex(indexName); });
  DownloadOutcome outcome;
  // Each refused name, and each bad attachment count below, is reported on its own and counts as
  // one failed package.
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

  // done counts files as they start. countFile shows, for example, " 3 z 7" for the third of seven
  // files, then pumps messages so a stop click is seen.
  long long done = 0;
  auto countFile = [&] {
    ++done;
    StatusBar1.SetPanelText(1, " " + std::to_string(done) + " z " + std::to_string(plan.totalFiles));
    StatusBar1.Repaint();
    platform::ProcessMessages();
  };

  for (const PlannedPackage& package : plan.packages) {
    const std::string folder = pkgstatus::PackageFolder(UpgradeDir, package.name);
    // A folder that cannot be made fails only this package; the loop goes on with the next one.
    if (!platform::ForceFolders(folder)) {
      platform::MessageDlg(std::string(texts::kCannotCreateFolder) + "\r" + folder, platform::DialogType::Error);
      ++outcome.packagesFailed;
      continue;
    }
    const std::string statusPath = folder + pkgstatus::StatusFileName(package.name);
    platform::SystemError error;
    // A status file that cannot be written ends the whole run at once. bnDownloadClick then shows
    // no done message and keeps the window open.
    if (!pkgstatus::BeginPackageDownload(statusPath, package.build, package.attachments, error)) {
      platform::MessageDlg(error.text, platform::DialogType::Error);
      outcome.statusNotWritten = true;
      return outcome;
    }

    // Under a signed index only files that it vouches for are fetched.
    auto fetch = [&](const std::string& fileName, const ExpectedFile& expected) {
      // With a public key set, a file whose expected entry has no hash is refused before any
      // transfer and counts as not fetched.
      if (!PublicKey.empty() && !expected.hasHash) {
        platform::MessageDlg(texts::kFileHashMissingPrefix + ("\"" + fileName + "\"") + texts::kFileHashMissingSuffix,
                             platform::DialogType::Error);
        return false;
      }
      return FetchFile(fileName, folder, &expected);
    };
    // The program file is counted and fetched before any stop check, so a package that has begun
    // always tries its program first.
    countFile();
    // A copy of files[0], so the publisher is set on the program file alone without changing the
    // plan.
    ExpectedFile program = package.files[0];
    program.publisher = Publisher;
    bool allFetched = fetch(pkgstatus::PackageProgramName(package.name), program);
    // Attachments are numbered 1 to attachments and index files directly, so files must hold
    // attachments + 1 entries.
    for (int n = 1; n <= package.attachments; ++n) {
      countFile();
      if (StopRequested) break;
      // fetch is called before the &&, so every attachment is still tried after one has failed.
      allFetched = fetch(pkgstatus::AttachmentName(package.name, n), package.files[n]) && allFetched;
    }
    // A stop, from the button or from the run deadline set in FetchFile, closes the status without
    // FinishPackageDownload and leaves all later packages untried.
    if (StopRequested) {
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
    // The package counts as downloaded only when every file arrived and its status was finished.
    if (allFetched)
      ++outcome.packagesDownloaded;
    else
      ++outcome.packagesFailed;
  }
  return outcome;
}

}  // namespace client
