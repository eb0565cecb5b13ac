// TMainForm with no one at the screen (/AUTO): the search and the download of the two buttons, every
// message in the transfer log instead of a dialog, and an exit code that says how the run ended.
#include <chrono>

#include "client/file_transfer.h"
#include "client/main_form.h"
#include "client/texts.h"
#include "platform/dialogs.h"
#include "upgrade_layout/install_recovery.h"
#include "platform/files.h"
#include "platform/text.h"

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

ExitCode TMainForm::RunUnattended() {
  CheckBoxLog.SetChecked(true);
  DialogsToLog toLog(*this);
  LogMessage(kRunTitle, "/AGE=" + ModuleCode + " /BLD=" + InstalledBuild);

  const ExitCode code = [this] {
    if (ModuleCode.empty() || InstalledBuild.empty()) {
      platform::PlainMessage(texts::kMustStartFromSuite);
      return ExitCode::BadCommandLine;
    }
    int runSeconds = kDefaultRunSeconds;
    if (!RunTimeoutParam.empty() && (!platform::TryParseInt(RunTimeoutParam, runSeconds) || runSeconds < 1 ||
                                     runSeconds > kMaxRunSeconds)) {
      platform::PlainMessage(texts::kBadRunTimeout);
      return ExitCode::BadCommandLine;
    }
    Transfers->SetRunDeadline(FileTransfer::Clock::now() + std::chrono::seconds(runSeconds));
    if (!SaveLoadParams('L')) return ExitCode::SettingsUnreadable;
    if (SearchDisabledByPolicy) {
      platform::MessageDlg(texts::kSearchDisabledByPolicy, platform::DialogType::Information);
      return ExitCode::NothingNew;
    }
    // Many machines started by one logon script do not all ask the server in the same second.
    Transfers->SpreadStart(SpreadMinutes);
    // A folder that cannot be made is said here; each package then says its own.
    if (!platform::ForceFolders(UpgradeDir))
      platform::MessageDlg(std::string(texts::kCannotCreateFolder) + "\r" + UpgradeDir, platform::DialogType::Error);
    // An install that died is undone before anything else; the message goes to the log.
    if (const std::string recovered = pkgstatus::RecoveryMessage(pkgstatus::RecoverInstall(UpgradeDir)); !recovered.empty())
      platform::MessageDlg(recovered, platform::DialogType::Information);

    StopRequested = false;
    chlibxSeznamUpgr.Clear();
    chlibxStazeneUpg.Clear();
    bool allIndexesRead = false;
    const int listed = SearchIndexes(&allIndexesRead);
    if (Transfers->RunDeadlinePassed()) return ExitCode::RunTimedOut;
    if (listed == 0) platform::MessageDlg(texts::kNoUpdates, platform::DialogType::Information);

    // What the search ticked: the packages not downloaded before.
    std::vector<std::string> names;
    for (int i = 0; i < chlibxSeznamUpgr.Count(); ++i)
      if (chlibxSeznamUpgr.Checked(i)) names.push_back(platform::Trim(chlibxSeznamUpgr.Item(i)));
    DownloadOutcome outcome;
    if (!names.empty()) {
      outcome = RunDownload(names);
      if (Transfers->RunDeadlinePassed()) return ExitCode::RunTimedOut;
      if (!outcome.statusNotWritten) platform::MessageDlg(texts::kDownloadDone, platform::DialogType::Information);
    }

    if (!allIndexesRead) return ExitCode::ServerUnreachable;
    if (outcome.packagesFailed > 0 || outcome.statusNotWritten) return ExitCode::SomeFileFailed;
    return outcome.packagesDownloaded > 0 ? ExitCode::Downloaded : ExitCode::NothingNew;
  }();

  LogMessage(kRunTitle, "exit code " + std::to_string(static_cast<int>(code)) + " (" + ExitCodeName(code) + ")");
  return code;
}

}  // namespace client
