#pragma once
// The client's settings as the settings file (settings_keys.h) and the administrator's machine policy
// over it give them. No window: the window shows the proxy values and saves them back.
#include <string>

namespace client {

struct ClientSettings {
  std::string rootUrl = "http://update.zorvo.cz/";  // ends with "/"
  std::string password = "z";
  std::string publicKey;
  std::string publisher;
  int maxKBps = 0;
  bool useSystemProxy = false;
  std::string proxyUserName;
  std::string proxyPassword;
  bool searchDisabled = false;  // by policy only
};

// What the settings file says of the proxy (shown in the window's edits), and whether the password stored
// for it could be read.
struct ProxyFileValues {
  std::string server, port;
  bool passwordRead = true;
  std::string passwordError;  // the system's text when the password could not be read; may be empty
};

// The system's text when the file at path exists but cannot be read; empty otherwise.
std::string SettingsReadError(const std::string& path);
// Reads the file (which exists) into settings; its proxy values into proxy.
void ReadSettingsFile(const std::string& path, ClientSettings& settings, ProxyFileValues& proxy);
// Writes the window's proxy edits into the file's [Proxy] section, keeping the values the administrator
// wrote there and the window does not show; false with the system's text.
bool SaveProxyEdits(const std::string& path, const std::string& server, const std::string& port, std::string& error);

// What the machine policy set of the proxy edits (shown locked in the window).
struct ProxyPolicyValues {
  bool serverSet = false, portSet = false;
  std::string server, port;
};

// Lays the machine policy (HKLM\Software\Policies\Zorvo\WebUpdate), which wins over the file so that a user
// who can edit the file cannot undo it, over settings; false with the system's text when it cannot be read.
bool ApplyMachinePolicy(ClientSettings& settings, ProxyPolicyValues& proxy, std::string& error);

}  // namespace client
