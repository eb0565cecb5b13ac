/*
 * Parses absolute http and https URLs into a Url, prints one back, and resolves a redirect's
 * Location against the current Url. ParseUrl checks the host and port and keeps the rest, less its
 * fragment and percent-encoded, as the target; ResolveLocation sends absolute and "//" references
 * to ParseUrl and otherwise merges paths, keeping the base's scheme, host and port.
 */
#include "net/url.h"

#include <cctype>
#include <vector>

#include "platform/text.h"

namespace net {
namespace {

// Outside brackets a host may hold only ASCII letters, digits, '-', '.' and '_'.
bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// Bytes that must not reach the request line as they are: controls, blanks and non-ASCII. A name
// taken from a server index could otherwise add header lines to the request.
std::string EncodeTarget(std::string_view raw) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : raw) {
    auto c = static_cast<unsigned char>(ch);
    // Such a byte becomes '%' and two upper-case hex digits (a space gives "%20"); '%' itself
    // passes, so existing escapes are kept.
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string StripFragment(std::string_view s) {
  size_t hash = s.find('#');
  return std::string(s.substr(0, hash));
}

// Removes "." and ".." segments of an absolute path (the query is kept apart by the caller).
std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string> segments;
  size_t pos = 1;  // path starts with "/"
  bool trailingSlash = false;
  // pos may equal size so that a trailing slash yields a last empty segment: "/a/" gives "a" and
  // "", hence "/a/" again.
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string segment(path.substr(pos, slash - pos));
    bool last = slash == path.size();
    if (segment == ".") {
      trailingSlash = last;
    } else if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      trailingSlash = last;
    } else {
      segments.push_back(segment);
      trailingSlash = false;
    }
    pos = slash + 1;
  }
  std::string out;
  for (const std::string& s : segments) out += "/" + s;
  // Ending on "." or "..", as "/a/b/..", keeps the slash ("/a/"); with nothing left the path is
  // "/".
  if (trailingSlash || out.empty()) out += "/";
  return out;
}

}  // namespace

std::string Url::Authority() const {
  // Only a bracketed IPv6 literal can bring ':' into host, so the brackets go back on.
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return port == DefaultPort() ? h : h + ":" + std::to_string(port);
}

std::string Url::ToString() const { return (secure ? "https://" : "http://") + Authority() + target; }

bool ParseUrl(std::string_view text, Url& url) {
  Url result;
  size_t schemeEnd = text.find("://");
  std::string_view scheme = text.substr(0, schemeEnd);
  if (schemeEnd == std::string_view::npos) return false;
  if (platform::SameTextAscii(scheme, "https"))
    result.secure = true;
  else if (!platform::SameTextAscii(scheme, "http"))
    return false;
  result.port = result.DefaultPort();
  std::string_view rest = text.substr(schemeEnd + 3);
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);

  std::string_view portText;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    result.host = std::string(authority.substr(1, close - 1));
    for (char c : result.host)
      if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      portText = after.substr(1);
    }
  } else {
    size_t colon = authority.find(':');
    result.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    for (char c : result.host)
      if (!IsHostChar(c)) return false;
  }
  if (result.host.empty()) return false;
  // "host:" with nothing after the colon keeps the default port.
  if (!portText.empty()) {
    int port = 0;
    if (portText.size() > 5 || !platform::TryParseInt(portText, port) || portText[0] == '+' ||
        portText[0] == '-' || port < 1 || port > 65535)
      return false;
    result.port = port;
  }
  std::string target = StripFragment(tail);
  if (target.empty() || target[0] == '?') target = "/" + target;
  result.target = EncodeTarget(target);
  url = result;
  return true;
}

bool ResolveLocation(const Url& base, std::string_view location, Url& resolved) {
  std::string loc = platform::Trim(location);
  if (loc.empty()) return false;
  size_t colon = loc.find(':');
  size_t firstDelimiter = loc.find_first_of("/?#");
  // A colon before any '/', '?' or '#' marks a scheme; in "a/b:c" it is part of a relative path.
  if (colon != std::string::npos && (firstDelimiter == std::string::npos || colon < firstDelimiter))
    return ParseUrl(loc, resolved);  // absolute: only http:// and https:// parse
  if (loc.compare(0, 2, "//") == 0) return ParseUrl((base.secure ? "https:" : "http:") + loc, resolved);

  Url result = base;
  std::string reference = EncodeTarget(StripFragment(loc));
  // Nothing left after the fragment, as for "#top", means the base itself, query included.
  if (reference.empty()) {
    resolved = result;
    return true;
  }
  std::string basePath = base.target.substr(0, base.target.find('?'));
  std::string path, query;
  size_t q = reference.find('?');
  if (q != std::string::npos) {
    query = reference.substr(q);
    reference.resize(q);
  }
  // A bare query such as "?y=2" keeps the base path and replaces the query.
  if (reference.empty()) {
    path = basePath;
  } else if (reference[0] == '/') {
    path = reference;
  } else {
    // Base "/d/page?x" with "img/a.png" gives "/d/img/a.png".
    path = basePath.substr(0, basePath.rfind('/') + 1) + reference;
  }
  // Only the path loses dot segments; the query is appended as it came.
  result.target = RemoveDotSegments(path) + query;
  resolved = result;
  return true;
}

}  // namespace net
