/*
 * Finds the proxy-password switch and stores its value, protected for the current user and
 * base64-encoded, in the settings file.
 */
#include "client/proxy_password.h"

#include "client/settings_keys.h"
#include "platform/crypto.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/user_secret.h"

namespace client {
namespace {
constexpr char kSwitch[] = "/PROXYPASSWORD=";
}  // namespace

bool FindProxyPasswordSwitch(const std::vector<std::string>& arguments, std::string& password) {
  const size_t length = sizeof kSwitch - 1;
  bool found = false;
  for (const std::string& argument : arguments) {
    // The prefix is compared without regard to case; when the switch appears more than once, the
    // last one's value wins.
    if (argument.size() >= length && platform::SameTextAscii(argument.substr(0, length), kSwitch)) {
      password = argument.substr(length);
      found = true;
    }
  }
  return found;
}

bool StoreProxyPassword(const std::string& programDir, const std::string& password, std::string& error) {
  std::string sealed;
  // An empty password skips the protection, so the key is written empty.
  if (!password.empty() && !platform::ProtectForUser(password, sealed, error)) return false;
  platform::IniFile ini(programDir + settings_keys::kSettingsFile);
  if (!ini.WriteString(settings_keys::kProxySection, settings_keys::kProtectedPasswordKey,
                       sealed.empty() ? std::string() : platform::crypto::Base64Encode(sealed)) ||
      !ini.Flush())
    return error = ini.LastError().text, false;
  return true;
}

}  // namespace client
