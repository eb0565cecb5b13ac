// A proxy that asks for the Windows logon (NTLM, Negotiate): the scheme chosen from its challenges, the
// handshake's legs on one connection with each challenge's body read away, the identity of [Proxy] used
// when it is set, and the Czech errors naming the proxy. The security package is scripted here; the real
// one meets a real proxy in squid_logon_test.
#include <gtest/gtest.h>

#include "net/http_client.h"
#include "net/messages.h"
#include "net/auth_challenge.h"
#include "platform/crypto.h"
#include "tests/support/script_server.h"

using net::HttpClient;
using net::HttpErrorKind;
using net::AuthScheme;
using test::HeaderOf;
using test::RequestLine;
using test::ScriptConnection;
using test::ScriptServer;

namespace {

// NTLM's shape: a first token, the server's challenge, a last token that names the challenge it answers.
class ScriptedHandshake : public platform::LogonHandshake {
 public:
  // An empty challenge is the first leg, answered with the token "first" and more = true. The
  // challenge "bad" fails with an error string that the client must pass into ProxyLogonFailed.
  // Any other challenge yields "last-for-" plus that challenge with more = false, so the proxy can
  // check that the last token answers its own challenge.
  bool Next(const std::string& challenge, std::string& token, bool& more, std::string& error) override {
    if (challenge.empty()) {
      token = "first";
      more = true;
      return true;
    }
    if (challenge == "bad") {
      error = "SEC_E_INVALID_TOKEN";
      return false;
    }
    token = "last-for-" + challenge;
    more = false;
    return true;
  }
};

// The arguments startLogon received, one entry for each handshake the client began.
struct Started {
  std::string package, target, user, password;
};

// startLogon is replaced, so each call records its package, target and identity and returns a
// ScriptedHandshake. started is captured by reference and must outlive every Get on the returned
// client.
HttpClient ThroughProxy(const ScriptServer& proxy, std::vector<Started>& started, const std::string& user = "",
                        const std::string& password = "") {
  HttpClient client;
  client.settings.proxyHost = "127.0.0.1";
  client.settings.proxyPort = proxy.Port();
  client.settings.proxyUserName = user;
  client.settings.proxyPassword = password;
  client.startLogon = [&started](const std::string& package, const std::string& target,
                                 const platform::LogonIdentity& identity, std::string&) {
    started.push_back({package, target, identity.user, identity.password});
    return std::make_unique<ScriptedHandshake>();
  };
  return client;
}

// Tokens travel base64-encoded in the headers, so the proxy script builds its expected values with
// this.
std::string B64(const std::string& text) { return platform::crypto::Base64Encode(text); }

// Offers Basic, with a comma inside the quoted realm, and NTLM, then sends a 9-byte body and
// closes the connection, so the handshake has to start on a new connection.
const char kOffer[] =
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"firma, a.s.\"\r\n"
    "Proxy-Authenticate: NTLM\r\nContent-Length: 9\r\nConnection: close\r\n\r\nno entry.";

// The first connection gets the offer; on the second the proxy challenges the first token with a chunked
// body, then judges the last token on the same connection.
ScriptServer NtlmProxy(const std::string& challenge, bool acceptLast) {
  return ScriptServer([challenge, acceptLast](ScriptConnection& c) {
    // Index 0 is the first connection, which only receives the offer.
    if (c.Index() == 0) {
      c.Send(kOffer);
      return;
    }
    // A second connection whose request lacks the first NTLM token gets no answer at all.
    if (HeaderOf(c.Request(), "Proxy-Authorization") != "NTLM " + B64("first")) return;
    // The challenge comes with a chunked body that the client must read to its end before it sends
    // the last leg on this connection.
    c.Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM " + B64(challenge) +
           "\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nwait.\r\n0\r\n\r\n");
    // The last leg is awaited on the same connection; if the client opened a new one, the request
    // checked here would never come.
    const std::string last = c.NextRequest();
    // A rejection is a bare NTLM offer with no token, which the client must treat as refusal
    // rather than a new handshake.
    if (acceptLast && HeaderOf(last, "Proxy-Authorization") == "NTLM " + B64("last-for-" + challenge))
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    else
      c.Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\nContent-Length: 0\r\n\r\n");
  });
}

}  // namespace

// Negotiate wins over NTLM and NTLM over Basic, names are compared without case, and one header
// can list several schemes separated by commas. Basic is chosen only when there is a user, and
// words inside a quoted realm or near names such as NTLMv2 never count. ChallengeToken returns the
// text after the NTLM scheme, or empty when there is none.
TEST(ProxyLogon, SchemeChosenFromTheChallenges) {
  const struct {
    std::vector<std::string> challenges;
    bool haveUser;
    AuthScheme chosen;
    std::string ntlmToken;
  } cases[] = {
      {{"Basic realm=\"x\"", "NTLM"}, false, AuthScheme::Ntlm, ""},
      {{"Basic realm=\"x\"", "NTLM"}, true, AuthScheme::Ntlm, ""},
      {{"NTLM", "Negotiate"}, false, AuthScheme::Negotiate, ""},
      {{"negotiate, ntlm TlRMTVNT"}, false, AuthScheme::Negotiate, "TlRMTVNT"},
      {{"Basic realm=\"NTLM, Negotiate\""}, true, AuthScheme::Basic, ""},
      {{"Basic realm=\"x\""}, false, AuthScheme::None, ""},
      {{"NTLMv2", "Digest realm=\"x\""}, true, AuthScheme::None, ""},
      {{"NTLM TlRMTVNTUAACAAAA=="}, false, AuthScheme::Ntlm, "TlRMTVNTUAACAAAA=="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.challenges[0]);
    EXPECT_EQ(net::ChooseAuthScheme(c.challenges, c.haveUser), c.chosen);
    EXPECT_EQ(net::ChallengeToken(c.challenges, AuthScheme::Ntlm), c.ntlmToken);
  }
}

// A server's 401 is read by the same parser: Basic counts only as a scheme, never inside a quoted realm.
TEST(ProxyLogon, BasicOfferedByAServersChallenges) {
  // A tab separates a scheme from its parameters like a space, a longer word such as Basicx is not
  // Basic, and an empty list offers nothing.
  const struct {
    std::vector<std::string> challenges;
    bool basic;
  } cases[] = {
      {{"Basic realm=\"x\""}, true},
      {{"basic"}, true},
      {{"Negotiate, Basic realm=\"Zorvo\""}, true},
      {{"Digest realm=\"x\"", "Basic\trealm=\"y\""}, true},
      {{"Digest realm=\"a basic b\""}, false},
      {{"Basicx realm=\"x\"", "NTLM"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.challenges.empty() ? std::string("(none)") : c.challenges[0]);
    EXPECT_EQ(net::Offers(c.challenges, AuthScheme::Basic), c.basic);
  }
}

TEST(ProxyLogon, HandshakeOnOneConnectionWithTheUsersLogonOrTheSettings) {
  // Both an empty identity and the settings' user and password must reach startLogon unchanged.
  for (const std::string user : {"", "FIRMA\\jan"}) {
    SCOPED_TRACE(user);
    ScriptServer proxy = NtlmProxy("challenge-1", true);
    std::vector<Started> started;
    HttpClient client = ThroughProxy(proxy, started, user, user.empty() ? "" : "tajné");
    net::StringSink sink;
    net::HttpResult r = client.Get("http://update.zorvo.cz/a.ini", sink);
    ASSERT_TRUE(r.Ok()) << r.errorText;
    EXPECT_EQ(sink.text, "ok");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].package, "NTLM");
    // The target is "HTTP/" and the proxy host without its port, and only one handshake is started
    // for the whole request.
    EXPECT_EQ(started[0].target, "HTTP/127.0.0.1");
    EXPECT_EQ(started[0].user, user);
    EXPECT_EQ(started[0].password, user.empty() ? "" : "tajné");
    const std::vector<std::string> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 3u) << "the offer, then two legs on the second connection";
    EXPECT_EQ(HeaderOf(requests[0], "Proxy-Authorization"), "");
    // The first leg asks the proxy to keep the connection open for the last leg.
    EXPECT_EQ(HeaderOf(requests[1], "Proxy-Connection"), "keep-alive");
    for (const std::string& request : requests) {
      EXPECT_EQ(RequestLine(request), "GET http://update.zorvo.cz/a.ini HTTP/1.1");
      // Every leg repeats the full GET, and none carries the origin's Authorization header.
      EXPECT_EQ(HeaderOf(request, "Authorization"), "") << "nothing of the proxy's goes to the server";
    }
  }
}

TEST(ProxyLogon, RefusedOrFailedLogonNamesTheProxy) {
  const std::string statusLine = "HTTP/1.1 407 Proxy Authentication Required";
  struct Case {
    std::string challenge;
    std::string user;
    bool startFails;
    std::string text;  // with PROXY standing for the proxy's name
  };
  // Without a user, a rejected last leg is reported with ProxyRefusedLogon naming NTLM. With a
  // user, the same rejection is ProxyRefusedCredentials. A failing Next and a failing startLogon
  // both give ProxyLogonFailed with their error text.
  const Case cases[] = {
      {"c", "", false, net::messages::ProxyRefusedLogon("PROXY", "NTLM", statusLine)},
      {"c", "FIRMA\\jan", false, net::messages::ProxyRefusedCredentials("PROXY", statusLine)},
      {"bad", "", false, net::messages::ProxyLogonFailed("PROXY", "SEC_E_INVALID_TOKEN")},
      {"c", "", true, net::messages::ProxyLogonFailed("PROXY", "no credentials")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptServer proxy = NtlmProxy(c.challenge, false);
    std::vector<Started> started;
    HttpClient client = ThroughProxy(proxy, started, c.user, "x");
    // A startLogon that returns null after setting error must end the request with that error
    // instead of sending any token.
    if (c.startFails)
      client.startLogon = [](const std::string&, const std::string&, const platform::LogonIdentity&,
                             std::string& error) -> std::unique_ptr<platform::LogonHandshake> {
        error = "no credentials";
        return nullptr;
      };
    net::StringSink sink;
    net::HttpResult r = client.Get("http://update.zorvo.cz/a.ini", sink);
    const std::string name = "127.0.0.1:" + std::to_string(proxy.Port());
    std::string expected = c.text;
    // Every expected text contains PROXY, so find never returns npos here; it is replaced by the
    // real host:port.
    expected.replace(expected.find("PROXY"), 5, name);
    EXPECT_EQ(r.kind, HttpErrorKind::ProxyAuthentication);
    EXPECT_EQ(r.errorText, expected);
    // No body from any 407 may reach the sink.
    EXPECT_TRUE(sink.text.empty());
  }
}

TEST(ProxyLogon, TunnelLegsAreConnects) {
  // The challenge with a token has a 4-byte body read by its length, and the CONNECT after the
  // last leg is refused with 403.
  ScriptServer proxy([](ScriptConnection& c) {
    if (HeaderOf(c.Request(), "Proxy-Authorization").empty()) {
      c.Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Negotiate\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    c.Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Negotiate " + B64("c") +
           "\r\nContent-Length: 4\r\n\r\nwait");
    c.NextRequest();
    c.Send("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
  });
  std::vector<Started> started;
  HttpClient client = ThroughProxy(proxy, started);
  net::StringSink sink;
  net::HttpResult r = client.Get("https://update.zorvo.cz/a.ini", sink);
  EXPECT_EQ(r.errorText, net::messages::TunnelRefused("HTTP/1.1 403 Forbidden"));
  const std::vector<std::string> requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // All three requests, the unauthenticated one and both legs, are CONNECTs to port 443.
  for (const std::string& request : requests) EXPECT_EQ(RequestLine(request), "CONNECT update.zorvo.cz:443 HTTP/1.1");
  EXPECT_EQ(HeaderOf(requests[1], "Proxy-Authorization"), "Negotiate " + B64("first"));
  EXPECT_EQ(HeaderOf(requests[2], "Proxy-Authorization"), "Negotiate " + B64("last-for-c"));
  ASSERT_EQ(started.size(), 1u);
  // Negotiate was chosen from the offer and is the package handed to startLogon.
  EXPECT_EQ(started[0].package, "Negotiate");
}
