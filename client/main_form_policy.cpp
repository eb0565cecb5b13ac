// TMainForm: the administrator's machine policy (Group Policy, HKLM\Software\Policies\Zorvo\WebUpdate),
// which wins over the settings file, so that a user who can edit the file cannot undo it. The window shows
// what policy set: the proxy edits are locked and say so, a search switched off says why.
#include "client/main_form.h"
#include "client/settings_keys.h"
#include "client/texts.h"
#include "platform/dialogs.h"
#include "platform/machine_policy.h"
#include "platform/text.h"

namespace client {

bool TMainForm::ApplyMachinePolicy() {
  namespace keys = settings_keys;
  platform::PolicyValues policy;
  std::string error;
  if (!platform::ReadMachinePolicy(keys::kPolicyKey, policy, error)) {
    // The policy may hold the server and key that the file must not decide: nothing is fetched.
    platform::MessageDlg(std::string(texts::kSettingsError) + "\r" + texts::kPolicyUnreadable + error,
                         platform::DialogType::Error);
    return false;
  }
  auto value = [&policy](const char* name, std::string& out) {
    const auto found = policy.find(name);
    if (found == policy.end()) return false;
    out = platform::Trim(found->second);
    return true;
  };
  std::string text;
  if (value(keys::kRootUrlKey, text) && !text.empty()) RootUrl = text.back() == '/' ? text : text + "/";
  if (value(keys::kPublicKeyKey, text)) PublicKey = text;
  if (value(keys::kUseSystemKey, text)) UseSystemProxy = text == "1";
  if (value(keys::kPolicyProxyUser, text)) HTTP.settings.proxyUserName = text;
  int number = 0;
  if (value(keys::kMaxKBpsKey, text) && platform::TryParseInt(text, number)) SetMaxKBps(number);
  if (value(keys::kPolicySearchDisabled, text)) SearchDisabledByPolicy = text == "1";

  const bool server = value(keys::kPolicyProxyServer, text);
  if (server) edProxyServer.SetText(text);
  const bool port = value(keys::kPolicyProxyPort, text);
  if (port) edProxyPort.SetText(text);
  ProxySetByPolicy = server || port;
  edProxyServer.SetEnabled(!ProxySetByPolicy);
  edProxyPort.SetEnabled(!ProxySetByPolicy);
  GroupBox1.SetCaption(std::string(texts::kGroupProxy) + (ProxySetByPolicy ? texts::kSetByPolicy : ""));
  btnVyhledat.SetEnabled(!SearchDisabledByPolicy);
  return true;
}

}  // namespace client
