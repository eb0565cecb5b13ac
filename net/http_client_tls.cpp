// The HTTP client's part of https://: the proxy tunnel, the pumped TLS handshake and the texts of its
// failures.
#include <cstdlib>

#include "net/http_client.h"
#include "net/messages.h"
#include "platform/text.h"

namespace net {
namespace {

// Caps the CONNECT answer's head at 16 KiB; the check before each read stops it at exactly this
// many bytes.
constexpr size_t kMaxTunnelHead = 16 * 1024;

}  // namespace

// A host containing ':' can only be an IPv6 literal, so it is bracketed to keep its colons apart
// from the port: host "::1", port 443 gives "[::1]:443"; "example.org" gives "example.org:443".
std::string HttpClient::TunnelAuthority(const Url& url) {
  return (url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
}

HttpResult HttpClient::OpenTunnel(Connection& connection, const Url& url, const std::string& proxyAuthorization,
                                  Exchange& exchange) {
  const std::string authority = TunnelAuthority(url);
  // proxyAuthorization is either empty or a whole line with its CRLF, so the lone "\r\n" after it
  // always ends the head.
  HttpResult result = SendAll(connection, "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority +
                                              "\r\nUser-Agent: " + settings.userAgent + "\r\n" +
                                              proxyAuthorization + "\r\n");
  if (!result.Ok()) return result;
  // The proxy's answer ends with its blank line; nothing of the server's follows before our hello.
  std::string head;
  char byte = 0;
  // One byte per read leaves anything past the blank line in the socket for the TLS session that
  // follows.
  while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
    if (head.size() >= kMaxTunnelHead) return Failure(HttpErrorKind::Malformed, messages::Malformed("proxy answer too long"));
    long n = ReceiveSome(connection, &byte, 1, result);
    if (!result.Ok()) return result;
    if (n == 0) return Failure(HttpErrorKind::ClosedEarly, messages::ClosedEarly("no answer to CONNECT"));
    head += byte;
  }
  std::string statusLine = head.substr(0, head.find("\r\n"));
  int code = 0;
  // For "HTTP/1.1 200 Connection established", byte 8 is the space and atoi reads "200" from
  // offset 9; the size check keeps three digits in range. Any other shape, or a code that reads as
  // 0, stays 0.
  if (statusLine.compare(0, 5, "HTTP/") == 0 && statusLine.size() >= 12 && statusLine[8] == ' ')
    code = std::atoi(statusLine.c_str() + 9);
  if (code == 0) return Failure(HttpErrorKind::Malformed, messages::Malformed("bad status line from the proxy"));
  if (code == 407) {
    exchange.statusCode = code;
    exchange.statusLine = statusLine;
    exchange.fromProxy = true;
    // Walks the header lines after the status line: each CRLF found starts the next line. It stops
    // when a CRLF is the last two bytes, so the blank closing line is seen once as an empty line
    // and skipped.
    for (size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size(); at = head.find("\r\n", at + 2)) {
      const std::string line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
      const size_t colon = line.find(':');
      if (colon != std::string::npos && platform::SameTextAscii(line.substr(0, colon), "Proxy-Authenticate"))
        exchange.proxyChallenges.push_back(platform::Trim(line.substr(colon + 1)));
    }
  }
  // A 407 also fails here; the caller finds its status and challenges in `exchange`.
  if (code < 200 || code >= 300)
    return Failure(HttpErrorKind::HttpStatus, messages::TunnelRefused(Printable(statusLine)), code);
  return result;
}

HttpResult HttpClient::StartTls(Connection& connection, const std::string& host) {
  HttpResult result;
  TlsError error;
  connection.tls = TlsSession::Create(connection.socket, host, settings.tls, error);
  if (!connection.tls) return ConnectionFailure(error, host);
  Clock::time_point started = Clock::now();
  for (;;) {
    if (CheckStop(result)) return result;
    // Pumps at most once per slice, with a stop check on either side, so a Disconnect() from the
    // pump takes effect before the next handshake step.
    if (Clock::now() - lastPump_ >= std::chrono::milliseconds(kSliceMs)) {
      Pump();
      if (CheckStop(result)) return result;
    }
    long step = connection.tls->Handshake(error);
    if (step == 1) return result;
    if (step == TlsSession::kFailed) return ConnectionFailure(error, host);
    // Handshake() returns 1 when done; otherwise it says whether it waits to write or to read.
    // Passing `started` as the last activity makes WaitSlice measure from the handshake's start,
    // not from its latest step.
    if (!WaitSlice(connection.socket, step == TlsSession::kWantWrite, started, result)) return result;
  }
}

HttpResult HttpClient::ConnectionFailure(const TlsError& error, const std::string& host) const {
  switch (error.problem) {
    case TlsProblem::Untrusted:
      return Failure(HttpErrorKind::Certificate, messages::CertificateUntrusted(host, Printable(error.detail)));
    case TlsProblem::WrongName:
      return Failure(HttpErrorKind::Certificate, messages::CertificateWrongName(host, Printable(error.detail)));
    case TlsProblem::Expired:
      return Failure(HttpErrorKind::Certificate, messages::CertificateExpired(host, Printable(error.detail)));
    case TlsProblem::Handshake:
      // Without a host name the failure came after the handshake, inside the data.
      return Failure(HttpErrorKind::Tls, host.empty() ? messages::TlsBroken(Printable(error.detail))
                                                      : messages::TlsFailed(host, Printable(error.detail)));
    // Every other problem is a socket error, reported without host or port.
    default: return SocketFailure(error.socketError, "", 0);
  }
}

}  // namespace net
