#pragma once
// The proxies a URL goes through under a proxy list and a bypass list in the form that Windows keeps them
// (platform/system_proxy.h describes it), in the order to try them.
#include <string>
#include <vector>

#include "net/url.h"

namespace net {

struct ProxyChoice {
  std::string host;  // empty: a direct connection
  int port = 80;
};

// Never empty. Entries for the URL's scheme ("http=a:1") come before entries for all schemes and replace
// them; besides Windows' "a:1;b:2", a list may word its entries as an automatic configuration script does
// ("PROXY a:1; PROXY b:2; DIRECT"), where DIRECT is a direct connection in its place in the order. Entries
// this client cannot speak to (SOCKS, a proxy over TLS) are left out; a list with nothing left, and an
// address in the bypass list, go direct.
std::vector<ProxyChoice> ChooseProxies(const std::string& proxyList, const std::string& bypassList, const Url& url);

}  // namespace net
