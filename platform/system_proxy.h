#pragma once
// The proxy that the user's own system configuration names for web access, for a program whose proxy
// settings are empty. Windows: the user's Internet settings (static proxy and bypass list, automatic
// configuration script, automatic detection, through winhttp.dll). Natively: the http_proxy, https_proxy
// and no_proxy variables.
#include <string>

namespace platform {

// Both texts in the Windows form, whatever the source:
//   proxy   "host:port" for every scheme, or entries "http=host:port" and "https=host:port" separated by
//           ';' or blanks, several to be tried in order; "DIRECT" for a direct connection; empty: no proxy
//   bypass  host patterns separated by ';' or blanks, '*' as wildcard, "<local>" for names without a dot
struct SystemProxy {
  std::string proxy;
  std::string bypass;
};

// The user's static proxy; an empty proxy when none is set (or the configuration cannot be read).
SystemProxy ReadSystemProxy();

// The proxies for one address. With an automatic configuration script or automatic detection switched on,
// as the system itself evaluates them for this address (Windows runs the script; a client does not);
// when no script is found or it cannot be run, the static proxy, as Windows then uses it (none: direct).
// May block while the system finds and fetches a script.
SystemProxy SystemProxyFor(const std::string& url);

}  // namespace platform
