// The proxy picked for an address from a proxy list and a bypass list in the form Windows keeps them.
#include <gtest/gtest.h>

#include "net/proxy_rules.h"

TEST(ProxyRules, PicksBySchemeAndBypassesByPattern) {
  const struct {
    const char* proxy;
    const char* bypass;
    const char* url;
    const char* expected;
  } cases[] = {
      {"", "", "http://u.cz/", "direct"},
      {"proxy:3128", "", "http://u.cz/", "proxy:3128"},
      {"proxy:3128", "", "https://u.cz/", "proxy:3128"},
      {"proxy", "", "http://u.cz/", "proxy:80"},
      {"http://proxy:8080/", "", "http://u.cz/", "proxy:8080"},
      {"[::1]:3128", "", "http://u.cz/", "::1:3128"},
      {"http=a:1;https=b:2", "", "http://u.cz/", "a:1"},
      {"http=a:1 https=b:2", "", "https://u.cz/", "b:2"},
      {"ftp=f:21;all:9", "", "https://u.cz/", "all:9"},
      {"https=b:2", "", "http://u.cz/", "direct"},
      {"proxy:99999", "", "http://u.cz/", "direct"},
      {"proxy:abc", "", "http://u.cz/", "direct"},
      {"p:1", "*.firma.cz", "http://update.FIRMA.CZ/", "direct"},
      {"p:1", "*.firma.cz", "http://firma.cz/", "p:1"},
      {"p:1", "10.*; 192.168.1.5", "http://10.0.0.7/", "direct"},
      {"p:1", "10.*; 192.168.1.5", "http://192.168.1.50/", "p:1"},
      {"p:1", "<local>", "http://server/", "direct"},
      {"p:1", "<local>", "http://server.firma.cz/", "p:1"},
      {"p:1", "u.cz:8080", "http://u.cz:8080/", "direct"},
      {"p:1", "u.cz:8080", "http://u.cz/", "p:1"},
      {"p:1", "*", "http://u.cz/", "direct"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.proxy) + " | " + c.bypass + " | " + c.url);
    net::Url url;
    ASSERT_TRUE(net::ParseUrl(c.url, url));
    net::ProxyChoice choice = net::ChooseProxy(c.proxy, c.bypass, url);
    EXPECT_EQ(choice.host.empty() ? "direct" : choice.host + ":" + std::to_string(choice.port), c.expected);
  }
}
