// The HTTP client against real servers on loopback: nginx serving an update root and tinyproxy in
// front of it, started by the CTest fixture (servers.sh), which writes their ports to servers/servers.txt.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "net/http_client.h"
#include "tests/support/loopback_servers.h"

namespace {

// Every test starts by loading the ports and paths written by the fixture and fails at once if
// they cannot be read. info_ keeps the raw keys, and base_ is the web root URL that tests append
// relative paths to.
class RealServers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    ASSERT_TRUE(servers_.Load("servers/servers.txt", whyNot)) << whyNot;
    info_ = servers_.info;
    base_ = servers_.WebUrl();
  }

  // Returns the bytes the web server holds for a relative path; every download is compared against
  // these.
  std::string Served(const std::string& relative) { return servers_.Served(relative); }
  static std::string ReadNative(const std::string& path) { return test::ReadNativeFile(path); }

  test::LoopbackServers servers_;
  std::map<std::string, std::string> info_;
  std::string base_;
};

}  // namespace

// One client fetches three files in turn. For each file, workBegin must get that file's size and
// the last work count must reach it, so counts do not carry over between requests.
TEST_F(RealServers, DownloadsFilesWithProgress) {
  net::HttpClient client;
  long long begun = -1, last = 0;
  client.events.workBegin = [&](long long n) { begun = n; };
  client.events.work = [&](long long n) { last = n; };
  for (const char* file : {"UpgKelmUpdt.ini", "ftp/upgrade/UpgKelmMzdy.ini", "ftp/upgrade/Mzdy0101.exe"}) {
    SCOPED_TRACE(file);
    net::StringSink sink;
    net::HttpResult r = client.Get(base_ + file, sink);
    ASSERT_TRUE(r.Ok()) << r.errorText;
    std::string expected = Served(file);
    // An empty reference would let an empty download pass, so the served file must have content.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(sink.text, expected);
    EXPECT_EQ(begun, static_cast<long long>(expected.size()));
    EXPECT_EQ(last, static_cast<long long>(expected.size()));
  }
}

// A 404 is reported as HttpStatus, the error text is the bare status line, and nothing reaches the
// sink.
TEST_F(RealServers, MissingFileGivesTheStatusLine) {
  net::HttpClient client;
  net::StringSink sink;
  net::HttpResult r = client.Get(base_ + "ftp/upgrade/Chybi0101.exe", sink);
  EXPECT_EQ(r.kind, net::HttpErrorKind::HttpStatus);
  EXPECT_EQ(r.errorText, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(sink.text, "");
}

TEST_F(RealServers, RelativeRedirectAndCookieRoundTrip) {
  net::HttpClient client;
  net::StringSink index, cookie;
  // Fetching old.ini must give exactly the bytes of the index file.
  ASSERT_TRUE(client.Get(base_ + "old.ini", index).Ok());
  EXPECT_EQ(index.text, Served("UpgKelmUpdt.ini"));
  // This second Get on the same client expects the body "cookie ok", so it depends on state the
  // client kept from the earlier request.
  net::HttpResult r = client.Get(base_ + "login", cookie);
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(cookie.text, "cookie ok");
}

TEST_F(RealServers, BasicAuthenticationAfterTheChallenge) {
  // With the right user and password the protected file arrives.
  net::HttpClient client;
  client.settings.userName = "zorvo";
  client.settings.password = "P";
  net::StringSink sink;
  net::HttpResult r = client.Get(base_ + "private/secret.txt", sink);
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(sink.text, "tajne");
  // With the same client and a wrong password, the 401 status line becomes the error text. The
  // sink is reused because only the error is checked.
  client.settings.password = "wrong";
  r = client.Get(base_ + "private/secret.txt", sink);
  EXPECT_EQ(r.errorText, "HTTP/1.1 401 Unauthorized");
}

// Setting proxyHost and proxyPort sends the request through the proxy. Its log must show the
// request line in absolute form: GET followed by the full URL.
TEST_F(RealServers, ThroughTheProxy) {
  net::HttpClient client;
  client.settings.proxyHost = "127.0.0.1";
  client.settings.proxyPort = std::stoi(info_["proxy_port"]);
  net::StringSink sink;
  net::HttpResult r = client.Get(base_ + "ftp/upgrade/Mzdy0101.exe", sink);
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(sink.text, Served("ftp/upgrade/Mzdy0101.exe"));
  // The proxy saw the request in absolute form.
  EXPECT_NE(ReadNative(info_["proxy_log"]).find("GET " + base_ + "ftp/upgrade/Mzdy0101.exe"), std::string::npos);
  net::StringSink missing;
  // A missing file fetched through the proxy is still reported as HttpStatus.
  EXPECT_EQ(client.Get(base_ + "nic.ini", missing).kind, net::HttpErrorKind::HttpStatus);
}

// tinyproxy with BasicAuth: the 407 is answered once with the settings' credentials. tinyproxy refuses
// wrong ones with a 401 of its own, so that error names the proxy too.
TEST_F(RealServers, ThroughAProxyThatAsksForAPassword) {
  const std::string proxy = "127.0.0.1:" + info_["auth_proxy_port"];
  const struct {
    const char* user;
    const char* password;
    net::HttpErrorKind kind;
    const char* textStart;
  } cases[] = {
      {"zorvo", "tajneheslo", net::HttpErrorKind::None, ""},
      {"zorvo", "spatne", net::HttpErrorKind::HttpStatus,
       "HTTP/1.0 401 Unauthorized (přes proxy server 127.0.0.1:PORT, který mohl odmítnout"},
      {"", "", net::HttpErrorKind::ProxyAuthentication, "Proxy server 127.0.0.1:PORT vyžaduje přihlášení"},
  };
  // A fresh client per case keeps a proxy logon from one case out of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user + std::string(":") + c.password);
    net::HttpClient client;
    client.settings.proxyHost = "127.0.0.1";
    client.settings.proxyPort = std::stoi(info_["auth_proxy_port"]);
    client.settings.proxyUserName = c.user;
    client.settings.proxyPassword = c.password;
    net::StringSink sink;
    net::HttpResult r = client.Get(base_ + "UpgKelmUpdt.ini", sink);
    EXPECT_EQ(r.kind, c.kind) << r.errorText;
    if (r.Ok()) {
      EXPECT_EQ(sink.text, Served("UpgKelmUpdt.ini"));
    } else {
      std::string expected = c.textStart;
      expected.replace(expected.find("127.0.0.1:PORT"), 14, proxy);
      // rfind(expected, 0) returns 0 only when errorText begins with expected; anything after that
      // may vary.
      EXPECT_EQ(r.errorText.rfind(expected, 0), 0u) << r.errorText;
    }
  }
}
