#include "platform/system_proxy.h"

#include <windows.h>
#include <winhttp.h>

#include "platform/win32/system/wide.h"

namespace platform {
namespace {

// The user's Internet settings, freed with their owner.
struct UserProxyConfig : WINHTTP_CURRENT_USER_IE_PROXY_CONFIG {
  UserProxyConfig() : WINHTTP_CURRENT_USER_IE_PROXY_CONFIG() { read = WinHttpGetIEProxyConfigForCurrentUser(this); }
  ~UserProxyConfig() {
    for (LPWSTR text : {lpszAutoConfigUrl, lpszProxy, lpszProxyBypass})
      if (text) GlobalFree(text);
  }
  UserProxyConfig(const UserProxyConfig&) = delete;
  UserProxyConfig& operator=(const UserProxyConfig&) = delete;
  SystemProxy Static() const {
    SystemProxy proxy;
    if (read && lpszProxy) proxy.proxy = win32::Narrow(lpszProxy);
    if (read && lpszProxyBypass) proxy.bypass = win32::Narrow(lpszProxyBypass);
    return proxy;
  }
  BOOL read = FALSE;
};

// Bounds on finding and fetching a script, so that a network without one does not hold the client long.
constexpr int kScriptResolveMs = 5000;
constexpr int kScriptConnectMs = 5000;
constexpr int kScriptReceiveMs = 10000;

// Set once automatic detection found no script in this run: the search (DHCP, then DNS) may take seconds
// on a network without one, and every file would pay for it again.
bool nothingDetected = false;

// What the script (or the detected one) says for the address; false when there is none or it failed.
bool EvaluateScript(const UserProxyConfig& config, const std::string& url, SystemProxy& proxy) {
  HINTERNET session = WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session) return false;
  WinHttpSetTimeouts(session, kScriptResolveMs, kScriptConnectMs, kScriptReceiveMs, kScriptReceiveMs);
  WINHTTP_AUTOPROXY_OPTIONS options = {};
  if (config.fAutoDetect && !nothingDetected) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  if (config.lpszAutoConfigUrl) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = config.lpszAutoConfigUrl;
  }
  // A script behind a server that asks for the Windows logon is fetched with it, as the system does.
  options.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO info = {};
  bool evaluated = false;
  if (options.dwFlags != 0) {
    evaluated = WinHttpGetProxyForUrl(session, win32::Widen(url).c_str(), &options, &info);
    if (!evaluated && GetLastError() == ERROR_WINHTTP_AUTODETECTION_FAILED) nothingDetected = true;
  }
  if (evaluated) {
    // No named proxy: the script said DIRECT.
    proxy.proxy = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && info.lpszProxy ? win32::Narrow(info.lpszProxy)
                                                                                          : std::string("DIRECT");
    proxy.bypass = info.lpszProxyBypass ? win32::Narrow(info.lpszProxyBypass) : std::string();
  }
  for (LPWSTR text : {info.lpszProxy, info.lpszProxyBypass})
    if (text) GlobalFree(text);
  WinHttpCloseHandle(session);
  return evaluated;
}

}  // namespace

SystemProxy ReadSystemProxy() { return UserProxyConfig().Static(); }

SystemProxy SystemProxyFor(const std::string& url) {
  const UserProxyConfig config;
  SystemProxy proxy;
  if (config.read && (config.fAutoDetect || config.lpszAutoConfigUrl) && EvaluateScript(config, url, proxy)) return proxy;
  return config.Static();
}

}  // namespace platform
