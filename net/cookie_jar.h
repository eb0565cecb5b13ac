#pragma once
// Session cookies: stored from Set-Cookie headers, sent back on later requests of the same session.
// Nothing is written to disk; an expiry in the past removes a cookie.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace net {

// Whether a cookie arrives or would be sent over HTTPS: cookies marked Secure are kept only from and sent
// only over HTTPS.
enum class CookieChannel { Plain, Secure };

class CookieJar {
 public:
  static constexpr size_t kMaxCookies = 300;
  static constexpr size_t kMaxCookieBytes = 4096;

  // Stores one Set-Cookie value received from `host` for a request of `path`. `now` (seconds since
  // 1970) decides expiry.
  void Store(std::string_view setCookie, const std::string& host, const std::string& path,
             int64_t now = platform::UnixTime(), CookieChannel channel = CookieChannel::Plain);
  // The Cookie header value for a request, or "" when no cookie applies.
  std::string HeaderFor(const std::string& host, const std::string& path,
                        CookieChannel channel = CookieChannel::Plain) const;
  void Clear() { cookies_.clear(); }
  size_t Size() const { return cookies_.size(); }

 private:
  struct Cookie {
    std::string name, value, domain, path;
    bool hostOnly = true;
    bool secure = false;
  };
  std::vector<Cookie> cookies_;
};

}  // namespace net
