#include "net/retry_after.h"

#include <algorithm>

#include "net/http_date.h"
#include "platform/text.h"

namespace net {

int RetryAfterSeconds(const std::string* retryAfter, const std::string* date, int64_t now) {
  if (!retryAfter) return -1;
  const std::string text = platform::Trim(*retryAfter);
  if (text.empty()) return -1;
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    int seconds = 0;
    return text.size() <= 9 && platform::TryParseInt(text, seconds) ? seconds : -1;
  }
  const long long until = ParseHttpDate(text);
  if (until < 0) return -1;
  const long long sent = date ? ParseHttpDate(platform::Trim(*date)) : -1;
  const long long from = sent >= 0 ? sent : now;
  // Bounded so that the count fits; the caller caps the wait far below this anyway.
  return static_cast<int>(std::clamp<long long>(until - from, 0, 24LL * 3600));
}

}  // namespace net
