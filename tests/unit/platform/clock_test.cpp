// The wall clock that expiry decisions use: seconds since 1970, as the C runtime counts them today.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/files.h"

TEST(Clock, UnixTimeIsTheRuntimesClock) {
  const auto before = static_cast<int64_t>(std::time(nullptr));
  const int64_t now = platform::UnixTime();
  const auto after = static_cast<int64_t>(std::time(nullptr));
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}
