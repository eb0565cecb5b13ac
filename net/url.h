#pragma once
// Plain-HTTP URLs: parsing, the request target, and resolving a redirect's Location against the current URL.
#include <string>
#include <string_view>

namespace net {

struct Url {
  std::string host;  // as written, without brackets for an IPv6 literal
  int port = 80;
  std::string target = "/";  // path and query, fragment removed, unsafe bytes percent-encoded

  // "host" or "host:port" as the Host header and the cookie jar see it.
  std::string Authority() const;
  std::string ToString() const;
};

// False for anything but an absolute "http://" URL with a valid host and port.
bool ParseUrl(std::string_view text, Url& url);

// Resolves a Location header value (absolute, network-path, absolute-path or relative reference).
bool ResolveLocation(const Url& base, std::string_view location, Url& resolved);

}  // namespace net
