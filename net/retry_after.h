#pragma once
// How long a busy server (503, 429) asks to be left alone: "Retry-After: 120" or an HTTP date.
#include <cstdint>
#include <string>

namespace net {

// The seconds to wait, or -1 when there is no Retry-After or it cannot be read (the caller then backs off
// on its own). A date counts from the server's own Date when it sent one, so that a client whose clock
// is wrong still waits as long as the server meant; else from now. A date already past is 0.
int RetryAfterSeconds(const std::string* retryAfter, const std::string* date, int64_t now);

}  // namespace net
