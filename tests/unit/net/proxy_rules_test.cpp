// The proxies picked for an address from a proxy list and a bypass list in the form Windows keeps them, and
// from the lists that an automatic configuration script gives, in the order to try them.
#include <gtest/gtest.h>

#include "net/proxy_rules.h"

// Each row gives a proxy list, a bypass list, a URL and the expected choices in order, joined by
// spaces, with "direct" where a choice has an empty host. The rows show several rules. A bare host
// gets port 80, and a lone "PROXY" is read as a host. An entry whose port is out of range or not
// numeric is dropped. A repeated entry is kept once. SOCKS and HTTPS entries from a script list
// are skipped. Bypass patterns match without regard to case, and "*.x" does not match plain x.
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
      {"a:1;b:2", "", "http://u.cz/", "a:1 b:2"},
      {"a:1 ; a:1 ;b:2", "", "http://u.cz/", "a:1 b:2"},
      {"http=a:1;http=b:2;https=c:3;all:9", "", "http://u.cz/", "a:1 b:2"},
      {"PROXY a:1; PROXY b:2; DIRECT", "", "http://u.cz/", "a:1 b:2 direct"},
      {"proxy a:1;direct", "", "https://u.cz/", "a:1 direct"},
      {"DIRECT; PROXY a:1", "", "http://u.cz/", "direct a:1"},
      {"HTTP a:1", "", "http://u.cz/", "a:1"},
      {"SOCKS s:1080; PROXY a:1", "", "http://u.cz/", "a:1"},
      {"HTTPS t:443; SOCKS5 s:1; DIRECT", "", "http://u.cz/", "direct"},
      {"SOCKS s:1080", "", "http://u.cz/", "direct"},
      {"PROXY", "", "http://u.cz/", "PROXY:80"},
      {"proxy;b:2", "", "http://u.cz/", "proxy:80 b:2"},
      {"PROXY a:99999; PROXY b:2", "", "http://u.cz/", "b:2"},
      {"PROXY a:1; DIRECT", "*.cz", "http://u.cz/", "direct"},
  };
  for (const auto& c : cases) {
    // The rows share one EXPECT, so the trace carries each row's inputs into any failure message.
    SCOPED_TRACE(std::string(c.proxy) + " | " + c.bypass + " | " + c.url);
    net::Url url;
    // Every row's URL must parse; a failure here stops the whole test rather than skipping one
    // row.
    ASSERT_TRUE(net::ParseUrl(c.url, url));
    std::string chosen;
    // Choices are joined in the order ChooseProxies returns them, which the rows expect to follow
    // the list, with DIRECT kept where the script list puts it.
    for (const net::ProxyChoice& choice : net::ChooseProxies(c.proxy, c.bypass, url))
      chosen += (chosen.empty() ? "" : " ") +
                (choice.host.empty() ? std::string("direct") : choice.host + ":" + std::to_string(choice.port));
    EXPECT_EQ(chosen, c.expected);
  }
}
