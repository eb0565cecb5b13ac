// The user's own proxy configuration as the client reads it and the proxy it then picks for an address:
// natively from the usual variables, under Wine from the Wine user's Internet settings in the registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net/proxy_rules.h"
#include "platform/system_proxy.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::string ProxyOf(const platform::SystemProxy& system, const std::string& url) {
  net::Url parsed;
  EXPECT_TRUE(net::ParseUrl(url, parsed)) << url;
  net::ProxyChoice choice = net::ChooseProxy(system.proxy, system.bypass, parsed);
  return choice.host.empty() ? "direct" : choice.host + ":" + std::to_string(choice.port);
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
// The Wine user's Internet settings: the binary value that the system's Internet options write.
class InternetSettings {
 public:
  InternetSettings() {
    RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
    DWORD size = 0;
    hadOld_ = RegQueryValueExW(key_, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    old_.resize(size);
    if (hadOld_) RegQueryValueExW(key_, kValue, nullptr, nullptr, old_.data(), &size);
  }
  ~InternetSettings() {
    if (hadOld_)
      RegSetValueExW(key_, kValue, 0, REG_BINARY, old_.data(), static_cast<DWORD>(old_.size()));
    else
      RegDeleteValueW(key_, kValue);
    RegCloseKey(key_);
  }
  // A static proxy (flags: direct and proxy) with its bypass list, or none at all (direct only).
  bool Set(const std::string& proxy, const std::string& bypass) {
    std::string blob;
    auto dword = [&blob](DWORD v) { blob.append(reinterpret_cast<const char*>(&v), 4); };
    dword(0x46);
    dword(1);
    dword(proxy.empty() ? 1 : 3);
    dword(static_cast<DWORD>(proxy.size()));
    blob += proxy;
    dword(static_cast<DWORD>(bypass.size()));
    blob += bypass;
    dword(0);  // no automatic configuration script
    blob.append(32, '\0');
    return RegSetValueExW(key_, kValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                          static_cast<DWORD>(blob.size())) == ERROR_SUCCESS;
  }

 private:
  static constexpr const wchar_t* kPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
  static constexpr const wchar_t* kValue = L"DefaultConnectionSettings";
  HKEY key_ = nullptr;
  bool hadOld_ = false;
  std::vector<BYTE> old_;
};

TEST(SystemProxy, FromTheUsersInternetSettings) {
  InternetSettings settings;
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
#endif

}  // namespace
