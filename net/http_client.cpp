/*
 * Runs one HTTP GET at a time and streams a 2xx body into a BodySink. Get guards against a second
 * concurrent call and sets the overall deadline. Run loops over Request, repeating it after
 * redirects, a Basic challenge from the original origin, or a proxy logon challenge. Request opens
 * a fresh connection (through the proxy, OpenTunnel for https, then TLS), sends the request and
 * feeds the reply to a ResponseParser. All waiting is done in slices of at most kSliceMs, so Pump
 * runs regularly and CheckStop can end the transfer on a stop request or the deadline. Cookies
 * from every response head are kept in cookies_ for later requests.
 */
#include "net/http_client.h"

#include <algorithm>
#include <new>
#include <thread>

#include "net/auth_challenge.h"
#include "net/http_response_parser.h"
#include "net/messages.h"
#include "net/retry_after.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"

namespace net {

using platform::crypto::Base64Encode;

// CR, LF or NUL in a copied value would split or end the header line. The length 3 is given
// because a plain literal would stop at its NUL.
bool CanSendBack(const std::string& headerValue) {
  return headerValue.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

namespace {

// "bytes first-last/total" of a 206 answer; total is -1 for "*".
bool ParseContentRange(const std::string& value, long long& first, long long& total) {
  std::string text = platform::Trim(value);
  if (text.size() < 6 || !platform::SameTextAscii(text.substr(0, 6), "bytes ")) return false;
  long long last = 0;
  size_t at = 6;
  // Reads at most 18 digits, so the value cannot overflow long long. It succeeds only if at least
  // one digit was read and no digit follows, so a 19-digit number fails.
  auto number = [&text, &at](long long& out) {
    size_t start = at;
    out = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 18) out = out * 10 + (text[at++] - '0');
    return at > start && (at == text.size() || text[at] < '0' || text[at] > '9');
  };
  // For example, "bytes 100-199/1000" gives first 100, last 199 and total 1000; "bytes
  // 200-100/1000" fails because last < first.
  if (!number(first) || at >= text.size() || text[at++] != '-' || !number(last) || last < first ||
      at >= text.size() || text[at++] != '/')
    return false;
  if (text.compare(at, std::string::npos, "*") == 0) {
    total = -1;
    return true;
  }
  // Nothing may trail the total, and the last byte must lie inside the file.
  return number(total) && at == text.size() && last < total;
}

// A 2xx head as the sink sees it. False when a 206 does not answer the range that was asked.
bool DescribeBody(const ResponseHead& head, long long expectedLength, const RangeRequest& range, BodyStart& start) {
  // totalLength starts as the length the parser expects for this body. A 206 replaces it with the
  // total from Content-Range.
  start.statusCode = head.statusCode;
  start.totalLength = expectedLength;
  const std::string* etag = head.Find("ETag");
  const std::string* lastModified = head.Find("Last-Modified");
  // A weak ETag may stay the same while the bytes change, so it cannot guard a range.
  if (etag && !etag->empty() && etag->compare(0, 2, "W/") != 0)
    start.validator = *etag;
  else if (lastModified)
    start.validator = *lastModified;
  // One that could not be sent back cannot guard a range: the file cannot be resumed.
  if (!CanSendBack(start.validator)) start.validator.clear();
  // Any other 2xx carries the whole file from byte 0.
  if (head.statusCode != 206) return true;
  const std::string* contentRange = head.Find("Content-Range");
  long long first = 0, total = -1;
  // A 206 is accepted only when a range was asked and it starts exactly at range.from. Bytes from
  // another position would be written into the resumed file at the wrong place.
  if (range.from <= 0 || !contentRange || !ParseContentRange(*contentRange, first, total) || first != range.from)
    return false;
  start.firstByte = first;
  start.totalLength = total;
  return true;
}

// 300 and 304 are not followed; they end as status failures.
bool IsRedirect(int code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

// Where credentials may go: the scheme is part of it, so that they never follow a redirect from
// https:// to http:// on the same host.
std::string Origin(const Url& url) { return (url.secure ? "https://" : "http://") + url.Authority(); }

}  // namespace

HttpResult HttpClient::Get(const std::string& url, BodySink& sink, const RangeRequest& range) {
  Url parsed;
  // A URL that does not parse fails before anything is connected.
  if (!ParseUrl(url, parsed)) return Failure(HttpErrorKind::InvalidUrl, messages::InvalidUrl(Printable(url)));
  return Get(parsed, sink, range);
}

HttpResult HttpClient::Get(const Url& url, BodySink& sink, const RangeRequest& range) {
  // A Get started while one is running, for example from an event callback, fails with Busy
  // instead of sharing the state.
  if (busy_) return Failure(HttpErrorKind::Busy, messages::kBusy);
  busy_ = true;
  stopRequested_ = false;
  lastPump_ = Clock::now();
  // The deadline covers every redirect and retry of this Get. A timeout of 0 or less means no
  // deadline.
  deadline_ = settings.transferTimeoutMs > 0 ? lastPump_ + std::chrono::milliseconds(settings.transferTimeoutMs)
                                             : Clock::time_point::max();
  HttpResult result;
  // Every exception becomes a result, so busy_ is always cleared below.
  try {
    result = Run(url, sink, range);
  } catch (const std::bad_alloc&) {
    result = Failure(HttpErrorKind::OutOfMemory, messages::kOutOfMemory);
  } catch (...) {
    result = Failure(HttpErrorKind::Network, messages::kUnexpected);
  }
  busy_ = false;
  return result;
}

HttpResult HttpClient::Run(Url url, BodySink& sink, const RangeRequest& range) {
  const std::string credentialsOrigin = Origin(url);  // the only place the password may go
  std::string challengedAuthority;                    // set once that origin asked for it
  bool triedCredentials = false;
  AuthScheme proxyScheme = AuthScheme::None;
  int redirects = 0;
  for (;;) {
    Exchange exchange;
    // Basic credentials go only while the current URL has the origin that challenged. After a
    // redirect elsewhere they are left out.
    bool withCredentials = !challengedAuthority.empty() && platform::SameTextAscii(challengedAuthority, Origin(url));
    HttpResult result = Request(url, withCredentials, proxyScheme, range, sink, exchange);
    // A non-empty proxyLogonError ends the Get at once as a proxy authentication failure.
    if (!exchange.proxyLogonError.empty())
      return Failure(HttpErrorKind::ProxyAuthentication,
                     messages::ProxyLogonFailed(ProxyName(), Printable(exchange.proxyLogonError)));
    if (exchange.fromProxy) {
      // On the first proxy 407, a scheme is chosen and the request is repeated. For example,
      // "Negotiate, NTLM" picks Negotiate. A second 407 with a scheme already chosen is reported
      // as a refusal.
      if (proxyScheme == AuthScheme::None) {
        proxyScheme = ChooseAuthScheme(exchange.proxyChallenges, !settings.proxyUserName.empty());
        if (proxyScheme != AuthScheme::None) continue;
      }
      const std::string statusLine = Printable(exchange.statusLine);
      if (proxyScheme == AuthScheme::None)
        return Failure(HttpErrorKind::ProxyAuthentication, messages::ProxyWantsCredentials(ProxyName(), statusLine),
                       exchange.statusCode);
      return Failure(HttpErrorKind::ProxyAuthentication,
                     proxyScheme != AuthScheme::Basic && settings.proxyUserName.empty()
                         ? messages::ProxyRefusedLogon(ProxyName(), SchemeName(proxyScheme), statusLine)
                         : messages::ProxyRefusedCredentials(ProxyName(), statusLine),
                     exchange.statusCode);
    }
    // A transport failure or any 2xx ends the loop; other statuses are examined below.
    if (!result.Ok() || (exchange.statusCode >= 200 && exchange.statusCode < 300)) return result;

    // A redirect without Location falls through to the status failure.
    if (IsRedirect(exchange.statusCode) && !exchange.location.empty()) {
      // With maxRedirects 5, the sixth redirect fails.
      if (++redirects > settings.maxRedirects)
        return Failure(HttpErrorKind::TooManyRedirects, messages::TooManyRedirects(settings.maxRedirects),
                       exchange.statusCode);
      Url next;
      if (!ResolveLocation(url, exchange.location, next))
        return Failure(HttpErrorKind::Malformed, messages::BadRedirect(Printable(exchange.location)),
                       exchange.statusCode);
      // credentialsOrigin is not updated, so the password stays bound to the first origin.
      url = next;
      continue;
    }
    // Basic credentials are tried once, and only on the original origin. A second 401 falls
    // through to the failure below.
    if (exchange.statusCode == 401 && exchange.basicOffered && !triedCredentials &&
        platform::SameTextAscii(Origin(url), credentialsOrigin)) {
      triedCredentials = true;
      challengedAuthority = Origin(url);
      continue;
    }
    // Some proxies refuse credentials with a 401 of their own: the user must learn that the proxy may be
    // the one that refused.
    if (exchange.statusCode == 401 && proxyScheme != AuthScheme::None)
      return Failure(HttpErrorKind::HttpStatus, messages::RefusedThroughProxy(Printable(exchange.statusLine), ProxyName()),
                     exchange.statusCode);
    // retryAfterSeconds is passed on so the caller can decide when to try again.
    HttpResult failure = Failure(HttpErrorKind::HttpStatus, Printable(exchange.statusLine), exchange.statusCode);
    failure.retryAfterSeconds = exchange.retryAfterSeconds;
    return failure;
  }
}

HttpResult HttpClient::Request(const Url& url, bool withCredentials, AuthScheme proxyScheme,
                               const RangeRequest& range, BodySink& sink, Exchange& exchange) {
  bool viaProxy = !settings.proxyHost.empty();
  CookieChannel channel = url.secure ? CookieChannel::Secure : CookieChannel::Plain;
  // Through a tunnel the request is the one the server itself would get.
  bool absoluteForm = viaProxy && !url.secure;

  Connection connection;
  std::string proxyAuthorization;
  // With a proxy, the TCP connection goes to the proxy, not to the URL's host.
  HttpResult result = viaProxy ? Connect(connection.socket, settings.proxyHost, settings.proxyPort)
                               : Connect(connection.socket, url.host, url.port);
  // AnswerProxy may fill proxyAuthorization for the chosen scheme.
  if (result.Ok() && viaProxy) result = AnswerProxy(connection, url, proxyScheme, proxyAuthorization, exchange);
  // Only https goes through a tunnel; plain http is sent to the proxy directly in absolute form.
  if (result.Ok() && viaProxy && url.secure) result = OpenTunnel(connection, url, proxyAuthorization, exchange);
  // TLS is started with the origin host, over the tunnel when a proxy is used.
  if (result.Ok() && url.secure) result = StartTls(connection, url.host);
  if (result.Ok()) {
    // Plain requests to a proxy carry the full URL; all others carry only the target.
    std::string request = "GET " + (absoluteForm ? url.ToString() : url.target) + " HTTP/1.1\r\n";
    request += "Host: " + url.Authority() + "\r\n";
    request += "Accept: " + settings.accept + "\r\n";
    request += "User-Agent: " + settings.userAgent + "\r\n";
    // The Cookie header is chosen by host and target; over plain http, Secure cookies are left
    // out.
    std::string cookie = cookies_.HeaderFor(url.host, url.target, channel);
    if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
    if (withCredentials)
      request += "Authorization: Basic " + Base64Encode(settings.userName + ":" + settings.password) + "\r\n";
    // Proxy credentials go in the request only when the proxy reads it. For a tunnel they were
    // handed to OpenTunnel, and the request to the server leaves them out.
    if (absoluteForm) request += proxyAuthorization;
    // Range is sent only together with a sendable If-Range validator. If the file has changed, the
    // server then sends it whole instead of a wrong piece.
    if (range.from > 0 && !range.ifRange.empty() && CanSendBack(range.ifRange))
      request += "Range: bytes=" + std::to_string(range.from) + "-\r\nIf-Range: " + range.ifRange + "\r\n";
    // One request per connection: the end of the stream can also mark the end of the body, see
    // FinishAtEnd.
    request += "Connection: close\r\n\r\n";
    result = SendAll(connection, request);
  }
  // A failure before the response still closes the socket.
  if (!result.Ok()) {
    CloseConnection(connection);
    return result;
  }

  ResponseParser parser;
  bool wantBody = false;
  bool workBegun = false;
  long long firstByte = 0;  // of a resumed file, added to the work count
  // Large enough that a fast line costs few system calls and work events per megabyte.
  std::vector<char> buffer(128 * 1024);
  // A throttled body is read in pieces of a quarter second's worth, so that it flows evenly.
  const size_t readSize = settings.maxBytesPerSecond > 0
                              ? static_cast<size_t>(std::clamp<long long>(settings.maxBytesPerSecond / 4, 512,
                                                                          static_cast<long long>(buffer.size())))
                              : buffer.size();
  // bodyStarted is reset when the body begins, so the time spent on the head does not count
  // against the throttle.
  Clock::time_point bodyStarted = Clock::now();
  bool done = false;
  while (!done && result.Ok()) {
    // Once the body has started, each read waits for the throttle first. readSize is a quarter of
    // the rate, clamped to 512 to 131072 bytes. For example, 100000 B/s reads 25000 bytes at a
    // time.
    if (workBegun && !Throttle(parser.BodyBytes(), bodyStarted, result)) break;
    long n = ReceiveSome(connection, buffer.data(), readSize, result);
    if (!result.Ok()) break;
    ResponseParser::Status status = ResponseParser::Status::NeedMore;
    // The end of the stream lets the parser decide whether the body is complete or truncated.
    if (n == 0) {
      status = parser.FinishAtEnd();
      done = true;
    }
    size_t offset = 0;
    // Feed can stop at HeadReady partway through the buffer. The loop then feeds the rest of the
    // same buffer again, this time as body.
    while (offset < static_cast<size_t>(n) && status == ResponseParser::Status::NeedMore) {
      size_t used = 0;
      // Until the head is accepted the sink is null, so no bytes reach it early.
      status = parser.Feed(buffer.data() + offset, static_cast<size_t>(n) - offset, wantBody ? &sink : nullptr, used);
      offset += used;
      if (status != ResponseParser::Status::HeadReady) break;
      const ResponseHead& head = parser.Head();
      exchange.statusCode = head.statusCode;
      exchange.statusLine = head.statusLine;
      // Cookies are stored from every response, including redirects and errors, before the status
      // is acted on.
      for (const std::string& value : head.FindAll("Set-Cookie"))
        cookies_.Store(value, url.host, url.target, std::time(nullptr), channel);
      if (head.statusCode < 200 || head.statusCode >= 300) {
        // The body of a redirect, challenge or error is not needed: the connection is closed unread.
        if (const std::string* location = head.Find("Location")) exchange.location = *location;
        exchange.basicOffered = Offers(head.FindAll("WWW-Authenticate"), AuthScheme::Basic);
        // A 407 counts as the proxy's only when the request went to the proxy in absolute form.
        exchange.fromProxy = head.statusCode == 407 && viaProxy && !url.secure;
        exchange.proxyChallenges = head.FindAll("Proxy-Authenticate");
        exchange.retryAfterSeconds = RetryAfterSeconds(head.Find("Retry-After"), head.Find("Date"), platform::UnixTime());
        done = true;
        status = ResponseParser::Status::Done;
        break;
      }
      BodyStart start;
      // A 206 with the wrong or missing Content-Range ends the transfer before the sink sees
      // anything.
      if (!DescribeBody(head, parser.ExpectedLength(), range, start)) {
        result = Failure(HttpErrorKind::Malformed, messages::Malformed("a range that was not asked for"),
                         exchange.statusCode);
        break;
      }
      // The sink may refuse the body, for example when the validator does not match what it holds.
      if (!sink.Begin(start)) {
        result = Failure(HttpErrorKind::SinkFailed, messages::kSinkFailed, exchange.statusCode);
        break;
      }
      if (start.firstByte > 0) Status(messages::Resuming(start.firstByte));
      wantBody = true;
      workBegun = true;
      bodyStarted = Clock::now();
      firstByte = start.firstByte;
      // An unknown total (-1) is reported as 0.
      if (events.workBegin) events.workBegin(std::max(start.totalLength, 0LL));
      // Resetting to NeedMore lets the inner loop feed the rest of the buffer as body.
      status = ResponseParser::Status::NeedMore;
      if (CheckStop(result)) break;
    }
    if (!result.Ok()) break;
    // Statuses other than these (NeedMore) keep the outer loop reading.
    switch (status) {
      case ResponseParser::Status::Done: done = true; break;
      case ResponseParser::Status::Malformed:
        result = Failure(HttpErrorKind::Malformed, messages::Malformed(parser.Error()), exchange.statusCode);
        break;
      case ResponseParser::Status::Truncated:
        result = Failure(HttpErrorKind::ClosedEarly, messages::ClosedEarly(parser.Error()), exchange.statusCode);
        break;
      case ResponseParser::Status::SinkFailed:
        result = Failure(HttpErrorKind::SinkFailed, messages::kSinkFailed, exchange.statusCode);
        break;
      default: break;
    }
    if (result.Ok() && workBegun && n > 0) {
      // Progress is the position in the whole file. For example, resuming at 1000000 with 500 body
      // bytes read reports 1000500.
      if (events.work) events.work(firstByte + static_cast<long long>(parser.BodyBytes()));
      CheckStop(result);
    }
  }
  // workEnd follows workBegin even when the transfer failed or was stopped.
  if (workBegun && events.workEnd) events.workEnd();
  CloseConnection(connection);
  return result;
}

HttpResult HttpClient::Connect(Socket& socket, const std::string& host, int port) {
  HttpResult result;
  // Stop and deadline are checked between the slow steps, so a stop is noticed before each
  // connect.
  Status(messages::Resolving(host));
  if (CheckStop(result)) return result;
  std::vector<Endpoint> endpoints;
  SocketError error;
  // An empty address list with no system text is reported as "no address".
  if (!ResolveHost(host, port, endpoints, error) || endpoints.empty())
    return Failure(HttpErrorKind::Resolve, messages::ResolveFailed(host, error.text.empty() ? "no address" : error.text));
  if (CheckStop(result)) return result;
  // Every address of the name is tried in turn; the last failure is reported.
  for (const Endpoint& endpoint : endpoints) {
    Status(messages::Connecting(endpoint.text, port));
    if (CheckStop(result)) return result;
    error = SocketError();
    Clock::time_point started = Clock::now();
    // The connect is started, then polled for writability. Waiting is done in slices, with idle
    // time counted from the start of this attempt.
    if (socket.StartConnect(endpoint, error)) {
      for (;;) {
        SocketError waitError;
        WaitResult w = socket.WaitWritable(0, waitError);
        if (w == WaitResult::Ready) break;
        if (w == WaitResult::Failed) {
          error = waitError;
          break;
        }
        // A stop, the deadline or the inactivity timeout ends all attempts, not only this address.
        if (!WaitSlice(socket, true, started, result)) {
          socket.Close();
          return result;
        }
      }
      // Writability alone is not success; ConnectResult reports whether the connect actually
      // succeeded.
      if (error.kind == SocketErrorKind::None && socket.ConnectResult(error)) {
        Status(messages::kConnected);
        // A stop noticed right after connecting is still returned as a failure.
        CheckStop(result);
        return result;
      }
    }
    socket.Close();
    // Each failed address overwrites result, so only the last error is returned.
    result = SocketFailure(error, host, port);
  }
  return result;
}

HttpResult HttpClient::SendAll(Connection& connection, const std::string& data) {
  HttpResult result;
  size_t sent = 0;
  Clock::time_point lastActivity = Clock::now();
  while (sent < data.size()) {
    TlsError error;
    long n = connection.Send(data.data() + sent, data.size() - sent, error);
    if (n == TlsSession::kFailed) return ConnectionFailure(error, "");
    // Progress resets the inactivity clock. kWantRead waits for readability; any other
    // non-positive result waits for writability.
    if (n > 0) {
      sent += static_cast<size_t>(n);
      lastActivity = Clock::now();
    } else if (!WaitSlice(connection.socket, n != TlsSession::kWantRead, lastActivity, result)) {
      return result;
    }
  }
  return result;
}

long HttpClient::ReceiveSome(Connection& connection, char* buffer, size_t size, HttpResult& result) {
  // Inactivity is counted from the start of each call.
  Clock::time_point lastActivity = Clock::now();
  for (;;) {
    if (CheckStop(result)) return -1;
    // A steady stream must not starve the window either.
    if (Clock::now() - lastPump_ >= std::chrono::milliseconds(kSliceMs)) {
      Pump();
      if (CheckStop(result)) return -1;
    }
    TlsError error;
    long n = connection.Receive(buffer, size, error);
    // 0 is the end of the stream and is returned like any byte count.
    if (n >= 0) return n;
    if (n == TlsSession::kFailed) {
      result = ConnectionFailure(error, "");
      return -1;
    }
    // TLS may need to write before it can read; kWantWrite waits for writability.
    if (!WaitSlice(connection.socket, n == TlsSession::kWantWrite, lastActivity, result)) return -1;
  }
}

bool HttpClient::WaitSlice(Socket& socket, bool forWrite, Clock::time_point lastActivity, HttpResult& result) {
  if (CheckStop(result)) return false;
  auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastActivity).count();
  // The message rounds milliseconds up to seconds: 2500 ms gives 3 s.
  if (idle >= settings.inactivityTimeoutMs) {
    result = Failure(HttpErrorKind::Timeout, messages::TimedOut((settings.inactivityTimeoutMs + 999) / 1000));
    return false;
  }
  // The extra millisecond keeps a sub-millisecond remainder from becoming a zero wait before the
  // deadline. A past deadline clamps to 0, and CheckStop then reports it.
  const auto untilDeadline =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count() + 1;
  // The wait is the smallest of one slice, the inactivity time left and the time to the deadline.
  int slice = static_cast<int>(
      std::min<long long>({kSliceMs, settings.inactivityTimeoutMs - idle, std::max<long long>(untilDeadline, 0)}));
  SocketError error;
  WaitResult w = forWrite ? socket.WaitWritable(slice, error) : socket.WaitReadable(slice, error);
  if (w == WaitResult::Failed) {
    result = SocketFailure(error, "", 0);
    return false;
  }
  // Pump runs only after a wait that timed out; ReceiveSome also pumps by elapsed time during a
  // steady stream.
  if (w == WaitResult::TimedOut) Pump();
  return !CheckStop(result);
}

bool HttpClient::Throttle(unsigned long long bodyBytes, Clock::time_point bodyStarted, HttpResult& result) {
  if (settings.maxBytesPerSecond <= 0) return true;
  // Each byte has a due time of bodyBytes * 1000 / rate ms after the body began. For example,
  // 250000 bytes at 100000 B/s is due at 2500 ms.
  const auto due = bodyStarted + std::chrono::milliseconds(static_cast<long long>(bodyBytes) * 1000 /
                                                           settings.maxBytesPerSecond);
  // Sleeps in slices with Pump in between, so the window stays responsive and a stop is seen
  // within a slice.
  while (Clock::now() < due) {
    if (CheckStop(result)) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(kSliceMs)));
    Pump();
  }
  return !CheckStop(result);
}

bool HttpClient::Pause(std::chrono::milliseconds duration) {
  const Clock::time_point end = Clock::now() + duration;
  // Only a stop request ends the pause early; the deadline is not checked here.
  while (!stopRequested_ && Clock::now() < end) {
    std::this_thread::sleep_for(std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(kSliceMs)));
    Pump();
  }
  return !stopRequested_;
}

bool HttpClient::CheckStop(HttpResult& result) const {
  if (stopRequested_) {
    // The status code already in result is kept, so a stop or timeout still reports the last HTTP
    // status.
    result = Failure(HttpErrorKind::Stopped, messages::kStopped, result.statusCode);
    return true;
  }
  // A deadline of time_point::max() is never reached.
  if (Clock::now() < deadline_) return false;
  result = Failure(HttpErrorKind::Timeout, messages::TookTooLong((settings.transferTimeoutMs + 999) / 1000),
                   result.statusCode);
  return true;
}

HttpResult HttpClient::SocketFailure(const SocketError& error, const std::string& host, int port) const {
  switch (error.kind) {
    case SocketErrorKind::Refused: return Failure(HttpErrorKind::Refused, messages::Refused(host, port));
    case SocketErrorKind::Reset: return Failure(HttpErrorKind::Reset, messages::kReset);
    case SocketErrorKind::TimedOut:
      return Failure(HttpErrorKind::Timeout, messages::TimedOut((settings.inactivityTimeoutMs + 999) / 1000));
    case SocketErrorKind::Unreachable: return Failure(HttpErrorKind::Unreachable, messages::Unreachable(host));
    default: return Failure(HttpErrorKind::Network, messages::SocketFailure(error.code, error.text));
  }
}

void HttpClient::CloseConnection(Connection& connection) {
  // Closing twice, or closing a connection that never opened, does nothing and reports no status.
  if (!connection.socket.IsOpen()) return;
  Status(messages::kDisconnecting);
  connection.Close();
  Status(messages::kDisconnected);
}

void HttpClient::Status(const std::string& text) {
  if (events.status) events.status(text);
}

void HttpClient::Pump() {
  // lastPump_ is updated even with no pump handler, so ReceiveSome pumps at most once per slice.
  lastPump_ = Clock::now();
  if (events.pump) events.pump();
}

}  // namespace net
