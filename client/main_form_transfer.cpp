// TMainForm: the settings file, the HTTP transfer of one file, its feedback in the status bar, the stop
// button and the transfer log.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

#include "client/file_check.h"
#include "client/main_form.h"
#include "client/partial_download.h"
#include "client/settings_keys.h"
#include "client/texts.h"
#include "client/util_kit.h"
#include "net/proxy_rules.h"
#include "platform/crypto.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/pump.h"
#include "platform/system_proxy.h"
#include "platform/text.h"
#include "platform/user_secret.h"
#include "upgrade_layout/pkgstatus.h"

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
constexpr long long kLogRotationBytes = 1024 * 1024;

// Kept when the edits are saved: the administrator writes them, the window does not show them.
constexpr const char* kKeptProxyKeys[] = {settings_keys::kUseSystemKey, settings_keys::kUserKey,
                                          settings_keys::kProtectedPasswordKey};

// Our own settings beside "Proxy", read when the window is shown and never written by the program.
// Defaults when the file or a key is missing:
//   RootUrl  = http://update.zorvo.cz/
//   Password = z   (the one-character text offered when the server asks for Basic authentication)
//   PublicKey =    (empty: index files are not verified; else the base64 public key that signs them)
//   Publisher =    (empty: package programs are not checked; else their Authenticode signer, a name or thumbprint)
constexpr char kWebUpdateSection[] = "WebUpdate";
constexpr char kRootUrlKey[] = "RootUrl";
constexpr char kPasswordKey[] = "Password";
constexpr char kPublicKeyKey[] = "PublicKey";
constexpr char kPublisherKey[] = "Publisher";
constexpr char kDefaultRootUrl[] = "http://update.zorvo.cz/";
constexpr char kDefaultPassword[] = "z";

constexpr int kDefaultProxyPort = 80;

// Modules whose files lie directly under the root URL; all others lie under "ftp/upgrade/".
constexpr const char* kRootModules[] = {"Cli", "StockLite", "WageLite"};
constexpr char kUpgradeFolder[] = "ftp/upgrade/";

// Collects the body at the end of the caller's stream.
class AppendSink : public net::BodySink {
 public:
  explicit AppendSink(std::string& target) : target_(target) {}
  bool Write(const char* data, size_t size) override {
    target_.append(data, size);
    return true;
  }

 private:
  std::string& target_;
};

// The server's file names are the index's own bytes, so the request names a file by its ANSI bytes (net
// percent-encodes those above 127). Within the name, "%", "?" and "#" are characters of the file, not of
// the URL.
std::string RequestUrl(const std::string& folderUrl, const std::string& fileName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = platform::Utf8ToAnsi(folderUrl);
  for (char c : platform::Utf8ToAnsi(fileName)) {
    if (c == '%' || c == '?' || c == '#') {
      url += '%';
      url += kHex[static_cast<unsigned char>(c) >> 4];
      url += kHex[c & 15];
    } else {
      url += c;
    }
  }
  return url;
}

std::string FolderUrl(const std::string& rootUrl, const std::string& moduleCode) {
  bool atRoot = false;
  for (const char* module : kRootModules) atRoot = atRoot || platform::SameTextAscii(moduleCode, module);
  return rootUrl + (atRoot ? "" : kUpgradeFolder);
}

int ProxyPortOf(const std::string& text) {
  int port = 0;
  if (!platform::TryParseInt(platform::Trim(text), port) || port < 1 || port > 65535) return kDefaultProxyPort;
  return port;
}

std::string TimeStamp() {
  platform::LocalTime t = platform::Now();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

}  // namespace

void TMainForm::ConnectTransfer() {
  RootUrl = kDefaultRootUrl;
  HTTP.settings.userName.clear();
  HTTP.settings.password = kDefaultPassword;
  btnStop.OnClick = [this] { btnStopClick(); };
  HTTP.events.status = [this](const std::string& text) { HTTPStatus(text); };
  HTTP.events.workBegin = [this](long long expected) { HTTPWorkBegin(expected); };
  HTTP.events.work = [this](long long soFar) { HTTPWork(soFar); };
  HTTP.events.workEnd = [this] { HTTPWorkEnd(); };
  HTTP.events.pump = [] { platform::ProcessMessages(); };
}

bool TMainForm::SaveLoadParams(char mode) {
  platform::IniFile ini(ProgramDir + kSettingsFile);
  auto fail = [](const std::string& errorText) {
    platform::MessageDlg(std::string(texts::kSettingsError) + "\r" + errorText, platform::DialogType::Error);
    return false;
  };
  if (mode == 'L') {
    if (!platform::FileExists(ini.FileName())) return true;
    platform::File probe;
    if (!probe.Open(ini.FileName(), platform::File::Mode::Read)) return fail(probe.LastError().text);
    probe.Close();
    edProxyServer.SetText(platform::Trim(ini.ReadString(kProxySection, kProxyServerKey, "")));
    edProxyPort.SetText(platform::Trim(ini.ReadString(kProxySection, kProxyPortKey, "")));
    std::string root = platform::Trim(ini.ReadString(kWebUpdateSection, kRootUrlKey, kDefaultRootUrl));
    if (root.empty()) root = kDefaultRootUrl;
    if (root.back() != '/') root += '/';
    RootUrl = root;
    HTTP.settings.password = ini.ReadString(kWebUpdateSection, kPasswordKey, kDefaultPassword);
    PublicKey = platform::Trim(ini.ReadString(kWebUpdateSection, kPublicKeyKey, ""));
    Publisher = platform::Trim(ini.ReadString(kWebUpdateSection, kPublisherKey, ""));
    UseSystemProxy = ini.ReadInteger(kProxySection, settings_keys::kUseSystemKey, 0) == 1;
    HTTP.settings.proxyUserName = platform::Trim(ini.ReadString(kProxySection, settings_keys::kUserKey, ""));
    HTTP.settings.proxyPassword.clear();
    const std::string stored = platform::Trim(ini.ReadString(kProxySection, settings_keys::kProtectedPasswordKey, ""));
    std::string sealed, error;
    if (!stored.empty() && (!platform::crypto::Base64Decode(stored, sealed) ||
                            !platform::UnprotectForUser(sealed, HTTP.settings.proxyPassword, error)))
      fail(std::string(texts::kProxyPasswordUnreadable) + error);
  } else if (mode == 'S') {
    std::vector<std::pair<const char*, std::string>> kept;
    for (const char* key : kKeptProxyKeys) {
      std::string value = ini.ReadString(kProxySection, key, "\n");
      if (value != "\n") kept.emplace_back(key, value);
    }
    bool saved = ini.EraseSection(kProxySection) &&
                 ini.WriteString(kProxySection, kProxyServerKey, platform::Trim(edProxyServer.Text())) &&
                 ini.WriteString(kProxySection, kProxyPortKey, platform::Trim(edProxyPort.Text()));
    for (const auto& [key, value] : kept) saved = saved && ini.WriteString(kProxySection, key, value);
    if (!saved || !ini.Flush()) return fail(ini.LastError().text);
  }
  return true;
}

bool TMainForm::FetchFile(bool isIndex, const std::string& fileName, std::string* targetStream,
                          const std::string& folder, const ExpectedFile* expected) {
  if (!targetStream && platform::Trim(folder).empty()) return false;
  auto saveError = [&fileName](const std::string& errorText) {
    platform::MessageDlg(std::string(texts::kSaveErrorPrefix) + "\"" + fileName + "\"" + texts::kSaveErrorSuffix +
                             "\r" + errorText,
                         platform::DialogType::Error);
  };
  auto fetchError = [&](const std::string& errorText) {
    std::string quotedName = isIndex ? std::string() : "\"" + fileName + "\"";
    platform::MessageDlg(std::string(texts::kFetchErrorPrefix) + quotedName + texts::kFetchErrorSuffix + "\r" + errorText,
                         platform::DialogType::Error);
  };
  if (!targetStream && !pkgstatus::IsSafeName(fileName)) {
    LogDebugLogItem(TimeStamp() + " Refused file name: " + fileName);
    saveError(texts::kUnsafeFileName);
    return false;
  }

  platform::ProcessMessages();
  CurrentFileName = isIndex ? std::string() : fileName;

  bool ok = true;
  if (targetStream) {
    AppendSink sink(*targetStream);
    net::HttpResult result = Transfer(fileName, sink);
    if (!result.Ok()) {
      ok = false;
      fetchError(result.errorText);
    }
    CurrentFileName.clear();
    return ok;
  }

  // A package file streams into a part file beside its final name and continues an earlier part of it.
  const std::string finalPath = WithTrailingBackslash(folder) + fileName;
  PartialDownload part(finalPath, FileUrl(fileName));
  net::RangeRequest range = part.ResumeRange();
  if (range.from > 0) LogDebugLogItem(TimeStamp() + " Resume from byte " + std::to_string(range.from));
  net::HttpResult result = Transfer(fileName, part, range);
  if (result.kind == net::HttpErrorKind::HttpStatus && result.statusCode == 416 && range.from > 0) {
    // The part is not shorter than the file: it cannot be continued, so it is fetched anew.
    part.Discard();
    result = Transfer(fileName, part);
  }
  part.Close();
  if (result.kind == net::HttpErrorKind::SinkFailed) {
    ok = false;
    part.Discard();
    LogDebugLogItem(TimeStamp() + " Not saved: " + part.WriteError().text);
    saveError(part.WriteError().text);
  } else if (!result.Ok()) {
    // The part stays: the next run of this file asks for the rest.
    ok = false;
    fetchError(result.errorText);
  } else {
    const std::string mismatch = expected ? FileMismatch(*expected, part.PartPath()) : std::string();
    platform::SystemError error;
    if (!mismatch.empty()) {
      ok = false;
      part.Discard();
      LogDebugLogItem(TimeStamp() + " Refused: " + mismatch);
      platform::MessageDlg(texts::kFileCheckPrefix + ("\"" + fileName + "\"") + texts::kFileCheckSuffix + "\r" +
                               mismatch,
                           platform::DialogType::Error);
    } else if (!part.Commit(error)) {
      ok = false;
      part.Discard();
      LogDebugLogItem(TimeStamp() + " Not saved: " + error.text);
      saveError(error.text);
    }
  }
  CurrentFileName.clear();
  return ok;
}

std::string TMainForm::FileUrl(const std::string& fileName) const {
  return RequestUrl(FolderUrl(RootUrl, ModuleCode), fileName);
}

net::HttpResult TMainForm::Transfer(const std::string& fileName, net::BodySink& sink, const net::RangeRequest& range) {
  HTTP.settings.proxyHost = edProxyServer.Text();
  HTTP.settings.proxyPort = ProxyPortOf(edProxyPort.Text());
  net::Url parsed;
  if (UseSystemProxy && platform::Trim(edProxyServer.Text()).empty() && net::ParseUrl(FileUrl(fileName), parsed)) {
    const platform::SystemProxy system = platform::ReadSystemProxy();
    const net::ProxyChoice choice = net::ChooseProxy(system.proxy, system.bypass, parsed);
    HTTP.settings.proxyHost = choice.host;
    HTTP.settings.proxyPort = choice.port;
  }
  const std::string url = FolderUrl(RootUrl, ModuleCode) + fileName;

  LogDebugLogItem(TimeStamp() + " GET " + url + " HTTP/1.1");
  if (!HTTP.settings.proxyHost.empty())
    LogDebugLogItem(TimeStamp() + " Proxy " + HTTP.settings.proxyHost + ":" + std::to_string(HTTP.settings.proxyPort));
  net::HttpResult result = HTTP.Get(FileUrl(fileName), sink, range);
  if (!result.Ok()) LogDebugLogItem(TimeStamp() + " Failed: " + result.errorText);
  return result;
}

void TMainForm::btnStopClick() {
  StopRequested = true;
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
    ProgressBar->SetMax(static_cast<int>(std::min<long long>(expectedBytes, INT_MAX)));
  }
  if (expectedBytes > 0) StatusBar1.SetPanelText(2, texts::kTransfering + std::to_string(expectedBytes));
}

void TMainForm::HTTPWork(long long bytesSoFar) {
  LogDebugLogItem(TimeStamp() + " Work: " + std::to_string(bytesSoFar));
  const int max = ProgressBar ? ProgressBar->Max() : 0;
  std::string text = CurrentFileName + "  " + std::to_string(bytesSoFar);
  if (max <= 0) {
    text += " ";
  } else {
    text += texts::kOf + std::to_string(max) + " ";
    ProgressBar->SetPosition(static_cast<int>(std::min<long long>(bytesSoFar, INT_MAX)));
  }
  StatusBar1.SetPanelText(2, text);
  StatusBar1.Repaint();
  if (ProgressBar) ProgressBar->Repaint();
  platform::ProcessMessages();
}

void TMainForm::HTTPWorkEnd() {
  LogDebugLogItem(TimeStamp() + " Work end");
  StatusBar1.SetPanelText(2, texts::kTransferEnded);
  if (ProgressBar) ProgressBar->SetPosition(0);
}

void TMainForm::LogDebugLogItem(const std::string& line) {
  if (!CheckBoxLog.Checked()) return;
  TransferLog.push_back(line);
  // A log that cannot be written (no Set folder, read-only file) must not disturb the transfer.
  platform::File log;
  if (!log.Open(ProgramDir + kLogFile, platform::File::Mode::Append)) return;
  if (log.Size() >= kLogRotationBytes) {
    log.Close();
    platform::ReplaceFileWith(ProgramDir + kLogFile, ProgramDir + kOlderLogFile);
    if (!log.Open(ProgramDir + kLogFile, platform::File::Mode::Append)) return;
  }
  std::string ansi = platform::Utf8ToAnsi(line) + "\r\n";
  log.Write(ansi.data(), ansi.size());
}

void TMainForm::LogMessage(const std::string& title, const std::string& text) {
  std::string oneLine = text;
  for (char& c : oneLine)
    if (c == '\r' || c == '\n') c = ' ';
  LogDebugLogItem(TimeStamp() + " " + title + ": " + oneLine);
}

}  // namespace client
