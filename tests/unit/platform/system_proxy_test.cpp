// The user's own proxy configuration as the client reads it and the proxy it then picks for an address:
// natively from the usual variables, under Wine from the Wine user's Internet settings in the registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net/proxy_rules.h"
#include "platform/system_proxy.h"

#ifdef _WIN32
#include "tests/support/internet_settings.h"
#endif

namespace {

std::string ProxyOf(const platform::SystemProxy& system, const std::string& url) {
  net::Url parsed;
  EXPECT_TRUE(net::ParseUrl(url, parsed)) << url;
  std::string chosen;
  for (const net::ProxyChoice& choice : net::ChooseProxies(system.proxy, system.bypass, parsed))
    chosen += (chosen.empty() ? "" : " ") +
              (choice.host.empty() ? std::string("direct") : choice.host + ":" + std::to_string(choice.port));
  return chosen;
}

#ifndef _WIN32
// Sets the variables for one case and puts them back afterwards.
class Variables {
 public:
  explicit Variables(const std::vector<std::pair<const char*, const char*>>& values) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? old : "", old != nullptr});
      unsetenv(name);
    }
    for (const auto& [name, value] : values) setenv(name, value, 1);
  }
  ~Variables() {
    for (const Saved& s : saved_) s.present ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
  }

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool present;
  };
  std::vector<Saved> saved_;
};

TEST(SystemProxy, FromTheVariables) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    const char* url;
    const char* proxy;
  } cases[] = {
      {"none", {}, "http://update.zorvo.cz/", "direct"},
      {"http_proxy with user and path",
       {{"http_proxy", "http://jan:heslo@proxy.firma.cz:3128/"}},
       "http://update.zorvo.cz/a.ini", "proxy.firma.cz:3128"},
      {"no port is 1080", {{"http_proxy", "proxy.firma.cz"}}, "http://u.cz/",
       "proxy.firma.cz:1080"},
      {"upper-case HTTP_PROXY is not read", {{"HTTP_PROXY", "evil:1"}}, "http://u.cz/",
       "direct"},
      {"https has its own", {{"http_proxy", "a:1"}, {"HTTPS_PROXY", "b:2"}},
       "https://u.cz/", "b:2"},
      {"https without its own goes direct", {{"http_proxy", "a:1"}}, "https://u.cz/",
       "direct"},
      {"no_proxy domain and below", {{"http_proxy", "a:1"}, {"no_proxy", "firma.cz, .local"}},
       "http://update.FIRMA.cz/", "direct"},
      {"no_proxy the domain itself", {{"http_proxy", "a:1"}, {"no_proxy", "firma.cz"}},
       "http://firma.cz/", "direct"},
      {"no_proxy leading dot", {{"http_proxy", "a:1"}, {"no_proxy", ".firma.cz"}},
       "http://x.firma.cz/", "direct"},
      {"no_proxy other domain", {{"http_proxy", "a:1"}, {"no_proxy", "firma.cz"}},
       "http://nefirma.cz/", "a:1"},
      {"no_proxy star", {{"http_proxy", "a:1"}, {"no_proxy", "*"}}, "http://u.cz/",
       "direct"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Variables variables(c.variables);
    EXPECT_EQ(ProxyOf(platform::ReadSystemProxy(), c.url), c.proxy);
  }
}
#else
TEST(SystemProxy, FromTheUsersInternetSettings) {
  test::InternetSettings settings;
  ASSERT_TRUE(settings.Set("proxy.firma.cz:3128", "*.firma.cz;<local>"));
  platform::SystemProxy system = platform::ReadSystemProxy();
  EXPECT_EQ(system.proxy, "proxy.firma.cz:3128");
  EXPECT_EQ(system.bypass, "*.firma.cz;<local>");
  EXPECT_EQ(ProxyOf(system, "http://update.zorvo.cz/a.ini"), "proxy.firma.cz:3128");
  EXPECT_EQ(ProxyOf(system, "http://update.firma.cz/a.ini"), "direct");
  EXPECT_EQ(ProxyOf(system, "http://server/a.ini"), "direct");

  ASSERT_TRUE(settings.Set("http=web.firma.cz:8080;https=tls.firma.cz:8443", ""));
  system = platform::ReadSystemProxy();
  EXPECT_EQ(ProxyOf(system, "http://update.zorvo.cz/"), "web.firma.cz:8080");
  EXPECT_EQ(ProxyOf(system, "https://update.zorvo.cz/"), "tls.firma.cz:8443");

  ASSERT_TRUE(settings.Set("", ""));
  EXPECT_EQ(platform::ReadSystemProxy().proxy, "");
}

// A script that cannot be fetched leaves the static proxy, as Windows then uses it; automatic detection that
// finds nothing goes direct. (A script that is found: the transfer tests, with nginx serving it.)
TEST(SystemProxy, WithoutAScriptTheStaticProxyOrDirect) {
  test::InternetSettings settings;
  ASSERT_TRUE(settings.Set("proxy.firma.cz:3128", "", "http://127.0.0.1:1/proxy.pac"));
  EXPECT_EQ(ProxyOf(platform::SystemProxyFor("http://update.zorvo.cz/a.ini"), "http://update.zorvo.cz/a.ini"),
            "proxy.firma.cz:3128");
  ASSERT_TRUE(settings.Set("", "", "http://127.0.0.1:1/proxy.pac", true));
  EXPECT_EQ(ProxyOf(platform::SystemProxyFor("http://update.zorvo.cz/a.ini"), "http://update.zorvo.cz/a.ini"),
            "direct");
}
#endif

}  // namespace
