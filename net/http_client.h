#pragma once
// The HTTP/1.1 client of the update client: GET of an http:// or https:// URL into a sink, directly or
// through a proxy (a CONNECT tunnel for https://), with redirects, session cookies, one Basic authentication retry,
// the proxy's logon (Basic, or NTLM and Negotiate through the system), status and work events, and
// Disconnect() from a pumped handler. Single-threaded: socket waits are cut into slices of at most
// 250 ms and the caller's pump runs between them. No exception leaves Get().
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/body_sink.h"
#include "net/connection.h"
#include "net/cookie_jar.h"
#include "net/http_result.h"
#include "net/http_response_parser.h"
#include "net/auth_challenge.h"
#include "net/socket.h"
#include "net/tls.h"
#include "net/url.h"
#include "platform/logon_handshake.h"

namespace net {

struct HttpSettings {
  std::string proxyHost;  // empty: direct connection
  int proxyPort = 80;
  std::string accept = "text/html, */*";
  std::string userAgent = "Mozilla/3.0 (compatible; Indy Library)";
  std::string userName;
  // Offered only after a Basic challenge, and only to the origin (scheme, host, port) of the URL given
  // to Get(): never to a host that a redirect leads to, never over http:// for an https:// URL.
  std::string password;
  // Offered to the proxy only after it answered 407: with a Basic challenge as they are (no user name:
  // never); with an NTLM or Negotiate one as the identity of the logon, which without a user name is the
  // Windows user's own.
  std::string proxyUserName;
  std::string proxyPassword;
  int maxRedirects = 15;
  int inactivityTimeoutMs = 60000;
  // The whole of one Get(), redirects included, however steadily the bytes trickle in; 0: no limit.
  long long transferTimeoutMs = 0;
  // Bodies are read no faster than this, on average from their start; 0: as fast as they come.
  long long maxBytesPerSecond = 0;
  TlsOptions tls;
};

// Asks for the rest of a file from a byte on, only if it is still the file the validator names (If-Range):
// a server whose file changed, or that cannot send ranges, sends the whole file instead (BodyStart tells).
// A value that a server sent may go back in a request only without CR, LF or NUL: those would end the
// header line and begin another of the server's choosing.
bool CanSendBack(const std::string& headerValue);

struct RangeRequest {
  long long from = 0;    // 0: the whole file
  std::string ifRange;   // the validator of an earlier response; without one no range is asked
};

struct HttpEvents {
  std::function<void(const std::string& text)> status;
  // The size of the whole file (0 when not announced); for a resumed file the count of work events
  // goes on from the position where the range begins.
  std::function<void(long long expectedBytes)> workBegin;
  std::function<void(long long bytesSoFar)> work;
  std::function<void()> workEnd;
  std::function<void()> pump;  // runs between socket wait slices
};

class HttpClient {
 public:
  static constexpr int kSliceMs = 250;

  using LogonStarter = std::function<std::unique_ptr<platform::LogonHandshake>(
      const std::string& package, const std::string& target, const platform::LogonIdentity& identity,
      std::string& error)>;

  HttpSettings settings;
  HttpEvents events;
  // The system's logon packages; tests put a scripted handshake here.
  LogonStarter startLogon = platform::StartLogonHandshake;

  // Downloads the body of a 2xx response into the sink. On failure the sink may hold part of the body.
  HttpResult Get(const std::string& url, BodySink& sink, const RangeRequest& range = RangeRequest());
  HttpResult Get(const Url& url, BodySink& sink, const RangeRequest& range = RangeRequest());
  // Waits, pumping, between two Get() calls; false when Disconnect() was called before or during it.
  bool Pause(std::chrono::milliseconds duration);
  // Makes a running Get() or Pause() fail at once with kind Stopped; safe from any event or pumped handler.
  void Disconnect() { stopRequested_ = true; }
  bool Busy() const { return busy_; }
  CookieJar& Cookies() { return cookies_; }

 private:
  struct Exchange {
    int statusCode = 0;
    std::string statusLine;
    std::string location;
    bool basicOffered = false;
    bool fromProxy = false;  // a 407 of the proxy (also to CONNECT)
    std::vector<std::string> proxyChallenges;  // its Proxy-Authenticate headers
    std::string proxyLogonError;               // why the system could not answer the proxy's logon
    int retryAfterSeconds = -1;
  };
  using Clock = std::chrono::steady_clock;

  HttpResult Run(Url url, BodySink& sink, const RangeRequest& range);
  HttpResult Request(const Url& url, bool withCredentials, AuthScheme proxyScheme, const RangeRequest& range,
                     BodySink& sink, Exchange& exchange);
  HttpResult Connect(Socket& socket, const std::string& host, int port);
  // "host:port" of a CONNECT, an IPv6 address in brackets.
  static std::string TunnelAuthority(const Url& url);
  // Asks the proxy for a tunnel to the URL's host and port.
  // proxyAuthorization: the "Proxy-Authorization: ..." line with its line end, or "".
  HttpResult OpenTunnel(Connection& connection, const Url& url, const std::string& proxyAuthorization,
                        Exchange& exchange);
  // The "Proxy-Authorization" line of the request on this connection to the proxy: Basic as it is; for a
  // logon, the handshake's first legs run here, on the same connection, and the line carries the last token.
  HttpResult AnswerProxy(Connection& connection, const Url& url, AuthScheme scheme, std::string& authorization,
                         Exchange& exchange);
  // The request of one leg of the handshake: a CONNECT for https://, else the GET itself; kept alive.
  std::string LogonLeg(const Url& url, const std::string& authorization) const;
  // A whole answer of the proxy with its body read and dropped, so that the connection can go on.
  HttpResult ReadProxyAnswer(Connection& connection, ResponseHead& head);
  std::string ProxyName() const;
  // The TLS handshake and certificate checks, pumped like every other wait.
  HttpResult StartTls(Connection& connection, const std::string& host);
  HttpResult SendAll(Connection& connection, const std::string& data);
  // Bytes received (0 at the end of the stream) or an error in `result`.
  long ReceiveSome(Connection& connection, char* buffer, size_t size, HttpResult& result);
  HttpResult ConnectionFailure(const TlsError& error, const std::string& host) const;
  // Waits one slice; false with `result` set on failure, stop or timeout.
  bool WaitSlice(Socket& socket, bool forWrite, Clock::time_point lastActivity, HttpResult& result);
  // Also fails a transfer that has run past its whole time.
  bool CheckStop(HttpResult& result) const;
  // Holds the reading of a body back to maxBytesPerSecond; false with `result` set on stop or timeout.
  bool Throttle(unsigned long long bodyBytes, Clock::time_point bodyStarted, HttpResult& result);
  HttpResult SocketFailure(const SocketError& error, const std::string& host, int port) const;
  void CloseConnection(Connection& connection);
  void Status(const std::string& text);
  void Pump();

  CookieJar cookies_;
  bool busy_ = false;
  bool stopRequested_ = false;
  Clock::time_point lastPump_;
  Clock::time_point deadline_;
};

}  // namespace net
