#pragma once
// The administrator's switch that stores the proxy's password: "/PROXYPASSWORD=<password>" writes it,
// protected for the Windows user who runs the client, into [Proxy] of the settings file, and the program
// ends without a window. An empty password removes the stored one.
#include <string>
#include <vector>

namespace client {

// The exit codes of a run with the switch.
constexpr int kProxyPasswordStored = 0;
constexpr int kProxyPasswordNotStored = 1;

// Whether the arguments hold the switch; password gets its value.
bool FindProxyPasswordSwitch(const std::vector<std::string>& arguments, std::string& password);
// Stores it in the settings file of the program in programDir; false with the reason in error.
bool StoreProxyPassword(const std::string& programDir, const std::string& password, std::string& error);

}  // namespace client
