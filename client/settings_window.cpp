/*
 * Loads, applies and saves the settings through the main form. Load reads the file, lays the
 * machine policy over it, pushes the result into the HTTP client and the transfer limits, then
 * shows the policy's locks. Save writes back only the proxy edits, and not when the policy set
 * them. Each failure shows one error dialog through Fail and returns false.
 */
#include "client/settings_window.h"

#include <algorithm>

#include "client/file_transfer.h"
#include "client/main_form.h"
#include "client/settings_keys.h"
#include "client/texts.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/text.h"

namespace client {
namespace {

// Returning false lets a caller report and fail in a single return statement.
bool Fail(const std::string& errorText) {
  platform::MessageDlg(std::string(texts::kSettingsError) + "\r" + errorText, platform::DialogType::Error);
  return false;
}

}  // namespace

std::string SettingsWindow::Path() const { return form_.ProgramDir + settings_keys::kSettingsFile; }

bool SettingsWindow::Load() {
  const std::string path = Path();
  const std::string readError = SettingsReadError(path);
  // SettingsRead is set before any return, so a failed read leaves the form marked unread.
  form_.SettingsRead = readError.empty();
  if (!form_.SettingsRead) return Fail(readError);
  if (platform::FileExists(path)) {
    ProxyFileValues proxy;
    ReadSettingsFile(path, form_.Settings, proxy);
    form_.edProxyServer.SetText(proxy.server);
    form_.edProxyPort.SetText(proxy.port);
    // An unreadable proxy password shows its dialog but does not stop the load.
    if (!proxy.passwordRead) Fail(std::string(texts::kProxyPasswordUnreadable) + proxy.passwordError);
  }
  ProxyPolicyValues policyProxy;
  std::string policyError;
  form_.SettingsRead = ApplyMachinePolicy(form_.Settings, policyProxy, policyError);
  // The settings are applied even when the policy read failed, before that failure returns.
  UseSettings();
  // The policy may hold the server and key that the file must not decide: nothing is fetched.
  if (!form_.SettingsRead) return Fail(texts::kPolicyUnreadable + policyError);
  ShowPolicy(policyProxy);
  return true;
}

bool SettingsWindow::Save() {
  // The edits show what policy set: the file keeps its own values.
  if (form_.ProxySetByPolicy) return true;
  std::string error;
  if (!SaveProxyEdits(Path(), platform::Trim(form_.edProxyServer.Text()), platform::Trim(form_.edProxyPort.Text()),
                      error))
    return Fail(error);
  return true;
}

void SettingsWindow::UseSettings() {
  const ClientSettings& settings = form_.Settings;
  net::HttpSettings& http = form_.HTTP.settings;
  http.password = settings.password;
  http.proxyUserName = settings.proxyUserName;
  http.proxyPassword = settings.proxyPassword;
  // maxKBps is clamped to 0..1,000,000 and turned into bytes: 100 gives 102400 bytes per second,
  // and 0 means no limit.
  const long long rate = std::clamp(settings.maxKBps, 0, 1000 * 1000) * 1024LL;
  http.maxBytesPerSecond = rate;
  // A package may take as long as the limit makes it: its time counts from half the throttled rate.
  const long long unthrottled = TransferLimits().packageMinBytesPerSecond;
  // With 102400 bytes per second the package minimum becomes at most 51200; with no limit it keeps
  // the unthrottled default.
  form_.Transfers->limits.packageMinBytesPerSecond =
      rate > 0 ? std::min<long long>(unthrottled, rate / 2) : unthrottled;
}

void SettingsWindow::ShowPolicy(const ProxyPolicyValues& proxy) {
  if (proxy.serverSet) form_.edProxyServer.SetText(proxy.server);
  if (proxy.portSet) form_.edProxyPort.SetText(proxy.port);
  form_.ProxySetByPolicy = proxy.serverSet || proxy.portSet;
  form_.edProxyServer.SetEnabled(!form_.ProxySetByPolicy);
  form_.edProxyPort.SetEnabled(!form_.ProxySetByPolicy);
  form_.GroupBox1.SetCaption(std::string(texts::kGroupProxy) + (form_.ProxySetByPolicy ? texts::kSetByPolicy : ""));
  form_.btnVyhledat.SetEnabled(!form_.Settings.searchDisabled);
}

}  // namespace client
