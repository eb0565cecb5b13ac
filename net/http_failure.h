#pragma once
// Helpers of the HTTP client's source files for building failure results.
#include <string>
#include <string_view>

#include "net/http_client.h"

namespace net {

inline HttpResult Failure(HttpErrorKind kind, std::string text, int statusCode = 0) {
  HttpResult r;
  r.kind = kind;
  r.errorText = std::move(text);
  r.statusCode = statusCode;
  return r;
}

// A server's text shown in a dialog: control characters replaced, length bounded.
inline std::string Printable(std::string_view text) {
  std::string out(text.substr(0, 200));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

}  // namespace net
