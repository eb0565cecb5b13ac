#pragma once
// TMainForm, the client's only window, written once against the widget kit: real windows with the win32
// backend, in-memory state in the native unit tests.
//
// Where its members live:
//   main_form.cpp           controls, FormCreate, FormShow, FormActivate, FormClose, FormDestroy,
//                           AppMessageHook (start-up and tear-down)
//   main_form_transfer.cpp  SaveLoadParams, FetchFile, FetchIndex, btnStopClick, HTTPStatus, HTTPWorkBegin,
//                           HTTPWork, HTTPWorkEnd, LogDebugLogItem (settings file and what a transfer shows)
//   main_form_search.cpp    btnVyhledatClick, ScanIndex, CachedIndex (update discovery)
//   main_form_signature.cpp AcceptSignedIndex (the signed server index)
//   main_form_download.cpp  bnDownloadClick, RunDownload (package download)
//   main_form_unattended.cpp RunUnattended (a run with no one at the screen, /AUTO)
//   main_form_rights.cpp    what the window does when the Upgrade folder cannot be written
//   main_form_policy.cpp    ApplyMachinePolicy (the administrator's Group Policy over the settings)
// Each of those files connects its own handlers (buttons, the transfer unit) in FormCreate, at the place
// marked there.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/exit_code.h"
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

// A server index file held in memory (sections and keys), defined with the search.
class IndexFile;
// What the index states about a package file (file_check.h).
struct ExpectedFile;
// The transfer of one file, without a window, and what it reports (file_transfer.h).
class FileTransfer;
class TransferProgress;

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
  std::string CurrentFileName;
  // The update server's root URL (a setting, read with the proxy settings); ends with "/".
  std::string RootUrl;
  // With empty proxy edits, the proxy of the user's system settings ("UseSystem" of [Proxy]).
  bool UseSystemProxy = false;
  // /SPREAD=<minutes> of an unattended run: a random wait of up to that long before the first request.
  int SpreadMinutes = 0;
  // Set by the machine policy: the proxy edits are locked; searching is switched off.
  bool ProxySetByPolicy = false;
  bool SearchDisabledByPolicy = false;
  // The public keys that sign the server's index files, base64, two during a change of keys (a setting);
  // empty: indexes are not verified.
  std::string PublicKey;
  // False while the settings (the file, or the machine policy over it) cannot be read: nothing is fetched.
  bool SettingsRead = true;
  // The signer that a downloaded package program must carry, as Windows names it or its SHA-1 thumbprint
  // (a setting); empty: programs are not checked.
  std::string Publisher;
  std::vector<std::pair<std::string, std::shared_ptr<IndexFile>>> IndexCache;
  std::vector<std::string> TransferLog;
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
  // The system's text when the settings file exists but cannot be read; empty otherwise.
  std::string SettingsReadError() const;
  // Fetches the package file fileName from the update server into a file of that name in folder; with
  // expected, the file is kept only when its bytes match it. Shows what went wrong; false then.
  bool FetchFile(const std::string& fileName, const std::string& folder, const ExpectedFile* expected = nullptr);
  // Fetches the server index fileName into targetStream (left as it was on failure), showing what went wrong.
  bool FetchIndex(const std::string& fileName, std::string& targetStream);
  void btnStopClick();
  void HTTPStatus(const std::string& text);
  void HTTPWorkBegin(long long expectedBytes);
  void HTTPWork(long long bytesSoFar);
  void HTTPWorkEnd();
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
  // With a public key set: true only when the fetched index is signed, is the one asked for and is not
  // older than one accepted before nor expired; indexText is then what the signature covers, and the
  // publication number is kept. Otherwise an error dialog says why the index is refused.
  bool AcceptSignedIndex(const std::string& indexFileName, const std::string& indexBytes, std::string& indexText);
  IndexFile& CachedIndex(const std::string& indexName);

  // Download.
  void bnDownloadClick();
  struct DownloadOutcome {
    int packagesDownloaded = 0;     // all files fetched, "Download" = 1
    int packagesFailed = 0;         // refused name, folder not made or a file not fetched
    bool stopped = false;           // ended by the stop button or the close box
    bool statusNotWritten = false;  // a package status file could not be written; the run ended there
  };
  // Fetches the packages of names (the download list) with their status files, counting the files in
  // status panel 1; every error is shown where it happens.
  DownloadOutcome RunDownload(const std::vector<std::string>& names);

  // Unattended run (/AUTO): search, download every package the search ticks, no dialog (messages go to
  // the transfer log, which is on); the window is never shown.
  ExitCode RunUnattended();

 private:
  void Layout();
  // Settings defaults, the stop button's handler and the transfer unit (main_form_transfer.cpp).
  void ConnectTransfer();
  // The transfer unit, pointed at the server and proxy that the settings and edits name now.
  FileTransfer& RoutedTransfer();
  // The administrator's machine policy over the settings just read; false (after the error dialog) when
  // it cannot be read (main_form_policy.cpp).
  bool ApplyMachinePolicy();
  // The download limit of the settings ([WebUpdate] MaxKBps, 0: none), with the time a package may take.
  void SetMaxKBps(int kilobytesPerSecond);
  // Frees the single-instance name (once), so that a copy started from now on shows its window.
  void ReleaseInstanceGuard();
  // Says that UpgradeDir cannot be written and offers to start again elevated (main_form_rights.cpp).
  void ReportMissingRights(const platform::SystemError& error);

  std::unique_ptr<TransferProgress> TransferView;
  platform::NamedMutex* InstanceMutex;
  uint32_t ActivateMessage;
};

}  // namespace client
