// TMainForm: the settings file, what the transfer of one file reports (the dialogs after it, the status
// bar while it runs), the stop button and the transfer log.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

#include "client/file_check.h"
#include "client/file_transfer.h"
#include "client/main_form.h"
#include "client/settings_keys.h"
#include "client/texts.h"
#include "client/util_kit.h"
#include "platform/crypto.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "platform/user_secret.h"

namespace client {
namespace {

using settings_keys::kProxyPortKey;
using settings_keys::kProxySection;
using settings_keys::kProxyServerKey;
using settings_keys::kSettingsFile;
// The transfer log goes next to the settings file.
constexpr char kLogFile[] = "..\\Set\\ZorvoWebUpdate.log";
// A log past this size is moved to the one older file (replacing it) and a new one begun.
constexpr char kOlderLogFile[] = "..\\Set\\ZorvoWebUpdate.old.log";
// 1024 * 1024 = 1048576 bytes. The size is checked before each write, so the log can grow past
// this by the one line written then.
constexpr long long kLogRotationBytes = 1024 * 1024;

// Kept when the edits are saved: the administrator writes them, the window does not show them.
constexpr const char* kKeptProxyKeys[] = {settings_keys::kUseSystemKey, settings_keys::kUserKey,
                                          settings_keys::kProtectedPasswordKey};

using settings_keys::kMaxKBpsKey;
using settings_keys::kPasswordKey;
using settings_keys::kPublicKeyKey;
using settings_keys::kPublisherKey;
using settings_keys::kRootUrlKey;
using settings_keys::kWebUpdateSection;
// Defaults when the file or a key is missing.
constexpr char kDefaultRootUrl[] = "http://update.zorvo.cz/";
constexpr char kDefaultPassword[] = "z";

// Used when the port edit is empty, not a number, or outside 1..65535.
constexpr int kDefaultProxyPort = 80;

// For example, " 8080 " gives 8080, while "0", "abc" or "70000" each give 80.
int ProxyPortOf(const std::string& text) {
  int port = 0;
  if (!platform::TryParseInt(platform::Trim(text), port) || port < 1 || port > 65535) return kDefaultProxyPort;
  return port;
}

// Local time as "yyyy-mm-dd hh:mm:ss": 19 characters plus the terminator fit in the 32-byte
// buffer.
std::string TimeStamp() {
  platform::LocalTime t = platform::Now();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

// What a transfer reports, shown by the window's handlers.
class WindowProgress : public TransferProgress {
 public:
  // FileTransfer reports through these overrides, and each one forwards to a form handler. Pump
  // lets the window handle clicks, the stop button among them, while a transfer runs.
  explicit WindowProgress(TMainForm& form) : form_(form) {}
  void Log(const std::string& line) override { form_.LogDebugLogItem(TimeStamp() + " " + line); }
  void Status(const std::string& text) override { form_.HTTPStatus(text); }
  void WorkBegin(long long expectedBytes) override { form_.HTTPWorkBegin(expectedBytes); }
  void Work(long long bytesSoFar) override { form_.HTTPWork(bytesSoFar); }
  void WorkEnd() override { form_.HTTPWorkEnd(); }
  // Stores the name that HTTPWork puts before the byte count; FetchFile and FetchIndex clear it
  // after each transfer.
  void FileBegins(const std::string& shownName) override { form_.CurrentFileName = shownName; }
  void Pump() override { platform::ProcessMessages(); }

 private:
  TMainForm& form_;
};

}  // namespace

// Sets defaults that SaveLoadParams('L') later overrides. The progress object is made first
// because FileTransfer is given a reference to it. SetMaxKBps and RoutedTransfer dereference
// Transfers, so this must run before either of them.
void TMainForm::ConnectTransfer() {
  RootUrl = kDefaultRootUrl;
  HTTP.settings.userName.clear();
  HTTP.settings.password = kDefaultPassword;
  btnStop.OnClick = [this] { btnStopClick(); };
  TransferView = std::make_unique<WindowProgress>(*this);
  Transfers = std::make_unique<FileTransfer>(HTTP, *TransferView);
}

// 'L' reads the file and then applies machine policy; 'S' rewrites the proxy section. Any other
// character returns true and does nothing.
bool TMainForm::SaveLoadParams(char mode) {
  platform::IniFile ini(ProgramDir + kSettingsFile);
  auto fail = [](const std::string& errorText) {
    platform::MessageDlg(std::string(texts::kSettingsError) + "\r" + errorText, platform::DialogType::Error);
    return false;
  };
  if (mode == 'L') {
    const std::string readError = SettingsReadError();
    // SettingsRead turns false when the file exists but cannot be opened; btnVyhledatClick then
    // refuses to search.
    SettingsRead = readError.empty();
    if (!SettingsRead) return fail(readError);
    // With no file, only the defaults and the policy apply, and the proxy edits keep their current
    // text.
    if (!platform::FileExists(ini.FileName())) return SettingsRead = ApplyMachinePolicy();
    edProxyServer.SetText(platform::Trim(ini.ReadString(kProxySection, kProxyServerKey, "")));
    edProxyPort.SetText(platform::Trim(ini.ReadString(kProxySection, kProxyPortKey, "")));
    std::string root = platform::Trim(ini.ReadString(kWebUpdateSection, kRootUrlKey, kDefaultRootUrl));
    // A blank root falls back to the default, and a missing slash is added, so "srv/upd" becomes
    // "srv/upd/".
    if (root.empty()) root = kDefaultRootUrl;
    if (root.back() != '/') root += '/';
    RootUrl = root;
    HTTP.settings.password = ini.ReadString(kWebUpdateSection, kPasswordKey, kDefaultPassword);
    PublicKey = platform::Trim(ini.ReadString(kWebUpdateSection, kPublicKeyKey, ""));
    SetMaxKBps(ini.ReadInteger(kWebUpdateSection, kMaxKBpsKey, 0));
    Publisher = platform::Trim(ini.ReadString(kWebUpdateSection, kPublisherKey, ""));
    UseSystemProxy = ini.ReadInteger(kProxySection, settings_keys::kUseSystemKey, 0) == 1;
    HTTP.settings.proxyUserName = platform::Trim(ini.ReadString(kProxySection, settings_keys::kUserKey, ""));
    // Cleared first, so a missing or unreadable protected password leaves it empty instead of
    // keeping an earlier value.
    HTTP.settings.proxyPassword.clear();
    const std::string stored = platform::Trim(ini.ReadString(kProxySection, settings_keys::kProtectedPasswordKey, ""));
    std::string sealed, error;
    // A value that fails Base64 decoding or unprotecting for the current user shows an error, but
    // loading goes on and the policy result is still returned.
    if (!stored.empty() && (!platform::crypto::Base64Decode(stored, sealed) ||
                            !platform::UnprotectForUser(sealed, HTTP.settings.proxyPassword, error)))
      fail(std::string(texts::kProxyPasswordUnreadable) + error);
    // Policy is applied last so its values overwrite the file's, and its result becomes
    // SettingsRead.
    return SettingsRead = ApplyMachinePolicy();
  } else if (mode == 'S') {
    // The edits show what policy set: the file keeps its own values.
    if (ProxySetByPolicy) return true;
    // Each key is read with "\n" as the default to tell a missing key from an empty one. Only keys
    // found are written back after the section is erased.
    std::vector<std::pair<const char*, std::string>> kept;
    for (const char* key : kKeptProxyKeys) {
      std::string value = ini.ReadString(kProxySection, key, "\n");
      if (value != "\n") kept.emplace_back(key, value);
    }
    // The && chain stops at the first failed erase or write; Flush is then skipped and the ini's
    // last error is reported.
    bool saved = ini.EraseSection(kProxySection) &&
                 ini.WriteString(kProxySection, kProxyServerKey, platform::Trim(edProxyServer.Text())) &&
                 ini.WriteString(kProxySection, kProxyPortKey, platform::Trim(edProxyPort.Text()));
    for (const auto& [key, value] : kept) saved = saved && ini.WriteString(kProxySection, key, value);
    if (!saved || !ini.Flush()) return fail(ini.LastError().text);
  }
  return true;
}

// An empty result means either no file or a file that opens for reading, so a missing file is not
// an error.
std::string TMainForm::SettingsReadError() const {
  const std::string path = ProgramDir + kSettingsFile;
  if (!platform::FileExists(path)) return std::string();
  platform::File probe;
  return probe.Open(path, platform::File::Mode::Read) ? std::string() : probe.LastError().text;
}

// Shows one dialog for each failure kind, worded by the status; Fetched and NoFolder show nothing.
bool TMainForm::FetchFile(const std::string& fileName, const std::string& folder, const ExpectedFile* expected) {
  const FetchOutcome outcome = RoutedTransfer().FetchPackageFile(fileName, folder, expected);
  const std::string quotedName = "\"" + fileName + "\"";
  switch (outcome.status) {
    case FetchStatus::Fetched:
    case FetchStatus::NoFolder: break;
    case FetchStatus::UnsafeName:
    case FetchStatus::NotSaved:
      platform::MessageDlg(texts::kSaveErrorPrefix + quotedName + texts::kSaveErrorSuffix + "\r" + outcome.errorText,
                           platform::DialogType::Error);
      break;
    case FetchStatus::TransferFailed:
      platform::MessageDlg(texts::kFetchErrorPrefix + quotedName + texts::kFetchErrorSuffix + "\r" + outcome.errorText,
                           platform::DialogType::Error);
      break;
    case FetchStatus::Refused:
      platform::MessageDlg(texts::kFileCheckPrefix + quotedName + texts::kFileCheckSuffix + "\r" + outcome.errorText,
                           platform::DialogType::Error);
      break;
  }
  CurrentFileName.clear();
  // The run's end stops the download as the stop button does.
  if (Transfers->RunDeadlinePassed()) StopRequested = true;
  return outcome.Ok();
}

bool TMainForm::FetchIndex(const std::string& fileName, std::string& targetStream) {
  const FetchOutcome outcome = RoutedTransfer().FetchIndex(fileName, targetStream);
  // Index failures are shown without a file name: the prefix and suffix are joined directly.
  if (!outcome.Ok())
    platform::MessageDlg(std::string(texts::kFetchErrorPrefix) + texts::kFetchErrorSuffix + "\r" + outcome.errorText,
                         platform::DialogType::Error);
  CurrentFileName.clear();
  return outcome.Ok();
}

void TMainForm::SetMaxKBps(int kilobytesPerSecond) {
  // The product is taken in long long, so the upper clamp of 1,000,000 KB/s gives 1,024,000,000
  // with no int overflow. A negative value clamps to 0, which means no limit.
  const long long rate = std::clamp(kilobytesPerSecond, 0, 1000 * 1000) * 1024LL;
  HTTP.settings.maxBytesPerSecond = rate;
  // A package may take as long as the limit makes it: its time counts from half the throttled rate.
  Transfers->limits.packageMinBytesPerSecond = rate > 0 ? std::min<long long>(TransferLimits().packageMinBytesPerSecond, rate / 2)
                                                        : TransferLimits().packageMinBytesPerSecond;
}

FileTransfer& TMainForm::RoutedTransfer() {
  // The route is rebuilt from the current edits at each fetch, so a changed proxy edit applies to
  // the next file without being saved.
  Transfers->route = {RootUrl, ModuleCode, edProxyServer.Text(), ProxyPortOf(edProxyPort.Text()), UseSystemProxy};
  return *Transfers;
}

void TMainForm::btnStopClick() {
  StopRequested = true;
  // Disconnect breaks off the transfer under way. The button and cursor change at once;
  // DownloadGuard restores the rest when its block ends.
  HTTP.Disconnect();
  btnStop.SetEnabled(false);
  platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
}

void TMainForm::HTTPStatus(const std::string& text) {
  StatusBar1.SetPanelText(2, text);
  LogDebugLogItem(TimeStamp() + " Status: " + text);
}

void TMainForm::HTTPWorkBegin(long long expectedBytes) {
  LogDebugLogItem(TimeStamp() + " Work begin: " + std::to_string(expectedBytes));
  if (ProgressBar) {
    ProgressBar->SetPosition(0);
    // Sizes above INT_MAX are clamped to the bar's int range. A size of 0 or less leaves panel 2
    // as it was.
    ProgressBar->SetMax(static_cast<int>(std::min<long long>(expectedBytes, INT_MAX)));
  }
  if (expectedBytes > 0) StatusBar1.SetPanelText(2, texts::kTransfering + std::to_string(expectedBytes));
}

void TMainForm::HTTPWork(long long bytesSoFar) {
  LogDebugLogItem(TimeStamp() + " Work: " + std::to_string(bytesSoFar));
  const int max = ProgressBar ? ProgressBar->Max() : 0;
  std::string text = CurrentFileName + "  " + std::to_string(bytesSoFar);
  // With no bar, or a zero maximum, only the byte count is shown; otherwise it appears as "count
  // of max".
  if (max <= 0) {
    text += " ";
  } else {
    text += texts::kOf + std::to_string(max) + " ";
    ProgressBar->SetPosition(static_cast<int>(std::min<long long>(bytesSoFar, INT_MAX)));
  }
  StatusBar1.SetPanelText(2, text);
  StatusBar1.Repaint();
  if (ProgressBar) ProgressBar->Repaint();
  // Pumps messages on every progress step, so a stop click is handled in the middle of a file.
  platform::ProcessMessages();
}

void TMainForm::HTTPWorkEnd() {
  LogDebugLogItem(TimeStamp() + " Work end");
  StatusBar1.SetPanelText(2, texts::kTransferEnded);
  if (ProgressBar) ProgressBar->SetPosition(0);
}

void TMainForm::LogDebugLogItem(const std::string& line) {
  // Lines go to memory and to the file only while the log box is ticked, and the file is opened
  // anew for each line.
  if (!CheckBoxLog.Checked()) return;
  TransferLog.push_back(line);
  // A log that cannot be written (no Set folder, read-only file) must not disturb the transfer.
  platform::File log;
  if (!log.Open(ProgramDir + kLogFile, platform::File::Mode::Append)) return;
  // At 1 MiB or more the file is closed, moved over the older log, and then opened again.
  if (log.Size() >= kLogRotationBytes) {
    log.Close();
    platform::ReplaceFileWith(ProgramDir + kLogFile, ProgramDir + kOlderLogFile);
    if (!log.Open(ProgramDir + kLogFile, platform::File::Mode::Append)) return;
  }
  // Converted from UTF-8 to the ANSI code page and ended with CRLF.
  std::string ansi = platform::Utf8ToAnsi(line) + "\r\n";
  log.Write(ansi.data(), ansi.size());
}

void TMainForm::LogMessage(const std::string& title, const std::string& text) {
  std::string oneLine = text;
  // CR and LF become spaces so a multi-line dialog text stays one log line: "a\rb" becomes "a b".
  for (char& c : oneLine)
    if (c == '\r' || c == '\n') c = ' ';
  LogDebugLogItem(TimeStamp() + " " + title + ": " + oneLine);
}

}  // namespace client
