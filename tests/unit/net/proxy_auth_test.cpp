// A proxy that answers 407: one retry with the Basic credentials of the settings, to the proxy only, and
// a Czech error that names the proxy when it still refuses.
#include <gtest/gtest.h>

#include "net/http_client.h"
#include "net/messages.h"
#include "tests/support/script_server.h"

using net::HttpClient;
using net::HttpErrorKind;
using test::HeaderOf;
using test::RequestLine;
using test::ScriptConnection;
using test::ScriptServer;

namespace {

// A 407 that offers only Basic, with an empty body so each response ends at once.
const char kChallenge[] =
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"firma\"\r\nContent-Length: 0\r\n\r\n";

// Builds a client that sends through the script server as its proxy with the given proxy user and
// password; in the cases below an empty user means no retry.
HttpClient ThroughProxy(const ScriptServer& proxy, const std::string& user, const std::string& password) {
  HttpClient client;
  client.settings.proxyHost = "127.0.0.1";
  client.settings.proxyPort = proxy.Port();
  client.settings.proxyUserName = user;
  client.settings.proxyPassword = password;
  return client;
}

}  // namespace

TEST(ProxyAuthentication, RetriedOnceWithBasicCredentials) {
  // The proxy accepts one exact Proxy-Authorization value and challenges every other request, so
  // wrong credentials end in a second 407.
  ScriptServer proxy([](ScriptConnection& c) {
    if (HeaderOf(c.Request(), "Proxy-Authorization") == "Basic amFuOnRham7DqQ==")
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    else
      c.Send(kChallenge);
  });
  const std::string proxyName = "127.0.0.1:" + std::to_string(proxy.Port());
  // requests is how many requests the proxy should log for the case: 2 for a challenge and one
  // retry, 1 when there is no user and so no retry.
  const struct {
    const char* user;
    const char* password;
    bool ok;
    size_t requests;
    std::string text;
  } cases[] = {
      {"jan", "tajné", true, 2, ""},
      {"jan", "spatne", false, 2, net::messages::ProxyRefusedCredentials(proxyName, "HTTP/1.1 407 Proxy Authentication Required")},
      {"", "tajné", false, 1, net::messages::ProxyWantsCredentials(proxyName, "HTTP/1.1 407 Proxy Authentication Required")},
  };
  // The proxy's request log grows across cases, so seen marks where the current case's requests
  // begin.
  size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + ":" + c.password);
    HttpClient client = ThroughProxy(proxy, c.user, c.password);
    net::StringSink sink;
    net::HttpResult r = client.Get("http://update.zorvo.cz/a.ini", sink);
    EXPECT_EQ(r.Ok(), c.ok) << r.errorText;
    if (c.ok) {
      EXPECT_EQ(sink.text, "ok");
    } else {
      EXPECT_EQ(r.kind, HttpErrorKind::ProxyAuthentication);
      EXPECT_EQ(r.statusCode, 407);
      EXPECT_EQ(r.errorText, c.text);
    }
    const std::vector<std::string> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), seen + c.requests);
    // The first request of each case carries no Proxy-Authorization, since credentials are only
    // sent after a challenge.
    EXPECT_EQ(HeaderOf(requests[seen], "Proxy-Authorization"), "") << "never sent before the challenge";
    // The last request never carries Authorization, so the proxy's credentials never reach the
    // origin server.
    EXPECT_EQ(HeaderOf(requests.back(), "Authorization"), "") << "the proxy's credentials are not the server's";
    seen = requests.size();
  }
  // The message built for a missing user contains the proxy's host:port.
  EXPECT_NE(net::messages::ProxyWantsCredentials(proxyName, "x").find(proxyName), std::string::npos);
}

TEST(ProxyAuthentication, NoRetryWithoutAnAnswerableChallengeOrWithoutAProxy) {
  ScriptServer server([](ScriptConnection& c) {
    // Only Digest is offered, which Basic credentials cannot answer, so exactly one request is
    // logged.
    c.Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Digest realm=\"x\"\r\nContent-Length: 0\r\n\r\n");
  });
  HttpClient viaProxy = ThroughProxy(server, "jan", "x");
  net::StringSink sink;
  EXPECT_EQ(viaProxy.Get("http://update.zorvo.cz/a.ini", sink).kind, HttpErrorKind::ProxyAuthentication);
  EXPECT_EQ(server.Requests().size(), 1u);

  // A server that answers 407 itself is no proxy: its status is all there is.
  HttpClient direct;
  // No proxy host is set, so the user name alone causes no retry, and a 407 from the origin is
  // reported as a plain HttpStatus error.
  direct.settings.proxyUserName = "jan";
  net::HttpResult r = direct.Get("http://127.0.0.1:" + std::to_string(server.Port()) + "/a.ini", sink);
  EXPECT_EQ(r.kind, HttpErrorKind::HttpStatus);
  // One request from each client: the direct one was not retried either.
  EXPECT_EQ(server.Requests().size(), 2u);
}

// An https URL goes through CONNECT. The first CONNECT is challenged, the second carries Basic
// credentials and is refused with 403, and that status line ends up in TunnelRefused.
TEST(ProxyAuthentication, TunnelAsksAgainWithCredentials) {
  ScriptServer proxy([](ScriptConnection& c) {
    if (HeaderOf(c.Request(), "Proxy-Authorization").empty())
      c.Send(kChallenge);
    else
      c.Send("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
  });
  HttpClient client = ThroughProxy(proxy, "jan", "tajné");
  net::StringSink sink;
  net::HttpResult r = client.Get("https://update.zorvo.cz/a.ini", sink);
  EXPECT_EQ(r.errorText, net::messages::TunnelRefused("HTTP/1.1 403 Forbidden"));
  const std::vector<std::string> requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The retry is again a CONNECT to port 443, not the GET carried inside the tunnel.
  EXPECT_EQ(RequestLine(requests[1]), "CONNECT update.zorvo.cz:443 HTTP/1.1");
  EXPECT_EQ(HeaderOf(requests[1], "Proxy-Authorization"), "Basic amFuOnRham7DqQ==");
}
