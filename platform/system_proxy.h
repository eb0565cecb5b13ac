#pragma once
// The proxy that the user's own system configuration names for web access, for a program whose proxy
// settings are empty. Windows: the user's Internet settings (static proxy and bypass list, through
// winhttp.dll). Natively: the http_proxy, https_proxy and no_proxy variables.
#include <string>

namespace platform {

// Both texts in the Windows form, whatever the source:
//   proxy   "host:port" for every scheme, or entries "http=host:port" and "https=host:port" separated by
//           ';' or blanks; empty: no proxy
//   bypass  host patterns separated by ';' or blanks, '*' as wildcard, "<local>" for names without a dot
struct SystemProxy {
  std::string proxy;
  std::string bypass;
};

// The user's static proxy; an empty proxy when none is set (or the configuration cannot be read).
SystemProxy ReadSystemProxy();

}  // namespace platform
