#include "client/unattended_run.h"

#include <chrono>
#include <string>
#include <vector>

#include "client/file_transfer.h"
#include "client/main_form.h"
#include "client/texts.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/text.h"
#include "upgrade_layout/install_recovery.h"

namespace client {
namespace {

constexpr char kRunTitle[] = "Unattended";
// What a logon script can wait for; a file cut off by it continues at the next run.
constexpr int kDefaultRunSeconds = 15 * 60;
constexpr int kMaxRunSeconds = 24 * 60 * 60;
// The title of a plain message box, which has none of its own.
constexpr char kPlainTitle[] = "Message";

const char* ExitCodeName(ExitCode code) {
  switch (code) {
    case ExitCode::NothingNew: return "nothing new";
    case ExitCode::Downloaded: return "downloaded";
    case ExitCode::SomeFileFailed: return "some file failed";
    case ExitCode::BadCommandLine: return "bad command line";
    case ExitCode::SettingsUnreadable: return "settings unreadable";
    case ExitCode::ServerUnreachable: return "server unreachable";
    case ExitCode::AlreadyRunning: return "already running";
    case ExitCode::RunTimedOut: return "time limit reached";
  }
  return "";
}

// Sends every dialog to the transfer log while the run lasts; a question counts as not answered.
class DialogsToLog {
 public:
  explicit DialogsToLog(TMainForm& form) {
    platform::SetDialogRedirect([&form](platform::DialogType, const std::string& title, const std::string& text) {
      form.LogMessage(title.empty() ? kPlainTitle : title, text);
      return static_cast<uint16_t>(platform::mrNone);
    });
  }
  ~DialogsToLog() { platform::SetDialogRedirect(nullptr); }
  DialogsToLog(const DialogsToLog&) = delete;
  DialogsToLog& operator=(const DialogsToLog&) = delete;
};

}  // namespace

ExitCode UnattendedRun::Run() {
  form_.CheckBoxLog.SetChecked(true);
  DialogsToLog toLog(form_);
  form_.LogMessage(kRunTitle, "/AGE=" + form_.ModuleCode + " /BLD=" + form_.InstalledBuild);
  const ExitCode code = SearchAndDownload();
  form_.LogMessage(kRunTitle,
                   "exit code " + std::to_string(static_cast<int>(code)) + " (" + ExitCodeName(code) + ")");
  return code;
}

ExitCode UnattendedRun::SearchAndDownload() {
  TMainForm& form = form_;
  if (form.ModuleCode.empty() || form.InstalledBuild.empty()) {
    platform::PlainMessage(texts::kMustStartFromSuite);
    return ExitCode::BadCommandLine;
  }
  int runSeconds = kDefaultRunSeconds;
  if (!form.RunTimeoutParam.empty() && (!platform::TryParseInt(form.RunTimeoutParam, runSeconds) || runSeconds < 1 ||
                                        runSeconds > kMaxRunSeconds)) {
    platform::PlainMessage(texts::kBadRunTimeout);
    return ExitCode::BadCommandLine;
  }
  form.Transfers->SetRunDeadline(FileTransfer::Clock::now() + std::chrono::seconds(runSeconds));
  if (!form.SaveLoadParams('L')) return ExitCode::SettingsUnreadable;
  if (form.Settings.searchDisabled) {
    platform::MessageDlg(texts::kSearchDisabledByPolicy, platform::DialogType::Information);
    return ExitCode::NothingNew;
  }
  // Many machines started by one logon script do not all ask the server in the same second.
  form.Transfers->SpreadStart(form.SpreadMinutes);
  // A folder that cannot be made is said here; each package then says its own.
  if (!platform::ForceFolders(form.UpgradeDir))
    platform::MessageDlg(std::string(texts::kCannotCreateFolder) + "\r" + form.UpgradeDir, platform::DialogType::Error);
  // An install that died is undone before anything else; the message goes to the log.
  if (const std::string recovered = pkgstatus::RecoveryMessage(pkgstatus::RecoverInstall(form.UpgradeDir));
      !recovered.empty())
    platform::MessageDlg(recovered, platform::DialogType::Information);

  form.StopRequested = false;
  form.chlibxSeznamUpgr.Clear();
  form.chlibxStazeneUpg.Clear();
  bool allIndexesRead = false;
  const int listed = form.SearchIndexes(&allIndexesRead);
  if (form.Transfers->RunDeadlinePassed()) return ExitCode::RunTimedOut;
  if (listed == 0) platform::MessageDlg(texts::kNoUpdates, platform::DialogType::Information);

  // What the search ticked: the packages not downloaded before.
  const std::vector<std::string> names = form.TickedPackages();
  DownloadOutcome outcome;
  if (!names.empty()) {
    outcome = form.RunDownload(names);
    if (form.Transfers->RunDeadlinePassed()) return ExitCode::RunTimedOut;
    if (!outcome.statusNotWritten) platform::MessageDlg(texts::kDownloadDone, platform::DialogType::Information);
  }

  if (!allIndexesRead) return ExitCode::ServerUnreachable;
  if (outcome.packagesFailed > 0 || outcome.statusNotWritten) return ExitCode::SomeFileFailed;
  return outcome.packagesDownloaded > 0 ? ExitCode::Downloaded : ExitCode::NothingNew;
}

}  // namespace client
