/*
 * Drives CookieJar with the current time passed in to each Store call, checking which Set-Cookie
 * strings are kept and which stored cookies HeaderFor sends back for a host and request path.
 * Store takes the cookie text, the host and path that set it, the time and optionally a channel.
 * HeaderFor joins the matching cookies with "; ". Size counts what is left after replacements and
 * expiries, so the tests can see removals directly.
 */
#include <gtest/gtest.h>

#include "net/cookie_jar.h"

TEST(CookieJar, PathsDomainsAndExpiry) {
  net::CookieJar jar;
  const int64_t now = 1700000000;
  jar.Store("a=1", "www.example.cz", "/dir/page", now);                 // default path /dir
  jar.Store("b=2; Path=/; Domain=.example.cz", "www.example.cz", "/", now);
  jar.Store("c=3; Domain=other.cz", "www.example.cz", "/", now);        // another site: refused
  jar.Store("d=4; Domain=cz", "www.example.cz", "/", now);              // top-level domain: refused
  jar.Store("e=5; Secure", "www.example.cz", "/", now);                 // never sent over plain HTTP
  jar.Store("f=6\r\nX: y", "www.example.cz", "/", now);                 // would break the request
  // The query in /dir/x?q does not stop a matching its default path /dir, and b's Path=/ matches
  // every path.
  EXPECT_EQ(jar.HeaderFor("www.example.cz", "/dir/x?q"), "a=1; b=2");
  // /directory begins with the characters /dir but is not under it, so a is left out: a path
  // matches only up to a segment boundary.
  EXPECT_EQ(jar.HeaderFor("www.example.cz", "/directory"), "b=2");
  // The Domain attribute with a leading dot reaches a sibling host, while a, stored without
  // Domain, stays with the host that set it.
  EXPECT_EQ(jar.HeaderFor("dl.example.cz", "/dir/x"), "b=2");
  EXPECT_EQ(jar.HeaderFor("example.com", "/"), "");

  // Domain=example.cz without the dot names the same cookie as .example.cz, so b is replaced
  // rather than added, and the bare host example.cz now matches it.
  jar.Store("b=new; Path=/; Domain=example.cz", "www.example.cz", "/", now);  // replaces
  EXPECT_EQ(jar.HeaderFor("example.cz", "/"), "b=new");
  // A past Expires removes b, and Max-Age=0 removes a from its default path /dir; with c, d, e and
  // f refused on arrival, nothing is left.
  jar.Store("b=; Path=/; Domain=example.cz; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "www.example.cz", "/", now);
  jar.Store("a=; Max-Age=0", "www.example.cz", "/dir/page", now);
  EXPECT_EQ(jar.Size(), 0u);
  // The two-digit year in the dashed form is taken as a past year, so g is dropped on arrival
  // while h, far ahead, survives.
  jar.Store("g=7; expires=Wednesday, 09-Nov-99 23:12:40 GMT", "h", "/", now);  // past, dash form
  jar.Store("h=8; Expires=Fri, 01 Jan 2100 00:00:00 GMT", "h", "/", now);
  EXPECT_EQ(jar.HeaderFor("h", "/"), "h=8");
}

TEST(CookieJar, SecureCookiesOnlyOverHttps) {
  net::CookieJar jar;
  int64_t now = 1700000000;
  auto https = net::CookieChannel::Secure;
  jar.Store("s=1; Secure; Path=/", "h", "/", now, https);
  jar.Store("p=2; Path=/", "h", "/", now, https);
  // Without a channel argument both Store and HeaderFor act as plain HTTP, so s is withheld here.
  EXPECT_EQ(jar.HeaderFor("h", "/"), "p=2");
  EXPECT_EQ(jar.HeaderFor("h", "/", https), "s=1; p=2");
  // Plain HTTP can neither set a Secure cookie nor replace or remove one.
  jar.Store("s=evil; Path=/", "h", "/", now);
  jar.Store("s=; Path=/; Max-Age=0", "h", "/", now);
  jar.Store("t=3; Secure; Path=/", "h", "/", now);
  EXPECT_EQ(jar.HeaderFor("h", "/", https), "s=1; p=2");
  jar.Store("s=; Path=/; Max-Age=0", "h", "/", now, https);
  EXPECT_EQ(jar.HeaderFor("h", "/", https), "p=2");
}

// Times are 64-bit seconds, so comparisons still work beyond the 32-bit range, and an Expires
// already earlier than now drops late on arrival.
TEST(CookieJar, ClockRunsPast2038) {
  net::CookieJar jar;
  const int64_t in2040 = 2208988800;  // 1 Jan 2040, past the 32-bit limit
  jar.Store("late=1; Expires=Sat, 01 Jan 2039 00:00:00 GMT", "h", "/", in2040);  // already past
  jar.Store("later=2; Expires=Mon, 01 Jan 2041 00:00:00 GMT", "h", "/", in2040);
  EXPECT_EQ(jar.HeaderFor("h", "/"), "later=2");
  // An Expires one second before the given time removes later.
  jar.Store("later=; Expires=Sun, 01 Jan 2040 00:00:00 GMT", "h", "/", in2040 + 1);
  EXPECT_EQ(jar.Size(), 0u);
}

TEST(CookieJar, AddressesGetNoDomainCookies) {
  net::CookieJar jar;
  // For an address host, a Domain that is only a suffix of it is refused, while a Domain equal to
  // the whole address is accepted.
  jar.Store("a=1; Domain=0.0.1", "127.0.0.1", "/");
  jar.Store("b=2; Domain=127.0.0.1", "127.0.0.1", "/");
  EXPECT_EQ(jar.HeaderFor("127.0.0.1", "/"), "b=2");
}
