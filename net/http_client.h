#pragma once
// The HTTP/1.1 client of the update client: GET of an http:// or https:// URL into a sink, directly or
// through a proxy (a CONNECT tunnel for https://), with redirects, session cookies, one Basic authentication retry, status and work events, and
// Disconnect() from a pumped handler. Single-threaded: socket waits are cut into slices of at most
// 250 ms and the caller's pump runs between them. No exception leaves Get().
#include <chrono>
#include <functional>
#include <string>

#include "net/body_sink.h"
#include "net/connection.h"
#include "net/cookie_jar.h"
#include "net/http_result.h"
#include "net/socket.h"
#include "net/tls.h"
#include "net/url.h"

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
  // Offered to the proxy only after it answered 407 with a Basic challenge; no user name: never.
  std::string proxyUserName;
  std::string proxyPassword;
  int maxRedirects = 15;
  int inactivityTimeoutMs = 60000;
  // The whole of one Get(), redirects included, however steadily the bytes trickle in; 0: no limit.
  long long transferTimeoutMs = 0;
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

  HttpSettings settings;
  HttpEvents events;

  // Downloads the body of a 2xx response into the sink. On failure the sink may hold part of the body.
  HttpResult Get(const std::string& url, BodySink& sink, const RangeRequest& range = RangeRequest());
  HttpResult Get(const Url& url, BodySink& sink, const RangeRequest& range = RangeRequest());
  // Makes a running Get() fail at once with kind Stopped; safe from any event or pumped handler.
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
    bool proxyBasicOffered = false;
  };
  using Clock = std::chrono::steady_clock;

  HttpResult Run(Url url, BodySink& sink, const RangeRequest& range);
  HttpResult Request(const Url& url, bool withCredentials, bool withProxyCredentials, const RangeRequest& range,
                     BodySink& sink, Exchange& exchange);
  HttpResult Connect(Socket& socket, const std::string& host, int port);
  // Asks the proxy for a tunnel to the URL's host and port.
  HttpResult OpenTunnel(Connection& connection, const Url& url, bool withProxyCredentials, Exchange& exchange);
  // "Proxy-Authorization: ..." with its line end.
  std::string ProxyAuthorization() const;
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
