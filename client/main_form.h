#pragma once
// TMainForm, the client's only window, written once against the widget kit: real windows with the win32
// backend, in-memory state in the native unit tests. It shows what the units without a window report
// (settings, search, download, transfer) and turns their failures into the dialogs.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/client_settings.h"
#include "client/exit_code.h"
#include "client/index_search.h"
#include "client/package_download.h"
#include "client/transfer_log.h"
#include "net/http_client.h"
#include "platform/app.h"
#include "platform/process.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/group_box.h"
#include "platform/ui/label.h"
#include "platform/ui/page_control.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/window.h"

namespace client {

// The transfer of one file, without a window, and what the window shows of it.
class FileTransfer;
class TransferStatus;

class TMainForm : public platform::ui::Window {
 public:
  // instanceMutex: the single-instance mutex this copy owns (released at the end), or null;
  // activateMessage: the registered message a second copy broadcasts, 0 when there is none.
  TMainForm(platform::NamedMutex* instanceMutex, uint32_t activateMessage);
  ~TMainForm() override;

  // Controls, in the order of the window's design.
  platform::ui::PageControl PageControl1;
  platform::ui::TabSheet TabSheetVyhledat;
  platform::ui::Label Label5;
  platform::ui::Edit EditKeyWebUpdate;
  platform::ui::Button btnVyhledat;
  platform::ui::GroupBox GroupBox1;
  platform::ui::Label Label1;
  platform::ui::Edit edProxyServer;
  platform::ui::Label Label3;
  platform::ui::Edit edProxyPort;
  platform::ui::CheckBox CheckBoxLog;
  platform::ui::TabSheet TabSheetDownload;
  platform::ui::GroupBox GroupBoxAktualizace;
  platform::ui::Label Label2;
  platform::ui::CheckListBox chlibxSeznamUpgr;
  platform::ui::Label Label4;
  platform::ui::CheckListBox chlibxStazeneUpg;
  platform::ui::Button bnDownload;
  platform::ui::Button btnStop;
  platform::ui::StatusBar StatusBar1;
  net::HttpClient HTTP;

  // State (texts in UTF-8).
  std::string ModuleCode, InstalledBuild, KeyParam, VersionParam;
  std::string ProgramDir, UpgradeDir, ModuleTitle;
  bool StopRequested = false;
  // The settings file and the machine policy over it; the proxy server and port are the edits.
  ClientSettings Settings;
  // /SPREAD=<minutes> of an unattended run: a random wait of up to that long before the first request.
  int SpreadMinutes = 0;
  // Set by the machine policy: the proxy edits are locked.
  bool ProxySetByPolicy = false;
  // False while the settings (the file, or the machine policy over it) cannot be read: nothing is fetched.
  bool SettingsRead = true;
  IndexSearch Search;
  // Lines of the transfer log while "CheckBoxLog" is ticked.
  TransferLog Log;
  // Every file comes through it; the window shows what it reports (its limits may be set before a fetch).
  std::unique_ptr<FileTransfer> Transfers;
  // "/TIMEOUT=": the seconds an unattended run may last; empty: the default.
  std::string RunTimeoutParam;
  std::unique_ptr<platform::ui::ProgressBar> ProgressBar;

  // Start-up and tear-down.
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormClose();
  void FormDestroy();
  void AppMessageHook(const platform::Message& message, bool& handled);

  // Settings and transfer.
  // False when the settings file could not be read or written (the error dialog was shown).
  bool SaveLoadParams(char mode);
  // Fetches the package file fileName from the update server into a file of that name in folder; with
  // expected, the file is kept only when its bytes match it. Shows what went wrong; false then.
  bool FetchFile(const std::string& fileName, const std::string& folder, const ExpectedFile* expected = nullptr);
  // Fetches the server index fileName into targetStream (left as it was on failure), showing what went wrong.
  bool FetchIndex(const std::string& fileName, std::string& targetStream);
  // The package file being fetched, as the status bar names it; empty between files.
  std::string CurrentFileName() const;
  void btnStopClick();
  // One line of the transfer log, when it is switched on.
  void LogDebugLogItem(const std::string& line);
  // One time-stamped line "title: text" in the transfer log, the text's line breaks turned into blanks:
  // how an unattended run reports what a person would have been shown.
  void LogMessage(const std::string& title, const std::string& text);

  // Discovery.
  void btnVyhledatClick();
  // Fills the two lists from the client's own index and the module's; returns how many packages were
  // listed. allIndexesRead (when given) tells whether both indexes were fetched and accepted.
  int SearchIndexes(bool* allIndexesRead);
  // indexRead (when given) tells whether the index was fetched and accepted.
  int ScanIndex(const std::string& indexName, const std::string& installedBuild, bool* indexRead = nullptr);

  // Download.
  void bnDownloadClick();
  // The ticked names of both lists, new packages first, blanks removed.
  std::vector<std::string> TickedPackages() const;
  // Fetches the packages of names (the download list) with their status files, counting the files in
  // status panel 1; every error is shown where it happens.
  DownloadOutcome RunDownload(const std::vector<std::string>& names);

  // Unattended run (/AUTO, unattended_run.h); the window is never shown.
  ExitCode RunUnattended();

 private:
  void Layout();
  // The HTTP client's default credentials, the stop button's handler and the transfer unit.
  void ConnectTransfer();
  // The transfer unit, pointed at the server and proxy that the settings and edits name now.
  FileTransfer& RoutedTransfer();
  // Puts Settings into the HTTP client and the transfer limits.
  void UseSettings();
  // Shows what the machine policy set of the proxy edits and the search.
  void ShowPolicy(const ProxyPolicyValues& proxy);
  // Frees the single-instance name (once), so that a copy started from now on shows its window.
  void ReleaseInstanceGuard();

  std::unique_ptr<TransferStatus> TransferView;
  platform::NamedMutex* InstanceMutex;
  uint32_t ActivateMessage;
};

}  // namespace client
