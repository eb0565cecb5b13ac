#pragma once
// The client's settings: the file, relative to its program folder, the sections and keys in it, and the
// values of the administrator's machine policy that win over them. Whatever writes or reads these (the
// client, the tools that lay out a suite) takes the names from here.
namespace client::settings_keys {

inline constexpr char kSettingsFile[] = "..\\Set\\ZorvoWebUpdate.ini";

// Our own settings, read when the window is shown and never written by the program.
inline constexpr char kWebUpdateSection[] = "WebUpdate";
// The update server's root URL (default http://update.zorvo.cz/).
inline constexpr char kRootUrlKey[] = "RootUrl";
// The text offered when the server asks for Basic authentication (default "z").
inline constexpr char kPasswordKey[] = "Password";
// Empty: index files are not verified; else the base64 public keys that sign them.
inline constexpr char kPublicKeyKey[] = "PublicKey";
// 0: downloads as fast as the line allows; else at most that many KB per second.
inline constexpr char kMaxKBpsKey[] = "MaxKBps";
// Empty: package programs are not checked; else their signer, a name or SHA-1 thumbprint.
inline constexpr char kPublisherKey[] = "Publisher";

inline constexpr char kProxySection[] = "Proxy";
inline constexpr char kProxyServerKey[] = "Server";
inline constexpr char kProxyPortKey[] = "Port";
// 1: with empty Server, the proxy of the Windows user's Internet settings (default 0: no proxy).
inline constexpr char kUseSystemKey[] = "UseSystem";
// The proxy's user name, offered when the proxy answers 407.
inline constexpr char kUserKey[] = "User";
// Its password, protected for the Windows user (base64); written by the /PROXYPASSWORD= switch.
inline constexpr char kProtectedPasswordKey[] = "ProtectedPassword";

// The machine policy's key below HKLM\Software\Policies. Its values RootUrl, PublicKey, Publisher,
// UseSystem and MaxKBps mean what the keys of that name mean; these are its own:
inline constexpr char kPolicyKey[] = "Zorvo\\WebUpdate";
inline constexpr char kPolicyProxyServer[] = "ProxyServer";
inline constexpr char kPolicyProxyPort[] = "ProxyPort";
inline constexpr char kPolicyProxyUser[] = "ProxyUser";
// 1: the search is switched off.
inline constexpr char kPolicySearchDisabled[] = "SearchDisabled";

}  // namespace client::settings_keys
