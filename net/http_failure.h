#pragma once
// Helpers of the HTTP client's source files for building failure results.
#include <string>
#include <string_view>
#include <vector>

#include "net/http_client.h"

namespace net {

std::string Base64(std::string_view in);
// Whether one of these challenge headers offers Basic authentication.
bool OffersBasic(const std::vector<std::string>& challenges);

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
