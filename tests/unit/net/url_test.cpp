/*
 * Tests ParseUrl, which splits an http or https URL into host, port and request target, drops the
 * fragment and percent-escapes unsafe characters. Also tests ResolveLocation, which resolves a
 * Location value against a base URL and removes dot segments.
 */
#include <gtest/gtest.h>

#include "net/url.h"

TEST(Url, ParsesHttpUrls) {
  net::Url u;
  ASSERT_TRUE(net::ParseUrl("HTTP://Update.Example.cz:8080/ftp/upgrade/a b.ini#top", u));
  EXPECT_EQ(u.host, "Update.Example.cz");
  EXPECT_EQ(u.port, 8080);
  // The space becomes %20 and #top is dropped. The host keeps its letter case, while the scheme is
  // accepted in any case.
  EXPECT_EQ(u.target, "/ftp/upgrade/a%20b.ini");
  EXPECT_EQ(u.Authority(), "Update.Example.cz:8080");
  ASSERT_TRUE(net::ParseUrl("http://[::1]?q", u));
  EXPECT_EQ(u.host, "::1");
  EXPECT_EQ(u.target, "/?q");
  // A missing path becomes "/", and ToString puts an IPv6 host back in brackets.
  EXPECT_EQ(u.ToString(), "http://[::1]/?q");
  // A name from a server index must not add header lines to the request.
  ASSERT_TRUE(net::ParseUrl("http://h/a\r\nX-Evil: 1", u));
  EXPECT_EQ(u.target, "/a%0D%0AX-Evil:%201");
  // Refused inputs are: other schemes, missing slashes, an empty host, a port of 0, above 65535 or
  // not numeric, user info, an unclosed bracket, and no scheme at all.
  for (const char* bad : {"ftp://h/", "https:h/", "http:/h", "http://:80/", "http://h:0/", "http://h:65536/", "http://h:8x/",
                          "http://user@h/", "http://[::1/", "h/x"})
    EXPECT_FALSE(net::ParseUrl(bad, u)) << bad;
}

// Base path /a/b/c. "d" replaces c to give /a/b/d, and "../d" climbs to /a/d. Extra ".." segments
// stop at the root. "//other/p" keeps the scheme but drops port 81, leading and trailing blanks
// are trimmed, and an empty location is refused.
TEST(Url, ResolvesLocations) {
  net::Url base;
  ASSERT_TRUE(net::ParseUrl("http://h:81/a/b/c?q=1", base));
  struct {
    const char* location;
    const char* expected;
  } cases[] = {
      {"d", "http://h:81/a/b/d"},
      {"./d/", "http://h:81/a/b/d/"},
      {"../d", "http://h:81/a/d"},
      {"../../../../d", "http://h:81/d"},
      {"/x/./y/../z", "http://h:81/x/z"},
      {"?p=2", "http://h:81/a/b/c?p=2"},
      {"#f", "http://h:81/a/b/c?q=1"},
      {"//other/p", "http://other/p"},
      {"http://other:82/p#f", "http://other:82/p"},
      {" /trimmed ", "http://h:81/trimmed"},
  };
  for (const auto& c : cases) {
    net::Url resolved;
    ASSERT_TRUE(net::ResolveLocation(base, c.location, resolved)) << c.location;
    EXPECT_EQ(resolved.ToString(), c.expected) << c.location;
  }
  net::Url resolved;
  EXPECT_FALSE(net::ResolveLocation(base, "ftp://other/", resolved));
  EXPECT_FALSE(net::ResolveLocation(base, "", resolved));
}

TEST(Url, HttpsKeepsItsSchemeAndDefaultPort) {
  net::Url u;
  ASSERT_TRUE(net::ParseUrl("HTTPS://h/a", u));
  EXPECT_TRUE(u.secure);
  EXPECT_EQ(u.port, 443);
  // Authority leaves out 443 for https but keeps 80, which is not the https default.
  EXPECT_EQ(u.Authority(), "h");
  ASSERT_TRUE(net::ParseUrl("https://h:80/a", u));
  EXPECT_EQ(u.Authority(), "h:80");
  EXPECT_EQ(u.ToString(), "https://h:80/a");
  struct {
    const char* base;
    const char* location;
    const char* expected;
  } cases[] = {
      {"https://h/a/b", "c", "https://h/a/c"},
      {"https://h/a/b", "//other/p", "https://other/p"},
      {"https://h/a/b", "http://h/p", "http://h/p"},
      {"http://h:8080/a", "https://h/p", "https://h/p"},
  };
  // A scheme-relative location keeps https, and an absolute location may switch the scheme in
  // either direction.
  for (const auto& c : cases) {
    net::Url base, resolved;
    ASSERT_TRUE(net::ParseUrl(c.base, base));
    ASSERT_TRUE(net::ResolveLocation(base, c.location, resolved)) << c.location;
    EXPECT_EQ(resolved.ToString(), c.expected) << c.location;
  }
}
