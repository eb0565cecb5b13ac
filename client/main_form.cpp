#include "client/main_form.h"

#include "client/file_transfer.h"
#include "client/start_params.h"
#include "client/texts.h"
#include "client/user_agent.h"
#include "client/util_kit.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "upgrade_layout/install_recovery.h"
#include "upgrade_layout/suite_names.h"

namespace client {
namespace {

constexpr int kClientWidth = 462;
constexpr int kClientHeight = 302;
constexpr int kBorder = 5;
constexpr int kStatusBarHeight = 21;

}  // namespace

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

  StatusBar1.SetBounds({0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight});
  StatusBar1.AddPanel(150, true);
  StatusBar1.AddPanel(50);
  StatusBar1.AddPanel(250);
}

void TMainForm::FormCreate() {
  IndexCache.clear();
  ProgressBar = std::make_unique<platform::ui::ProgressBar>(&StatusBar1, "ProgressBar");
  TransferLog.clear();
  StopRequested = false;
  platform::SetMessageHook([this](const platform::Message& message, bool& handled) {
    AppMessageHook(message, handled);
  });

  VersionParam.clear();
  CurrentFileName.clear();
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
  HTTP.settings.userAgent = ClientUserAgent(info.FileVersion, ModuleCode, InstalledBuild);
  RunTimeoutParam = params.RunTimeout;

  ProgressBar->SetBounds({1, 2, StatusBar1.PanelWidth(0), StatusBar1.ClientHeight()});

  // The HTTP client speaks HTTP/1.1 only; nothing to switch.

  ModuleTitle = ModuleDisplayName(ModuleCode);
  UpgradeDir = ProgramDir + pkgstatus::kUpgradeFromProgramDir;

  // Handlers of the other files are connected here:
  //   btnStop.OnClick and the transfer unit with its progress (main_form_transfer.cpp),
  //   btnVyhledat.OnClick (main_form_search.cpp), bnDownload.OnClick (main_form_download.cpp).
  ConnectTransfer();
  btnVyhledat.OnClick = [this] { btnVyhledatClick(); };
  bnDownload.OnClick = [this] { bnDownloadClick(); };
}

void TMainForm::FormShow() {
  if (ModuleCode.empty() || InstalledBuild.empty()) {
    platform::PlainMessage(texts::kMustStartFromSuite);
    Close();
    return;
  }
  const std::string quotedTitle = "\"" + platform::LowerAscii(ModuleTitle) + "\"";
  btnVyhledat.SetCaption(btnVyhledat.Caption() + "  " + quotedTitle);
  GroupBoxAktualizace.SetCaption(std::string(texts::kGroupAktualizacePrefix) + "  " + quotedTitle + "  : ");
  for (int i = PageControl1.PageCount() - 1; i >= 0; --i) {
    PageControl1.Pages(i)->SetTabVisible(false);
    PageControl1.Pages(i)->SetEnabled(true);
  }
  PageControl1.SetActivePage(&TabSheetVyhledat);

  SaveLoadParams('L');

  // A folder that rights keep from being made or written is reported as such; any other failure to make
  // it as before.
  platform::SystemError error;
  if (!platform::ForceFolders(UpgradeDir, &error) && error.code != platform::kErrorAccessDenied) {
    platform::MessageDlg(std::string(texts::kCannotCreateFolder) + "\r" + UpgradeDir, platform::DialogType::Error);
    return;
  }
  if (!platform::CanWriteInFolder(UpgradeDir, &error)) ReportMissingRights(error);
  // An install that died is undone before anything else.
  if (const std::string recovered = pkgstatus::RecoveryMessage(pkgstatus::RecoverInstall(UpgradeDir)); !recovered.empty())
    platform::MessageDlg(recovered, platform::DialogType::Information);
}

void TMainForm::FormActivate() { btnStop.SetEnabled(false); }

void TMainForm::FormClose() {
  if (btnStop.OnClick) btnStop.OnClick();
  // Breaking off a transfer can keep the process alive for seconds; a copy started meanwhile must not
  // take this closing one for a living first copy.
  ReleaseInstanceGuard();
}

void TMainForm::FormDestroy() {
  for (auto it = IndexCache.rbegin(); it != IndexCache.rend(); ++it) it->second.reset();
  IndexCache.clear();
  ProgressBar.reset();
  TransferLog.clear();
  ReleaseInstanceGuard();
}

void TMainForm::ReleaseInstanceGuard() {
  if (InstanceMutex && InstanceMutex->IsSet() && !InstanceMutex->Close())
    platform::PlainMessage(std::string(texts::kCannotReleasePrefix) + "\"mutex\" !");
}

void TMainForm::AppMessageHook(const platform::Message& message, bool& handled) {
  if (ActivateMessage == 0 || message.message != ActivateMessage) return;
  handled = true;
  platform::RestoreApplication();
  platform::ProcessMessages();
  platform::BringApplicationToFront();
  platform::ProcessMessages();
  platform::RestoreTopMostWindows();
  platform::ProcessMessages();
  SetFocus();
}

}  // namespace client
