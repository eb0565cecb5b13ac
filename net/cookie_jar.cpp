/*
 * Keeps the cookies of one session in a vector in the order they were stored. Store parses one
 * Set-Cookie value, checks its Domain, Path, expiry and Secure attributes against the host and
 * channel, and replaces any cookie with the same name, domain and path. HeaderFor picks the
 * cookies whose host, path and channel fit a request and joins them, longest path first.
 */
#include "net/cookie_jar.h"

#include <algorithm>

#include "net/http_date.h"
#include "platform/text.h"

namespace net {
namespace {

bool DomainMatches(const std::string& host, const std::string& domain) {
  if (platform::SameTextAscii(host, domain)) return true;
  return host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
         platform::SameTextAscii(std::string_view(host).substr(host.size() - domain.size()), domain);
}

// Cookie path "/docs" matches "/docs" and "/docs/a" but not "/docsx"; "/docs/" matches "/docs/a".
// The cookie path is never empty here, because DefaultPath and the Path attribute both give a
// value starting with '/'.
bool PathMatches(const std::string& requestPath, const std::string& cookiePath) {
  if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
         requestPath[cookiePath.size()] == '/';
}

// IPv6 text contains ':'; IPv4 text is only digits and dots. An empty host also counts as an
// address.
bool IsAddress(const std::string& host) {
  return host.find(':') != std::string::npos ||
         host.find_first_not_of("0123456789.") == std::string::npos;
}

// Drops the query and the last segment: "/a/b/c?x" gives "/a/b". An empty path, one not starting
// with '/', and one like "/a" whose only slash is the first all give "/".
std::string DefaultPath(const std::string& path) {
  std::string p = path.substr(0, path.find('?'));
  size_t slash = p.rfind('/');
  if (p.empty() || p[0] != '/' || slash == 0 || slash == std::string::npos) return "/";
  return p.substr(0, slash);
}

}  // namespace

void CookieJar::Store(std::string_view setCookie, const std::string& host, const std::string& path,
                      int64_t now, CookieChannel channel) {
  // An oversized value is dropped whole, not cut.
  if (setCookie.size() > kMaxCookieBytes) return;
  size_t semicolon = setCookie.find(';');
  std::string_view pair = setCookie.substr(0, semicolon);
  size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return;
  Cookie cookie;
  cookie.name = platform::Trim(pair.substr(0, equals));
  cookie.value = platform::Trim(pair.substr(equals + 1));
  if (cookie.name.empty()) return;
  for (char c : cookie.name + cookie.value)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return;  // would break the request headers
  cookie.domain = host;
  cookie.path = DefaultPath(path);
  bool expired = false;
  bool haveMaxAge = false;

  // Attributes are split on ';' and trimmed; names are compared without case, and unknown
  // attributes are ignored.
  std::string_view attributes = semicolon == std::string_view::npos ? std::string_view() : setCookie.substr(semicolon + 1);
  while (!attributes.empty()) {
    size_t next = attributes.find(';');
    std::string_view attribute = attributes.substr(0, next);
    attributes = next == std::string_view::npos ? std::string_view() : attributes.substr(next + 1);
    size_t eq = attribute.find('=');
    std::string name = platform::Trim(attribute.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : platform::Trim(attribute.substr(eq + 1));
    if (platform::SameTextAscii(name, "Domain") && !value.empty()) {
      // A leading dot is dropped, so ".example.com" is treated as "example.com".
      if (value[0] == '.') value.erase(0, 1);
      bool exact = platform::SameTextAscii(value, host);
      // A cookie for another site, a top-level domain or a part of an address is refused.
      if (!exact && (!DomainMatches(host, value) || value.find('.') == std::string::npos || IsAddress(host)))
        return;
      cookie.domain = value;
      // The cookie stays host-only when Domain names the host itself. A parent domain makes it
      // match every subdomain in HeaderFor.
      cookie.hostOnly = platform::SameTextAscii(value, host);
    } else if (platform::SameTextAscii(name, "Path") && !value.empty() && value[0] == '/') {
      cookie.path = value;
    } else if (platform::SameTextAscii(name, "Max-Age")) {
      int seconds = 0;
      if (platform::TryParseInt(value, seconds)) {
        haveMaxAge = true;
        // Once a Max-Age parses, it decides expiry, and a later Expires is skipped. A positive
        // Max-Age only keeps the cookie; no expiry time is stored beyond this session.
        expired = seconds <= 0;
      }
    } else if (platform::SameTextAscii(name, "Expires") && !haveMaxAge) {
      long long when = ParseHttpDate(value);
      // An unparseable date (negative) leaves the earlier expiry decision as it is.
      if (when >= 0) expired = when <= now;
    } else if (platform::SameTextAscii(name, "Secure")) {
      if (channel != CookieChannel::Secure) return;  // plain HTTP may not set or replace one
      cookie.secure = true;
    }
  }

  auto same = [&](const Cookie& c) {
    return c.name == cookie.name && platform::SameTextAscii(c.domain, cookie.domain) && c.path == cookie.path;
  };
  // Over plain HTTP, a Secure cookie with the same name, domain and path cannot be replaced or
  // deleted.
  if (channel != CookieChannel::Secure &&
      std::any_of(cookies_.begin(), cookies_.end(), [&](const Cookie& c) { return c.secure && same(c); }))
    return;
  // Any older copy is removed first, so an already-expired Set-Cookie deletes the cookie. A
  // replacement moves the cookie to the end of the vector.
  cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(), same), cookies_.end());
  if (expired) return;
  // At kMaxCookies, the front entry goes: the cookie stored or replaced longest ago.
  if (cookies_.size() >= kMaxCookies) cookies_.erase(cookies_.begin());
  cookies_.push_back(std::move(cookie));
}

std::string CookieJar::HeaderFor(const std::string& host, const std::string& path, CookieChannel channel) const {
  // Only the path before '?' is matched.
  std::string requestPath = path.substr(0, path.find('?'));
  std::vector<const Cookie*> matching;
  for (const Cookie& c : cookies_) {
    // A host-only cookie needs the exact host; a domain cookie also goes to subdomains. Secure
    // cookies go only over the Secure channel.
    bool hostOk = c.hostOnly ? platform::SameTextAscii(host, c.domain) : DomainMatches(host, c.domain);
    if (hostOk && PathMatches(requestPath, c.path) && (!c.secure || channel == CookieChannel::Secure))
      matching.push_back(&c);
  }
  // Longer paths first, as browsers send them.
  std::stable_sort(matching.begin(), matching.end(),
                   [](const Cookie* a, const Cookie* b) { return a->path.size() > b->path.size(); });
  std::string header;
  for (const Cookie* c : matching) {
    if (!header.empty()) header += "; ";
    header += c->name + "=" + c->value;
  }
  return header;
}

}  // namespace net
