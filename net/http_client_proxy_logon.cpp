// The HTTP client's answer to a proxy that asks who is there: Basic from the settings, or the logon of
// NTLM and Negotiate, whose legs must all run on the one connection that the proxy authenticates.
#include "net/http_client.h"
#include "net/http_result.h"
#include "net/messages.h"
#include "platform/crypto.h"

namespace net {
namespace {

// NTLM needs one leg before its last token; a Kerberos exchange with more is not expected from a proxy.
constexpr int kMaxLogonLegs = 3;
// Error pages of proxies are a few kilobytes; a body beyond this is not a proxy's answer to a logon leg.
constexpr unsigned long long kMaxProxyAnswerBody = 256 * 1024;

std::string AuthorizationLine(AuthScheme scheme, const std::string& credentials) {
  return std::string("Proxy-Authorization: ") + SchemeName(scheme) + " " + credentials + "\r\n";
}

}  // namespace

std::string HttpClient::ProxyName() const { return settings.proxyHost + ":" + std::to_string(settings.proxyPort); }

HttpResult HttpClient::AnswerProxy(Connection& connection, const Url& url, AuthScheme scheme, std::string& authorization,
                                   Exchange& exchange) {
  HttpResult result;
  if (scheme == AuthScheme::None) return result;
  if (scheme == AuthScheme::Basic) {
    authorization =
        AuthorizationLine(scheme, platform::crypto::Base64Encode(settings.proxyUserName + ":" + settings.proxyPassword));
    return result;
  }
  std::string error, token;
  bool more = false;
  std::unique_ptr<platform::LogonHandshake> handshake;
  if (startLogon)
    handshake = startLogon(SchemeName(scheme), "HTTP/" + settings.proxyHost,
                           platform::LogonIdentity{settings.proxyUserName, settings.proxyPassword}, error);
  if (!handshake || !handshake->Next("", token, more, error)) {
    exchange.proxyLogonError = error.empty() ? std::string("no ") + SchemeName(scheme) + " logon" : error;
    return Failure(HttpErrorKind::ProxyAuthentication, error);
  }
  for (int leg = 0; more; ++leg) {
    if (leg == kMaxLogonLegs) return Failure(HttpErrorKind::Malformed, messages::Malformed("endless proxy logon"));
    result = SendAll(connection, LogonLeg(url, AuthorizationLine(scheme, platform::crypto::Base64Encode(token))));
    ResponseHead head;
    if (result.Ok()) result = ReadProxyAnswer(connection, head);
    if (!result.Ok()) return result;
    std::string challenge;
    const std::vector<std::string> challenges = head.FindAll("Proxy-Authenticate");
    if (head.statusCode != 407 || !platform::crypto::Base64Decode(ChallengeToken(challenges, scheme), challenge) ||
        challenge.empty()) {
      // The proxy refused the logon (or broke it off): the caller reports its answer.
      exchange.statusCode = head.statusCode;
      exchange.statusLine = head.statusLine;
      exchange.fromProxy = true;
      exchange.proxyChallenges = challenges;
      return Failure(HttpErrorKind::ProxyAuthentication, Printable(head.statusLine), head.statusCode);
    }
    if (!handshake->Next(challenge, token, more, error)) {
      exchange.proxyLogonError = error;
      return Failure(HttpErrorKind::ProxyAuthentication, error);
    }
  }
  authorization = AuthorizationLine(scheme, platform::crypto::Base64Encode(token));
  return result;
}

std::string HttpClient::LogonLeg(const Url& url, const std::string& authorization) const {
  if (url.secure) {
    const std::string authority = TunnelAuthority(url);
    return "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\nUser-Agent: " + settings.userAgent +
           "\r\n" + authorization + "Proxy-Connection: keep-alive\r\n\r\n";
  }
  return "GET " + url.ToString() + " HTTP/1.1\r\nHost: " + url.Authority() + "\r\nAccept: " + settings.accept +
         "\r\nUser-Agent: " + settings.userAgent + "\r\n" + authorization + "Proxy-Connection: keep-alive\r\n\r\n";
}

HttpResult HttpClient::ReadProxyAnswer(Connection& connection, ResponseHead& head) {
  HttpResult result;
  ResponseParser parser;
  ResponseParser::Status status = ResponseParser::Status::NeedMore;
  char buffer[4096];
  size_t used = 0;
  // The head byte by byte: after the answer to a CONNECT the connection may belong to the tunnel.
  while (status == ResponseParser::Status::NeedMore) {
    long n = ReceiveSome(connection, buffer, 1, result);
    if (!result.Ok()) return result;
    status = n == 0 ? parser.FinishAtEnd() : parser.Feed(buffer, 1, nullptr, used);
  }
  if (status == ResponseParser::Status::HeadReady) {
    head = parser.Head();
    if (head.statusCode != 407) return result;
    // A challenge's body is read to its end, so that the next leg finds the connection clean.
    status = parser.Feed(buffer, 0, nullptr, used);
    while (status == ResponseParser::Status::NeedMore) {
      long n = ReceiveSome(connection, buffer, sizeof buffer, result);
      if (!result.Ok()) return result;
      status = n == 0 ? parser.FinishAtEnd() : parser.Feed(buffer, static_cast<size_t>(n), nullptr, used);
      if (parser.BodyBytes() > kMaxProxyAnswerBody)
        return Failure(HttpErrorKind::Malformed, messages::Malformed("proxy answer too long"));
      if (status == ResponseParser::Status::Done && n > 0 && used != static_cast<size_t>(n))
        return Failure(HttpErrorKind::Malformed, messages::Malformed("bytes after the proxy's answer"));
    }
    // A body that ran until the close leaves no connection for the next leg.
    if (status == ResponseParser::Status::Done && parser.ExpectedLength() < 0 &&
        !parser.Head().Find("Transfer-Encoding"))
      return Failure(HttpErrorKind::ClosedEarly, messages::ClosedEarly("the proxy closed the connection during the logon"));
  }
  if (status == ResponseParser::Status::Done) return result;
  if (status == ResponseParser::Status::Truncated)
    return Failure(HttpErrorKind::ClosedEarly, messages::ClosedEarly("the proxy closed the connection during the logon"));
  return Failure(HttpErrorKind::Malformed, messages::Malformed(parser.Error()));
}

}  // namespace net
