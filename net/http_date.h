#pragma once
// HTTP dates, as servers send them in Expires, Date and Retry-After.
#include <string_view>

namespace net {

// Seconds since 1970 of an HTTP date: the fixed form "Sun, 06 Nov 1994 08:49:37 GMT" and the obsolete
// ones ("Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"); -1 if unreadable.
long long ParseHttpDate(std::string_view text);

}  // namespace net
