#include "platform/system_proxy.h"

#include <windows.h>
#include <winhttp.h>

#include "platform/win32/system/wide.h"

namespace platform {

SystemProxy ReadSystemProxy() {
  SystemProxy proxy;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return proxy;
  if (config.lpszProxy) proxy.proxy = win32::Narrow(config.lpszProxy);
  if (config.lpszProxyBypass) proxy.bypass = win32::Narrow(config.lpszProxyBypass);
  for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass})
    if (text) GlobalFree(text);
  return proxy;
}

}  // namespace platform
