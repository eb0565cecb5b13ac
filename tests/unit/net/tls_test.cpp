// https:// against nginx on loopback: certificates of a test authority made by the fixture
// (tls_servers.sh), trusted the way each build's TLS layer looks for roots, and faults of each kind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/http_client.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/script_server.h"
#include "tests/support/trusted_roots.h"

using net::HttpErrorKind;

namespace {

// Each test loads the TLS fixture's ports and files, trusts the test authority, and names its PEM
// file as extra roots. If either step fails, the test stops before any request.
class Https : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    ASSERT_TRUE(servers_.Load("tls_servers/servers.txt", whyNot)) << whyNot;
    ASSERT_TRUE(test::TrustTestAuthority(servers_.Get("ca_der"), whyNot)) << whyNot;
    client_.settings.tls.extraRootsFile = servers_.Get("ca_pem");
  }

  std::string Secure(const std::string& server, const std::string& path, const std::string& host = "localhost") {
    return "https://" + host + ":" + servers_.Get(server + "_port") + path;
  }
  // Plain goes to the non-TLS web server by address.
  std::string Plain(const std::string& path) { return "http://127.0.0.1:" + servers_.Get("web_port") + path; }

  test::LoopbackServers servers_;
  net::HttpClient client_;
};

}  // namespace

// The good server must pass verification both by name and by literal address, and progress must
// reach the file's size each time.
TEST_F(Https, DownloadsByNameAndByAddress) {
  long long begun = -1, last = 0;
  client_.events.workBegin = [&](long long n) { begun = n; };
  client_.events.work = [&](long long n) { last = n; };
  std::string expected = servers_.Served("Mzdy0101.exe");
  ASSERT_FALSE(expected.empty());
  for (const char* host : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(host);
    net::StringSink sink;
    net::HttpResult r = client_.Get(Secure("good", "/Mzdy0101.exe", host), sink);
    ASSERT_TRUE(r.Ok()) << r.errorText;
    EXPECT_EQ(sink.text, expected);
    EXPECT_EQ(begun, static_cast<long long>(expected.size()));
    // last equals begun, so the final work count is the full size.
    EXPECT_EQ(last, begun);
  }
}

// Each faulty server must fail as Certificate, with its own reason in the text, and write nothing.
// The same client then goes through the proxy and must fail the same way inside the tunnel.
TEST_F(Https, CertificateFaultsAreRefusedWithACzechReason) {
  struct {
    const char* server;
    const char* reason;
  } cases[] = {
      {"untrusted", "není důvěryhodný"},
      {"wrongname", "nepatří ke jménu localhost"},
      {"expired", "je prošlý nebo ještě neplatí"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    net::StringSink sink;
    net::HttpResult r = client_.Get(Secure(c.server, "/UpgKelmUpdt.ini"), sink);
    EXPECT_EQ(r.kind, HttpErrorKind::Certificate);
    EXPECT_NE(r.errorText.find(c.reason), std::string::npos) << r.errorText;
    EXPECT_EQ(sink.text, "");
    // Through a proxy's tunnel the checks are the same.
    client_.settings.proxyHost = "127.0.0.1";
    client_.settings.proxyPort = std::stoi(servers_.Get("proxy_port"));
    r = client_.Get(Secure(c.server, "/UpgKelmUpdt.ini"), sink);
    EXPECT_EQ(r.kind, HttpErrorKind::Certificate) << r.errorText;
    // Clearing proxyHost alone turns the proxy off for the next case; proxyPort stays set.
    client_.settings.proxyHost.clear();
  }
}

#ifndef _WIN32
// Without the extra roots file, non-Windows builds must refuse the good server, so on these builds
// the trust rests on that file.
TEST_F(Https, TheTestAuthorityIsNotTrustedWithoutItsFile) {
  client_.settings.tls.extraRootsFile.clear();
  net::StringSink sink;
  net::HttpResult r = client_.Get(Secure("good", "/UpgKelmUpdt.ini"), sink);
  EXPECT_EQ(r.kind, HttpErrorKind::Certificate) << r.errorText;
}
#endif

// One client runs the whole sequence and so carries its cookies across the calls. The sequence is:
// an http URL leading to https, a relative location over https, a cookie round trip, a route to
// plain http, and Basic credentials over TLS.
TEST_F(Https, RedirectsCookiesAndCredentials) {
  net::StringSink upgraded, relative, cookie, plain, secret;
  net::HttpResult r = client_.Get(Plain("/to-https"), upgraded);
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(upgraded.text, servers_.Served("UpgKelmUpdt.ini"));
  ASSERT_TRUE(client_.Get(Secure("good", "/old.ini"), relative).Ok());
  EXPECT_EQ(relative.text, upgraded.text);

  // A Secure cookie set over https:// comes back over https:// but not after a redirect to http://.
  r = client_.Get(Secure("good", "/login"), cookie);
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(cookie.text, "cookie ok");
  ASSERT_TRUE(client_.Get(Secure("good", "/to-plain"), plain).Ok());
  EXPECT_EQ(plain.text, "no cookie");

  // Credentials set after the earlier calls apply only to the Gets that follow.
  client_.settings.userName = "zorvo";
  client_.settings.password = "P";
  r = client_.Get(Secure("good", "/private/secret.txt"), secret);
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(secret.text, "tajne");
}

// The proxy log must show CONNECT with the URL's host name, localhost, and the good server's port.
TEST_F(Https, ThroughTheProxysTunnel) {
  client_.settings.proxyHost = "127.0.0.1";
  client_.settings.proxyPort = std::stoi(servers_.Get("proxy_port"));
  net::StringSink sink;
  net::HttpResult r = client_.Get(Secure("good", "/Mzdy0101.exe"), sink);
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(sink.text, servers_.Served("Mzdy0101.exe"));
  EXPECT_NE(test::ReadNativeFile(servers_.Get("proxy_log")).find("CONNECT localhost:" + servers_.Get("good_port")),
            std::string::npos);
}

// The work callback calls Disconnect from inside the download once more than a million bytes have
// been counted. The Get must end as Stopped, with the count past that mark and fewer than
// 40,000,000 bytes in the sink.
TEST_F(Https, StoppedMidBody) {
  long long last = 0;
  client_.events.work = [&](long long n) {
    last = n;
    if (n > 1000000) client_.Disconnect();
  };
  net::StringSink sink;
  net::HttpResult r = client_.Get(Secure("good", "/big.bin"), sink);
  EXPECT_EQ(r.kind, HttpErrorKind::Stopped);
  EXPECT_GT(last, 1000000);
  EXPECT_LT(sink.text.size(), 40000000u);
}

// The script server stalls, so the handshake never completes. The pump callback runs while the
// client waits, and its second call disconnects. The test expects Stopped, exactly two pumps, and
// under five seconds in all.
TEST(HttpsFaults, HandshakeIsPumpedAndStoppable) {
  test::ScriptServer server([](test::ScriptConnection& c) { c.Stall(); });
  net::HttpClient client;
  int pumps = 0;
  client.events.pump = [&] {
    if (++pumps == 2) client.Disconnect();
  };
  net::StringSink sink;
  auto started = std::chrono::steady_clock::now();
  net::HttpResult r = client.Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/", sink);
  EXPECT_EQ(r.kind, HttpErrorKind::Stopped);
  EXPECT_EQ(pumps, 2);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// A proxy answering CONNECT with 403 gives HttpStatus, status code 403, and an error text naming
// the refused tunnel. The CONNECT line carries the URL's host with the default port 443 added.
TEST(HttpsFaults, ATunnelRefusedByTheProxy) {
  test::ScriptServer proxy([](test::ScriptConnection& c) { c.Send("HTTP/1.1 403 Forbidden\r\n\r\n"); });
  net::HttpClient client;
  client.settings.proxyHost = "127.0.0.1";
  client.settings.proxyPort = proxy.Port();
  net::StringSink sink;
  net::HttpResult r = client.Get("https://update.example.cz/a.ini", sink);
  EXPECT_EQ(r.kind, HttpErrorKind::HttpStatus);
  EXPECT_EQ(r.statusCode, 403);
  EXPECT_EQ(r.errorText, "The proxy refused a tunnel to the server: HTTP/1.1 403 Forbidden");
  EXPECT_EQ(test::RequestLine(proxy.Requests().at(0)), "CONNECT update.example.cz:443 HTTP/1.1");
}

TEST_F(Https, APlainHttpServerFailsTheHandshake) {
  net::StringSink sink;
  net::HttpResult r = client_.Get("https://127.0.0.1:" + servers_.Get("web_port") + "/UpgKelmUpdt.ini", sink);
  EXPECT_EQ(r.kind, HttpErrorKind::Tls) << r.errorText;
  EXPECT_EQ(r.errorText.rfind("Zabezpečené spojení se serverem 127.0.0.1 se nepodařilo navázat (", 0), 0u) << r.errorText;
  EXPECT_EQ(sink.text, "");
}
