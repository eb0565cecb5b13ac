/*
 * Reads the client's settings file into ClientSettings and ProxyFileValues, writes the window's
 * proxy edits back into that file, and lays the machine policy over the result. ReadSettingsFile
 * first takes each value from the file or from a default-built ClientSettings. ApplyMachinePolicy
 * then changes only the values the policy names, so it has to run after the file is read. Every
 * root URL either path stores ends in "/".
 */
#include "client/client_settings.h"

#include <utility>
#include <vector>

#include "client/settings_keys.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/machine_policy.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/user_secret.h"

namespace client {
namespace {

namespace keys = settings_keys;

// Kept when the edits are saved: the administrator writes them, the window does not show them.
constexpr const char* kKeptProxyKeys[] = {keys::kUseSystemKey, keys::kUserKey, keys::kProtectedPasswordKey};

// Callers pass only non-empty text: a blank file value is replaced by the default first, and a
// blank policy value is skipped.
std::string WithSlash(const std::string& url) { return url.back() == '/' ? url : url + "/"; }

}  // namespace

// A missing file is not an error and gives empty text. An existing file is opened for reading only
// to capture the system's text when that open fails.
std::string SettingsReadError(const std::string& path) {
  if (!platform::FileExists(path)) return std::string();
  platform::File probe;
  return probe.Open(path, platform::File::Mode::Read) ? std::string() : probe.LastError().text;
}

void ReadSettingsFile(const std::string& path, ClientSettings& settings, ProxyFileValues& proxy) {
  platform::IniFile ini(path);
  proxy.server = platform::Trim(ini.ReadString(keys::kProxySection, keys::kProxyServerKey, ""));
  proxy.port = platform::Trim(ini.ReadString(keys::kProxySection, keys::kProxyPortKey, ""));
  const ClientSettings defaults;
  const std::string root = platform::Trim(ini.ReadString(keys::kWebUpdateSection, keys::kRootUrlKey, defaults.rootUrl));
  settings.rootUrl = WithSlash(root.empty() ? defaults.rootUrl : root);
  settings.password = ini.ReadString(keys::kWebUpdateSection, keys::kPasswordKey, defaults.password);
  settings.publicKey = platform::Trim(ini.ReadString(keys::kWebUpdateSection, keys::kPublicKeyKey, ""));
  settings.maxKBps = ini.ReadInteger(keys::kWebUpdateSection, keys::kMaxKBpsKey, 0);
  settings.publisher = platform::Trim(ini.ReadString(keys::kWebUpdateSection, keys::kPublisherKey, ""));
  settings.useSystemProxy = ini.ReadInteger(keys::kProxySection, keys::kUseSystemKey, 0) == 1;
  settings.proxyUserName = platform::Trim(ini.ReadString(keys::kProxySection, keys::kUserKey, ""));
  // The password is cleared first, so it stays empty when nothing is stored or when decoding stops
  // early.
  settings.proxyPassword.clear();
  const std::string stored = platform::Trim(ini.ReadString(keys::kProxySection, keys::kProtectedPasswordKey, ""));
  std::string sealed;
  proxy.passwordError.clear();
  // The read counts as successful when nothing is stored. Otherwise the stored text must pass
  // Base64 decoding and then unprotection for the current user. A Base64 failure leaves
  // passwordError empty, because it was cleared above.
  proxy.passwordRead =
      stored.empty() || (platform::crypto::Base64Decode(stored, sealed) &&
                         platform::UnprotectForUser(sealed, settings.proxyPassword, proxy.passwordError));
}

bool SaveProxyEdits(const std::string& path, const std::string& server, const std::string& port, std::string& error) {
  platform::IniFile ini(path);
  std::vector<std::pair<const char*, std::string>> kept;
  for (const char* key : kKeptProxyKeys) {
    // "\n" is a default no stored value is expected to equal. A key that is present but empty is
    // still kept, and only keys that are absent are not rewritten.
    std::string value = ini.ReadString(keys::kProxySection, key, "\n");
    if (value != "\n") kept.emplace_back(key, value);
  }
  // The whole section is erased, so any key other than server, port and the kept ones is dropped.
  // The && chain stops at the first failed write, and Flush runs only if every write succeeded.
  bool saved = ini.EraseSection(keys::kProxySection) &&
               ini.WriteString(keys::kProxySection, keys::kProxyServerKey, server) &&
               ini.WriteString(keys::kProxySection, keys::kProxyPortKey, port);
  for (const auto& [key, value] : kept) saved = saved && ini.WriteString(keys::kProxySection, key, value);
  if (saved && ini.Flush()) return true;
  error = ini.LastError().text;
  return false;
}

// If the policy cannot be read, the function returns false before settings changes. A key the
// policy lacks leaves its setting as it was, and a present value is trimmed.
bool ApplyMachinePolicy(ClientSettings& settings, ProxyPolicyValues& proxy, std::string& error) {
  platform::PolicyValues policy;
  if (!platform::ReadMachinePolicy(keys::kPolicyKey, policy, error)) return false;
  auto value = [&policy](const char* name, std::string& out) {
    const auto found = policy.find(name);
    if (found == policy.end()) return false;
    out = platform::Trim(found->second);
    return true;
  };
  std::string text;
  if (value(keys::kRootUrlKey, text) && !text.empty()) settings.rootUrl = WithSlash(text);
  if (value(keys::kPublicKeyKey, text)) settings.publicKey = text;
  if (value(keys::kPublisherKey, text)) settings.publisher = text;
  if (value(keys::kUseSystemKey, text)) settings.useSystemProxy = text == "1";
  if (value(keys::kPolicyProxyUser, text)) settings.proxyUserName = text;
  int number = 0;
  // A value that does not parse, such as "abc", leaves maxKBps unchanged.
  if (value(keys::kMaxKBpsKey, text) && platform::TryParseInt(text, number)) settings.maxKBps = number;
  if (value(keys::kPolicySearchDisabled, text)) settings.searchDisabled = text == "1";
  // serverSet and portSet are true whenever the key exists, even with an empty value, and the
  // window locks them on that basis.
  proxy.serverSet = value(keys::kPolicyProxyServer, proxy.server);
  proxy.portSet = value(keys::kPolicyProxyPort, proxy.port);
  return true;
}

}  // namespace client
