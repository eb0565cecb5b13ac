// The proxy logon with the system's own security package against a real proxy: squid asking for NTLM
// (squid.sh), which lets through user names holding "jan" with the password "heslo-tajné" and asks any
// other again. Windows only: natively there is no security package to answer NTLM.
#include <gtest/gtest.h>

#include "net/http_client.h"
#include "net/messages.h"
#include "tests/support/loopback_servers.h"

namespace {

class SquidLogon : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    GTEST_SKIP() << "NTLM through the system's security packages exists only on Windows";
#endif
    std::string whyNot;
    ASSERT_TRUE(servers_.Load("squid/servers.txt", whyNot)) << whyNot;
    proxyName_ = "127.0.0.1:" + servers_.Get("proxy_port");
  }

  net::HttpClient Client(const std::string& user, const std::string& password) {
    net::HttpClient client;
    client.settings.proxyHost = "127.0.0.1";
    client.settings.proxyPort = std::stoi(servers_.Get("proxy_port"));
    client.settings.proxyUserName = user;
    client.settings.proxyPassword = password;
    return client;
  }
  std::string Url(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + servers_.Get("web_port") + "/logon.txt";
  }
  // Lines of squid's access log: time, duration, client, result/status, size, method, URL, user, ...
  std::string AccessLog() const { return test::ReadNativeFile(servers_.Get("access_log")); }

  test::LoopbackServers servers_;
  std::string proxyName_;
};

}  // namespace

TEST_F(SquidLogon, NtlmWithTheUserOfTheSettings) {
  net::HttpClient client = Client("FIRMA\\jan", "heslo-tajné");
  net::StringSink sink;
  net::HttpResult r = client.Get(Url("http"), sink);
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(sink.text, "za proxy serverem");
  const std::string log = AccessLog();
  EXPECT_NE(log.find("TCP_MISS/200"), std::string::npos) << log;
  EXPECT_NE(log.find("jan"), std::string::npos) << log;
}

TEST_F(SquidLogon, TunnelOpensAfterTheLogon) {
  // nginx behind the tunnel speaks no TLS: the failure of the handshake shows that the tunnel was opened.
  net::HttpClient client = Client("FIRMA\\jan", "heslo-tajné");
  net::StringSink sink;
  net::HttpResult r = client.Get(Url("https"), sink);
  EXPECT_NE(r.kind, net::HttpErrorKind::ProxyAuthentication) << r.errorText;
  EXPECT_NE(r.kind, net::HttpErrorKind::None);
  const std::string log = AccessLog();
  EXPECT_NE(log.find("CONNECT 127.0.0.1:" + servers_.Get("web_port") + " FIRMA"), std::string::npos) << log;
}

TEST_F(SquidLogon, RefusedUserOrPasswordNamesTheProxy) {
  for (const auto& [user, password] : {std::pair<std::string, std::string>{"FIRMA\\petr", "heslo-tajné"},
                                       {"FIRMA\\jan", "heslo-tajne"}}) {
    SCOPED_TRACE(user + " " + password);
    net::HttpClient client = Client(user, password);
    net::StringSink sink;
    net::HttpResult r = client.Get(Url("http"), sink);
    EXPECT_EQ(r.kind, net::HttpErrorKind::ProxyAuthentication);
    EXPECT_EQ(r.errorText,
              net::messages::ProxyRefusedCredentials(proxyName_, "HTTP/1.1 407 Proxy Authentication Required"));
    EXPECT_TRUE(sink.text.empty());
  }
}

TEST_F(SquidLogon, LogonOfTheWindowsUser) {
  // Wine answers NTLM for the logged-on user only through a running winbind of a domain member; on
  // Windows the logon is the user's own and squid lets it through when the name holds "jan".
  net::HttpClient client = Client("", "");
  net::StringSink sink;
  net::HttpResult r = client.Get(Url("http"), sink);
  if (r.Ok()) {
    EXPECT_EQ(sink.text, "za proxy serverem");
    return;
  }
  EXPECT_EQ(r.kind, net::HttpErrorKind::ProxyAuthentication);
  EXPECT_NE(r.errorText.find(proxyName_), std::string::npos) << r.errorText;
  GTEST_SKIP() << "no logon of the Windows user here: " << r.errorText;
}
