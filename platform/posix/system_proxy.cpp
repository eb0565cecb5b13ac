#include "platform/system_proxy.h"

#include <cstdlib>

#include "platform/text.h"

namespace platform {
namespace {

// The variable in lower case, as tools mostly set it, else in upper case.
std::string Variable(const char* lower, const char* upper) {
  const char* value = std::getenv(lower);
  if (!value || !*value) value = upper ? std::getenv(upper) : nullptr;
  return value ? Trim(value) : std::string();
}

// "http://user:password@host:port/" as "host:port"; a missing port is 1080, as the tools that read the
// variable take it.
std::string HostAndPort(std::string value) {
  const size_t scheme = value.find("://");
  if (scheme != std::string::npos) value = value.substr(scheme + 3);
  value = value.substr(0, value.find('/'));
  const size_t at = value.rfind('@');
  if (at != std::string::npos) value = value.substr(at + 1);
  if (value.empty()) return value;
  const size_t bracket = value.rfind(']');
  const size_t colon = value.rfind(':');
  const bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
  return hasPort ? value : value + ":1080";
}

}  // namespace

SystemProxy ReadSystemProxy() {
  SystemProxy proxy;
  const std::string http = HostAndPort(Variable("http_proxy", nullptr));  // HTTP_PROXY is not trusted (CGI)
  const std::string https = HostAndPort(Variable("https_proxy", "HTTPS_PROXY"));
  if (!http.empty()) proxy.proxy = "http=" + http;
  if (!https.empty()) proxy.proxy += (proxy.proxy.empty() ? "" : ";") + std::string("https=") + https;
  // "example.cz" and ".example.cz" both stand for the domain and every name below it.
  const std::string noProxy = Variable("no_proxy", "NO_PROXY");
  for (size_t at = 0; at <= noProxy.size();) {
    size_t comma = noProxy.find(',', at);
    if (comma == std::string::npos) comma = noProxy.size();
    std::string entry = Trim(noProxy.substr(at, comma - at));
    at = comma + 1;
    if (entry.empty()) continue;
    if (!proxy.bypass.empty()) proxy.bypass += ';';
    if (entry == "*") {
      proxy.bypass += entry;
      continue;
    }
    if (entry[0] == '.') entry = entry.substr(1);
    proxy.bypass += entry + ";*." + entry;
  }
  return proxy;
}

// The variables know no script: the same proxy for every address.
SystemProxy SystemProxyFor(const std::string&) { return ReadSystemProxy(); }

}  // namespace platform
