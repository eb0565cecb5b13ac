// TMainForm: the administrator's machine policy (Group Policy, HKLM\Software\Policies\Zorvo\WebUpdate),
// which wins over the settings file, so that a user who can edit the file cannot undo it. The window shows
// what policy set: the proxy edits are locked and say so, a search switched off says why.
#include "client/main_form.h"
#include "client/texts.h"
#include "platform/dialogs.h"
#include "platform/machine_policy.h"
#include "platform/text.h"

namespace client {
namespace {

constexpr char kPolicyKey[] = "Zorvo\\WebUpdate";

}  // namespace

bool TMainForm::ApplyMachinePolicy() {
  platform::PolicyValues policy;
  std::string error;
  if (!platform::ReadMachinePolicy(kPolicyKey, policy, error)) {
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
  if (value("RootUrl", text) && !text.empty()) RootUrl = text.back() == '/' ? text : text + "/";
  if (value("PublicKey", text)) PublicKey = text;
  if (value("Publisher", text)) Publisher = text;
  if (value("UseSystem", text)) UseSystemProxy = text == "1";
  if (value("ProxyUser", text)) HTTP.settings.proxyUserName = text;
  int number = 0;
  if (value("MaxKBps", text) && platform::TryParseInt(text, number)) SetMaxKBps(number);
  if (value("SearchDisabled", text)) SearchDisabledByPolicy = text == "1";

  const bool server = value("ProxyServer", text);
  if (server) edProxyServer.SetText(text);
  const bool port = value("ProxyPort", text);
  if (port) edProxyPort.SetText(text);
  ProxySetByPolicy = server || port;
  edProxyServer.SetEnabled(!ProxySetByPolicy);
  edProxyPort.SetEnabled(!ProxySetByPolicy);
  GroupBox1.SetCaption(std::string(texts::kGroupProxy) + (ProxySetByPolicy ? texts::kSetByPolicy : ""));
  btnVyhledat.SetEnabled(!SearchDisabledByPolicy);
  return true;
}

}  // namespace client
