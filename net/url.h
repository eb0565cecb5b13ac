#pragma once
// http:// and https:// URLs: parsing, the request target, and resolving a redirect's Location against the current URL.
#include <string>
#include <string_view>

namespace net {

struct Url {
  bool secure = false;  // https://
  std::string host;  // as written, without brackets for an IPv6 literal
  int port = 80;
  std::string target = "/";  // path and query, fragment removed, unsafe bytes percent-encoded

  int DefaultPort() const { return secure ? 443 : 80; }
  // "host" or "host:port" (port left out when it is the scheme's default) as the Host header sees it.
  std::string Authority() const;
  std::string ToString() const;
};

// False for anything but an absolute "http://" or "https://" URL with a valid host and port.
bool ParseUrl(std::string_view text, Url& url);

// Resolves a Location header value (absolute, network-path, absolute-path or relative reference).
bool ResolveLocation(const Url& base, std::string_view location, Url& resolved);

}  // namespace net
