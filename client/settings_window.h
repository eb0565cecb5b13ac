#pragma once
// The settings as the window shows them: loaded from the settings file and the machine policy (the proxy
// edits filled in, locked where the policy sets them, the search switched off by it) and put into the HTTP
// client and the transfer limits; the proxy edits saved back before a search.
#include <string>

#include "client/client_settings.h"

namespace client {

class TMainForm;

class SettingsWindow {
 public:
  explicit SettingsWindow(TMainForm& form) : form_(form) {}
  // False (after the error dialog) when the file or the machine policy cannot be read: nothing is fetched.
  bool Load();
  // False (after the error dialog) when the file cannot be written.
  bool Save();

 private:
  // Puts the form's settings into the HTTP client and the transfer limits.
  void UseSettings();
  // Shows what the machine policy set of the proxy edits and the search.
  void ShowPolicy(const ProxyPolicyValues& proxy);
  std::string Path() const;

  TMainForm& form_;
};

}  // namespace client
