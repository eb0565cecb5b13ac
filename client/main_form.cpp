/*
 * Builds and runs the client's window. The constructor lays out the controls and binds the form
 * events. FormCreate reads the start parameters, hooks the activate message and builds the
 * transfer unit; FormShow checks those parameters, loads the settings and machine policy, prepares
 * the Upgrade folder and undoes a dead install. A search click scans the client's own index and
 * the module's through Search into the two check lists, and a download click passes the ticked
 * names to DownloadPackages. Every fetch goes through RoutedTransfer, and OnScopeExit puts the
 * cursor and buttons back however a search or download ends.
 */
#include "client/main_form.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "client/file_check.h"
#include "client/file_transfer.h"
#include "client/missing_rights.h"
#include "client/settings_keys.h"
#include "client/start_params.h"
#include "client/texts.h"
#include "client/transfer_status.h"
#include "client/unattended_run.h"
#include "client/user_agent.h"
#include "client/util_kit.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "upgrade_layout/install_recovery.h"
#include "upgrade_layout/pkgstatus.h"
#include "upgrade_layout/suite_names.h"

namespace client {
namespace {

constexpr int kClientWidth = 462;
constexpr int kClientHeight = 302;
constexpr int kBorder = 5;
constexpr int kStatusBarHeight = 21;
// Used whenever the port edit does not hold a number from 1 to 65535.
constexpr int kDefaultProxyPort = 80;

// The edit is trimmed first: " 8080 " gives 8080, while "", "abc" and "70000" all give 80.
int ProxyPortOf(const std::string& text) {
  int port = 0;
  if (!platform::TryParseInt(platform::Trim(text), port) || port < 1 || port > 65535) return kDefaultProxyPort;
  return port;
}

// Runs its action however the scope ends: the window's idle state after a search or download.
class OnScopeExit {
 public:
  explicit OnScopeExit(std::function<void()> action) : action_(std::move(action)) {}
  // Running the action from the destructor restores the idle state on a return or a thrown
  // exception alike.
  ~OnScopeExit() { action_(); }
  OnScopeExit(const OnScopeExit&) = delete;
  OnScopeExit& operator=(const OnScopeExit&) = delete;

 private:
  std::function<void()> action_;
};

}  // namespace

// Search holds callbacks that capture this, so it reports fetches and log lines through this
// window's FetchIndex and LogMessage and must not outlive it.
TMainForm::TMainForm(platform::NamedMutex* instanceMutex, uint32_t activateMessage)
    : Window("MainForm"),
      PageControl1(this, "PageControl1"),
      TabSheetVyhledat(&PageControl1, "TabSheetVyhledat", texts::kTabVyhledat),
      Label5(&TabSheetVyhledat, "Label5", texts::kLabelKey),
      EditKeyWebUpdate(&TabSheetVyhledat, "EditKeyWebUpdate"),
      btnVyhledat(&TabSheetVyhledat, "btnVyhledat", texts::kBtnVyhledat),
      GroupBox1(&TabSheetVyhledat, "GroupBox1", texts::kGroupProxy),
      Label1(&GroupBox1, "Label1", texts::kLabelProxyServer),
      edProxyServer(&GroupBox1, "edProxyServer"),
      Label3(&GroupBox1, "Label3", texts::kLabelProxyPort),
      edProxyPort(&GroupBox1, "edProxyPort"),
      CheckBoxLog(&TabSheetVyhledat, "CheckBoxLog", texts::kCheckBoxLog),
      TabSheetDownload(&PageControl1, "TabSheetDownload", texts::kTabDownload),
      GroupBoxAktualizace(&TabSheetDownload, "GroupBoxAktualizace", texts::kGroupAktualizace),
      Label2(&GroupBoxAktualizace, "Label2", texts::kLabelToDownload),
      chlibxSeznamUpgr(&GroupBoxAktualizace, "chlibxSeznamUpgr"),
      Label4(&GroupBoxAktualizace, "Label4", texts::kLabelDownloaded),
      chlibxStazeneUpg(&GroupBoxAktualizace, "chlibxStazeneUpg"),
      bnDownload(&TabSheetDownload, "bnDownload", texts::kBtnDownload),
      btnStop(&TabSheetDownload, "btnStop", texts::kBtnStop),
      StatusBar1(this, "StatusBar1"),
      Search([this](const std::string& fileName, std::string& text) { return FetchIndex(fileName, text); },
             [this](const std::string& title, const std::string& text) { LogMessage(title, text); }),
      Log(ProgramDir),
      InstanceMutex(instanceMutex),
      ActivateMessage(activateMessage) {
  Layout();
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this] { FormClose(); };
  OnDestroy = [this] { FormDestroy(); };
  Created();
}

TMainForm::~TMainForm() { platform::SetMessageHook(nullptr); }

void TMainForm::Layout() {
  using platform::ui::Rect;
  SetCaption(texts::kFormCaption);
  SetClientSize(kClientWidth, kClientHeight);
  SetCentered(true);

  // Worked: 462 - 2*5 = 452 wide and 302 - 2*5 - 21 = 271 high, so the pages stop above the status
  // bar.
  const int pageWidth = kClientWidth - 2 * kBorder;
  const int pageHeight = kClientHeight - 2 * kBorder - kStatusBarHeight;
  PageControl1.SetBounds({kBorder, kBorder, pageWidth, pageHeight});

  Label5.SetBounds({16, 22, 200, 16});
  EditKeyWebUpdate.SetBounds({222, 18, 200, 22});
  btnVyhledat.SetBounds({16, 58, 410, 36});
  btnVyhledat.SetBold(true);
  btnVyhledat.SetDefault(true);
  btnVyhledat.SetCursor(platform::ui::Cursor::HandPoint);
  GroupBox1.SetBounds({16, 110, 410, 64});
  Label1.SetBounds({14, 30, 44, 16});
  edProxyServer.SetBounds({62, 26, 200, 22});
  Label3.SetBounds({280, 30, 30, 16});
  edProxyPort.SetBounds({314, 26, 80, 22});
  CheckBoxLog.SetBounds({16, 190, 260, 20});
  CheckBoxLog.SetCaptionLeft(true);

  GroupBoxAktualizace.SetBounds({8, 4, pageWidth - 16, 196});
  Label2.SetBounds({12, 22, 200, 16});
  chlibxSeznamUpgr.SetBounds({12, 40, 200, 146});
  Label4.SetBounds({222, 22, 200, 16});
  chlibxStazeneUpg.SetBounds({222, 40, 200, 146});
  bnDownload.SetBounds({8, 210, 290, 36});
  bnDownload.SetBold(true);
  bnDownload.SetDefault(true);
  bnDownload.SetCursor(platform::ui::Cursor::HandPoint);
  btnStop.SetBounds({306, 210, 130, 36});

  // The bar sits at y = 302 - 21 = 281; panel 0 (150 wide) later holds the progress bar, and panel
  // 1 holds the file count of a download.
  StatusBar1.SetBounds({0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight});
  StatusBar1.AddPanel(150, true);
  StatusBar1.AddPanel(50);
  StatusBar1.AddPanel(250);
}

void TMainForm::FormCreate() {
  Search.Clear();
  ProgressBar = std::make_unique<platform::ui::ProgressBar>(&StatusBar1, "ProgressBar");
  Log.Clear();
  StopRequested = false;
  platform::SetMessageHook([this](const platform::Message& message, bool& handled) {
    AppMessageHook(message, handled);
  });

  VersionParam.clear();
  ProgramDir = platform::FolderOf(platform::ProgramFilePath());
  StartParams params;
  ReadStartParams(platform::CommandLineArguments(), params);
  ModuleCode = params.ModuleCode;
  InstalledBuild = params.InstalledBuild;
  KeyParam = params.KeyParam;
  VersionParam = params.VersionParam;
  SpreadMinutes = params.SpreadMinutes;
  TVerzePgmuInfo info;
  ReadVersionInfo(platform::ProgramFilePath(), info);
  // The user agent carries the program's own file version together with the module code and
  // installed build from the command line.
  HTTP.settings.userAgent = ClientUserAgent(info.FileVersion, ModuleCode, InstalledBuild);
  RunTimeoutParam = params.RunTimeout;

  ProgressBar->SetBounds({1, 2, StatusBar1.PanelWidth(0), StatusBar1.ClientHeight()});

  // The HTTP client speaks HTTP/1.1 only; nothing to switch.

  ModuleTitle = ModuleDisplayName(ModuleCode);
  UpgradeDir = ProgramDir + pkgstatus::kUpgradeFromProgramDir;

  // Must follow the progress bar, whose pointer the view takes, and must precede
  // SaveLoadParams('L') in FormShow, since UseSettings writes Transfers->limits.
  ConnectTransfer();
  btnVyhledat.OnClick = [this] { btnVyhledatClick(); };
  bnDownload.OnClick = [this] { bnDownloadClick(); };
}

void TMainForm::FormShow() {
  // Both values come from the command line; without either, the window closes before settings or
  // folders are touched.
  if (ModuleCode.empty() || InstalledBuild.empty()) {
    platform::PlainMessage(texts::kMustStartFromSuite);
    Close();
    return;
  }
  // With a module title "Stock", for example, "stock" in quotes is appended to the search button
  // and to the group caption.
  const std::string quotedTitle = "\"" + platform::LowerAscii(ModuleTitle) + "\"";
  btnVyhledat.SetCaption(btnVyhledat.Caption() + "  " + quotedTitle);
  GroupBoxAktualizace.SetCaption(std::string(texts::kGroupAktualizacePrefix) + "  " + quotedTitle + "  : ");
  // With every tab hidden, pages change only through SetActivePage: the search page first, then
  // the download page once packages are listed.
  for (int i = PageControl1.PageCount() - 1; i >= 0; --i) {
    PageControl1.Pages(i)->SetTabVisible(false);
    PageControl1.Pages(i)->SetEnabled(true);
  }
  PageControl1.SetActivePage(&TabSheetVyhledat);

  // Its result is not checked here; a read failure leaves SettingsRead false, which the search
  // click tests again.
  SaveLoadParams('L');

  // A folder that rights keep from being made or written is reported as such; any other failure to make
  // it as before.
  platform::SystemError error;
  // Access denied is left to the write check below; any other failure ends FormShow before the
  // recovery.
  if (!platform::ForceFolders(UpgradeDir, &error) && error.code != platform::kErrorAccessDenied) {
    platform::MessageDlg(std::string(texts::kCannotCreateFolder) + "\r" + UpgradeDir, platform::DialogType::Error);
    return;
  }
  // ReportMissingRights may free the instance guard through the callback; when it returns true the
  // window is closed.
  if (!platform::CanWriteInFolder(UpgradeDir, &error) &&
      ReportMissingRights(UpgradeDir, error, [this] { ReleaseInstanceGuard(); }, InstanceMutex))
    Close();
  // An install that died is undone before anything else.
  if (const std::string recovered = pkgstatus::RecoveryMessage(pkgstatus::RecoverInstall(UpgradeDir));
      !recovered.empty())
    platform::MessageDlg(recovered, platform::DialogType::Information);
}

void TMainForm::FormActivate() { btnStop.SetEnabled(false); }

void TMainForm::FormClose() {
  // Runs the stop handler set in ConnectTransfer, so a transfer in progress is broken off.
  if (btnStop.OnClick) btnStop.OnClick();
  // Breaking off a transfer can keep the process alive for seconds; a copy started meanwhile must not
  // take this closing one for a living first copy.
  ReleaseInstanceGuard();
}

void TMainForm::FormDestroy() {
  Search.Clear();
  // The view drops its pointer before the progress bar it points to is destroyed.
  if (TransferView) TransferView->SetProgressBar(nullptr);
  ProgressBar.reset();
  Log.Clear();
  ReleaseInstanceGuard();
}

void TMainForm::ReleaseInstanceGuard() {
  // Reached from FormClose, FormDestroy and the missing-rights report; a null or unset mutex does
  // nothing, and a failed close is shown.
  if (InstanceMutex && InstanceMutex->IsSet() && !InstanceMutex->Close())
    platform::PlainMessage(std::string(texts::kCannotReleasePrefix) + "\"mutex\" !");
}

void TMainForm::AppMessageHook(const platform::Message& message, bool& handled) {
  // Only the registered activate message is taken; with ActivateMessage 0, every message passes
  // through.
  if (ActivateMessage == 0 || message.message != ActivateMessage) return;
  // The message is marked handled, then messages are pumped after each step, so the restore, the
  // bring-to-front and the top-most order each take effect before the next.
  handled = true;
  platform::RestoreApplication();
  platform::ProcessMessages();
  platform::BringApplicationToFront();
  platform::ProcessMessages();
  platform::RestoreTopMostWindows();
  platform::ProcessMessages();
  SetFocus();
}

ExitCode TMainForm::RunUnattended() { return UnattendedRun(*this).Run(); }

void TMainForm::ConnectTransfer() {
  // The password set here is the one Settings holds before the file is read; UseSettings sets it
  // again after loading.
  HTTP.settings.userName.clear();
  HTTP.settings.password = Settings.password;
  btnStop.OnClick = [this] { btnStopClick(); };
  TransferView =
      std::make_unique<TransferStatus>(StatusBar1, [this](const std::string& line) { LogDebugLogItem(line); });
  TransferView->SetProgressBar(ProgressBar.get());
  Transfers = std::make_unique<FileTransfer>(HTTP, *TransferView);
}

bool TMainForm::SaveLoadParams(char mode) {
  const std::string path = ProgramDir + settings_keys::kSettingsFile;
  auto fail = [](const std::string& errorText) {
    platform::MessageDlg(std::string(texts::kSettingsError) + "\r" + errorText, platform::DialogType::Error);
    return false;
  };
  // 'L' reads the file and then the policy over it, 'S' writes the proxy edits, and any other mode
  // does nothing and returns true.
  if (mode == 'L') {
    const std::string readError = SettingsReadError(path);
    SettingsRead = readError.empty();
    if (!SettingsRead) return fail(readError);
    if (platform::FileExists(path)) {
      ProxyFileValues proxy;
      ReadSettingsFile(path, Settings, proxy);
      edProxyServer.SetText(proxy.server);
      edProxyPort.SetText(proxy.port);
      // A proxy password that cannot be read is shown but does not stop the load; fail's false is
      // dropped.
      if (!proxy.passwordRead) fail(std::string(texts::kProxyPasswordUnreadable) + proxy.passwordError);
    }
    ProxyPolicyValues policyProxy;
    std::string policyError;
    // The file read succeeded to reach here, so SettingsRead now depends on the policy read alone.
    SettingsRead = ApplyMachinePolicy(Settings, policyProxy, policyError);
    // Runs even when the policy read failed, so the HTTP client and limits take what was read so
    // far.
    UseSettings();
    if (!SettingsRead) {
      // The policy may hold the server and key that the file must not decide: nothing is fetched.
      platform::MessageDlg(std::string(texts::kSettingsError) + "\r" + texts::kPolicyUnreadable + policyError,
                           platform::DialogType::Error);
      return false;
    }
    ShowPolicy(policyProxy);
  } else if (mode == 'S') {
    // The edits show what policy set: the file keeps its own values.
    if (ProxySetByPolicy) return true;
    std::string error;
    if (!SaveProxyEdits(path, platform::Trim(edProxyServer.Text()), platform::Trim(edProxyPort.Text()), error))
      return fail(error);
  }
  return true;
}

void TMainForm::UseSettings() {
  HTTP.settings.password = Settings.password;
  HTTP.settings.proxyUserName = Settings.proxyUserName;
  HTTP.settings.proxyPassword = Settings.proxyPassword;
  // maxKBps is clamped to 0..1,000,000 and turned into bytes: 100 gives 102400 bytes per second.
  const long long rate = std::clamp(Settings.maxKBps, 0, 1000 * 1000) * 1024LL;
  HTTP.settings.maxBytesPerSecond = rate;
  // A package may take as long as the limit makes it: its time counts from half the throttled rate.
  const long long unthrottled = TransferLimits().packageMinBytesPerSecond;
  // With 102400, the package minimum becomes min(default, 51200); a rate of 0 keeps the default
  // minimum.
  Transfers->limits.packageMinBytesPerSecond = rate > 0 ? std::min<long long>(unthrottled, rate / 2) : unthrottled;
}

void TMainForm::ShowPolicy(const ProxyPolicyValues& proxy) {
  if (proxy.serverSet) edProxyServer.SetText(proxy.server);
  if (proxy.portSet) edProxyPort.SetText(proxy.port);
  ProxySetByPolicy = proxy.serverSet || proxy.portSet;
  edProxyServer.SetEnabled(!ProxySetByPolicy);
  edProxyPort.SetEnabled(!ProxySetByPolicy);
  GroupBox1.SetCaption(std::string(texts::kGroupProxy) + (ProxySetByPolicy ? texts::kSetByPolicy : ""));
  btnVyhledat.SetEnabled(!Settings.searchDisabled);
}

bool TMainForm::FetchFile(const std::string& fileName, const std::string& folder, const ExpectedFile* expected) {
  const FetchOutcome outcome = RoutedTransfer().FetchPackageFile(fileName, folder, expected);
  // FailureMessage yields an empty text when there is nothing to show.
  if (const std::string message = FailureMessage(outcome, fileName); !message.empty())
    platform::MessageDlg(message, platform::DialogType::Error);
  TransferView->FileEnded();
  // The run's end stops the download as the stop button does.
  if (Transfers->RunDeadlinePassed()) StopRequested = true;
  return outcome.Ok();
}

bool TMainForm::FetchIndex(const std::string& fileName, std::string& targetStream) {
  const FetchOutcome outcome = RoutedTransfer().FetchIndex(fileName, targetStream);
  if (!outcome.Ok())
    platform::MessageDlg(std::string(texts::kFetchErrorPrefix) + texts::kFetchErrorSuffix + "\r" + outcome.errorText,
                         platform::DialogType::Error);
  TransferView->FileEnded();
  return outcome.Ok();
}

std::string TMainForm::CurrentFileName() const {
  return TransferView ? TransferView->CurrentFileName() : std::string();
}

FileTransfer& TMainForm::RoutedTransfer() {
  // The route is rebuilt from Settings and the proxy edits on every fetch, so an edit changed
  // after the search applies to the download.
  Transfers->route = {Settings.rootUrl, ModuleCode, edProxyServer.Text(), ProxyPortOf(edProxyPort.Text()),
                      Settings.useSystemProxy};
  return *Transfers;
}

void TMainForm::btnStopClick() {
  // Disconnect breaks off the file now in transfer; StopRequested ends the loop over further files
  // through the stopRequested hook.
  StopRequested = true;
  HTTP.Disconnect();
  btnStop.SetEnabled(false);
  platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
}

void TMainForm::LogDebugLogItem(const std::string& line) {
  if (CheckBoxLog.Checked()) Log.Add(line);
}

void TMainForm::LogMessage(const std::string& title, const std::string& text) {
  if (CheckBoxLog.Checked()) Log.AddMessage(title, text);
}

void TMainForm::btnVyhledatClick() {
  if (Settings.searchDisabled) {
    platform::MessageDlg(texts::kSearchDisabledByPolicy, platform::DialogType::Information);
    return;
  }
  StopRequested = false;
  // Settings that carry trust (the key, the server) were not read: nothing is fetched, and nothing is
  // written over a file that could not be read.
  if (!SettingsRead) {
    // The settings load is retried only once the file reads without error; otherwise the search
    // stops with that error.
    const std::string readError = SettingsReadError(ProgramDir + settings_keys::kSettingsFile);
    if (!readError.empty()) {
      platform::MessageDlg(std::string(texts::kSearchWithoutSettings) + "\r" + readError,
                           platform::DialogType::Error);
      return;
    }
    if (!SaveLoadParams('L')) return;
  }
  // Saves the proxy edits; a failure is shown but does not stop the search.
  SaveLoadParams('S');
  chlibxSeznamUpgr.Clear();
  chlibxStazeneUpg.Clear();

  int listed = 0;
  {
    // The block ends the idle guard's scope, so the cursor and button are restored before the
    // result dialog or Close.
    platform::ui::SetScreenCursor(platform::ui::Cursor::HourGlass);
    btnVyhledat.SetEnabled(false);
    const OnScopeExit idle([this] {
      platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
      btnVyhledat.SetEnabled(true);
    });
    listed = SearchIndexes(nullptr);
  }

  // When no package is listed, which includes both indexes failing, this is reported and the
  // window closes.
  if (listed > 0) {
    PageControl1.SetActivePage(&TabSheetDownload);
  } else {
    platform::MessageDlg(texts::kNoUpdates, platform::DialogType::Information);
    Close();
  }
}

int TMainForm::SearchIndexes(bool* allIndexesRead) {
  TVerzePgmuInfo info;
  ReadVersionInfo(platform::ProgramFilePath(), info);
  bool clientRead = false, moduleRead = false;
  // The client's own index is compared with its normalised file version, and the module's with the
  // installed build from the command line.
  const int clientPackages = ScanIndex(pkgstatus::kClientIndexName, NormalizeVersion(info.FileVersion), &clientRead);
  const int modulePackages = ScanIndex(pkgstatus::ModuleIndexName(ModuleCode), InstalledBuild, &moduleRead);
  // allIndexesRead is true only when both indexes were fetched and accepted; the count returned is
  // the sum of both lists.
  if (allIndexesRead) *allIndexesRead = clientRead && moduleRead;
  return clientPackages + modulePackages;
}

int TMainForm::ScanIndex(const std::string& indexName, const std::string& installedBuild, bool* indexRead) {
  const std::optional<IndexWalk> walk =
      Search.Scan(indexName, installedBuild, {platform::Trim(EditKeyWebUpdate.Text()), UpgradeDir, Settings.publicKey});
  if (indexRead) *indexRead = walk.has_value();
  if (!walk) return 0;
  // Packages already downloaded go unticked to the second list; new ones go ticked to the first.
  for (const ListedPackage& package : walk->listed) {
    if (package.downloaded)
      chlibxStazeneUpg.AddItem(package.name);
    else
      chlibxSeznamUpgr.SetChecked(chlibxSeznamUpgr.AddItem(package.name), true);
  }
  return static_cast<int>(walk->listed.size());
}

void TMainForm::bnDownloadClick() {
  StopRequested = false;
  bool closeAfterwards = false;
  {
    platform::ui::SetScreenCursor(platform::ui::Cursor::HourGlass);
    btnStop.SetEnabled(true);
    bnDownload.SetEnabled(false);
    const OnScopeExit idle([this] {
      StatusBar1.SetPanelText(1, "");
      platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
      btnStop.SetEnabled(false);
      bnDownload.SetEnabled(true);
    });
    const std::vector<std::string> names = TickedPackages();
    // Nothing ticked closes the window after the message, as a finished download does; a stopped
    // download or an unwritten status keeps it open.
    if (names.empty()) {
      platform::MessageDlg(texts::kNothingTicked, platform::DialogType::Information);
      closeAfterwards = true;
    } else {
      const DownloadOutcome outcome = RunDownload(names);
      if (!outcome.stopped && !outcome.statusNotWritten) {
        platform::MessageDlg(texts::kDownloadDone, platform::DialogType::Information);
        closeAfterwards = true;
      }
    }
  }
  // Close comes after the scope, so the idle state is restored first.
  if (closeAfterwards) Close();
}

std::vector<std::string> TMainForm::TickedPackages() const {
  std::vector<std::string> names;
  // The first list comes before the second, so new packages come first; the downloaded list's
  // items start unticked, so they are fetched only when ticked by hand.
  for (const platform::ui::CheckListBox* list : {&chlibxSeznamUpgr, &chlibxStazeneUpg})
    for (int i = 0; i < list->Count(); ++i)
      if (list->Checked(i)) names.push_back(platform::Trim(list->Item(i)));
  return names;
}

DownloadOutcome TMainForm::RunDownload(const std::vector<std::string>& names) {
  DownloadHooks hooks;
  // The download reads each package from the index kept by the search, or from an empty one when
  // that index was not fetched.
  hooks.indexOf = [this](const std::string& indexName) -> const IndexFile& { return Search.Cached(indexName); };
  hooks.fetch = [this](const std::string& fileName, const std::string& folder, const ExpectedFile& expected) {
    return FetchFile(fileName, folder, &expected);
  };
  // Panel 1 shows, for example, " 3 z 7"; the repaint and the pump let the window redraw and a
  // Stop click be handled between files.
  hooks.fileCounted = [this](long long done, long long total) {
    StatusBar1.SetPanelText(1, " " + std::to_string(done) + " z " + std::to_string(total));
    StatusBar1.Repaint();
    platform::ProcessMessages();
  };
  hooks.stopRequested = [this] { return StopRequested; };
  return DownloadPackages(names, {UpgradeDir, Settings.publicKey, Settings.publisher}, hooks);
}

}  // namespace client
