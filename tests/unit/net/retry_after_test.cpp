/*
 * Tests two things. First, ParseHttpDate over the three HTTP date forms. Second,
 * RetryAfterSeconds, which turns a Retry-After value into a wait in seconds. A date is counted
 * from the server's Date when that parses, otherwise from the given now. The result is -1 when the
 * header is missing or unusable.
 */
#include "net/retry_after.h"

#include <gtest/gtest.h>

#include "net/http_date.h"

TEST(HttpDate, TheFixedAndTheObsoleteForms) {
  // All three forms name the same instant, so they must give the same count of seconds since the
  // epoch; an unreadable string gives -1.
  EXPECT_EQ(net::ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
  EXPECT_EQ(net::ParseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), 784111777);
  EXPECT_EQ(net::ParseHttpDate("Sun Nov  6 08:49:37 1994"), 784111777);
  EXPECT_EQ(net::ParseHttpDate("garbage"), -1);
}

// 784111777 is Sun, 06 Nov 1994 08:49:37 GMT.
TEST(RetryAfter, SecondsOrADateCountedFromTheServersDate) {
  const int64_t now = 784111777;
  // Worked row: a Retry-After of 08:51:37 against a Date of 08:50:37 gives 60, even though now is
  // an hour earlier. A date already past gives 0, and a date far ahead is capped at 86400.
  const struct {
    const char* name;
    const char* retryAfter;  // nullptr: no header
    const char* date;        // nullptr: no header
    int64_t now;
    int seconds;
  } cases[] = {
      {"none", nullptr, nullptr, now, -1},
      {"seconds", "120", nullptr, now, 120},
      {"seconds with blanks", " 7 ", nullptr, now, 7},
      {"zero", "0", nullptr, now, 0},
      {"negative", "-5", nullptr, now, -1},
      {"too many digits", "1234567890", nullptr, now, -1},
      {"number and junk", "120abc", nullptr, now, -1},
      {"empty", "", nullptr, now, -1},
      {"garbage", "soon", nullptr, now, -1},
      {"fixdate from now", "Sun, 06 Nov 1994 08:51:37 GMT", nullptr, now, 120},
      {"rfc 850 form", "Sunday, 06-Nov-94 08:50:37 GMT", nullptr, now, 60},
      {"asctime form", "Sun Nov  6 08:50:07 1994", nullptr, now, 30},
      {"from the server's date, not our clock", "Sun, 06 Nov 1994 08:51:37 GMT", "Sun, 06 Nov 1994 08:50:37 GMT",
       now - 3600, 60},
      {"unreadable server date: from now", "Sun, 06 Nov 1994 08:51:37 GMT", "yesterday", now, 120},
      {"a date already past", "Sun, 06 Nov 1994 08:00:00 GMT", nullptr, now, 0},
      {"far ahead stays a day at most", "Fri, 31 Dec 2100 23:59:59 GMT", nullptr, now, 24 * 3600},
      {"bad day", "Sun, 32 Nov 1994 08:51:37 GMT", nullptr, now, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // nullptr stands for a missing header, while "" is a header that is present but empty; the
    // "empty" row expects -1 for it.
    const std::string retryAfter = c.retryAfter ? c.retryAfter : "";
    const std::string date = c.date ? c.date : "";
    EXPECT_EQ(net::RetryAfterSeconds(c.retryAfter ? &retryAfter : nullptr, c.date ? &date : nullptr, c.now),
              c.seconds);
  }
}
