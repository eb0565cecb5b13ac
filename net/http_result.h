#pragma once
// What one HTTP request came to: the network layer's failure shape. Expected failures (a refused
// connection, an error status, a stop) are values of this type, never exceptions.
#include <string>
#include <string_view>
#include <utility>

namespace net {

enum class HttpErrorKind {
  None,
  InvalidUrl,
  Busy,         // Get() called while another Get() runs
  Resolve,
  Refused,
  Reset,
  Timeout,
  Unreachable,
  Network,      // any other socket failure
  Stopped,      // Disconnect() was called
  HttpStatus,   // the server answered with an error status
  Malformed,
  ClosedEarly,  // the connection ended inside the response
  TooManyRedirects,
  SinkFailed,
  OutOfMemory,
  Certificate,  // the server's certificate failed a check
  Tls,          // any other failure to set up TLS
  ProxyAuthentication,  // the proxy wants credentials, or refused the ones of the settings
};

struct HttpResult {
  HttpErrorKind kind = HttpErrorKind::None;
  int statusCode = 0;     // of the last response, 0 when none arrived
  std::string errorText;  // readable English; for HttpStatus the status line
  int retryAfterSeconds = -1;  // of an error answer with a Retry-After (seconds or a date), else -1
  bool Ok() const { return kind == HttpErrorKind::None; }
};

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
