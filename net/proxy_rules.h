#pragma once
// The proxy a URL goes through under a proxy list and a bypass list in the form that Windows keeps them
// (platform/system_proxy.h describes it).
#include <string>

#include "net/url.h"

namespace net {

struct ProxyChoice {
  std::string host;  // empty: a direct connection
  int port = 80;
};

ProxyChoice ChooseProxy(const std::string& proxyList, const std::string& bypassList, const Url& url);

}  // namespace net
