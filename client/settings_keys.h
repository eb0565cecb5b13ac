#pragma once
// The client's settings file, relative to its program folder, and the keys of its "Proxy" section.
namespace client::settings_keys {

inline constexpr char kSettingsFile[] = "..\\Set\\ZorvoWebUpdate.ini";

inline constexpr char kProxySection[] = "Proxy";
inline constexpr char kProxyServerKey[] = "Server";
inline constexpr char kProxyPortKey[] = "Port";
// 1: with empty Server, the proxy of the Windows user's Internet settings (default 0: no proxy).
inline constexpr char kUseSystemKey[] = "UseSystem";
// The proxy's user name, offered when the proxy answers 407.
inline constexpr char kUserKey[] = "User";
// Its password, protected for the Windows user (base64); written by the /PROXYPASSWORD= switch.
inline constexpr char kProtectedPasswordKey[] = "ProtectedPassword";

}  // namespace client::settings_keys
