/*
 * Feeds any bytes to the HTTP response parser in slices: the first byte sets the slice size and
 * the head limit, and the rest is the response. When a head is ready, its Location, Set-Cookie,
 * Retry-After and Date fields go through the URL resolver, the cookie jar and the retry parser.
 * Body bytes go to a sink that only counts them, and that count must match what the parser
 * reports.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/cookie_jar.h"
#include "net/http_response_parser.h"
#include "net/retry_after.h"
#include "net/url.h"

namespace {

struct CountingSink : net::BodySink {
  bool Write(const char*, size_t size) override {
    bytes += size;
    return true;
  }
  unsigned long long bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A first byte of 0 feeds the whole input as one slice; any other value is the slice size, so 7
  // feeds 7 bytes at a time.
  size_t step = data[0] == 0 ? size : data[0];
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  size_t length = size - 1;

  // A small head limit reaches the size checks with short inputs.
  net::ResponseParser parser(data[0] & 1 ? 256 : net::ResponseParser::kDefaultMaxHeadBytes);
  CountingSink sink;
  net::ResponseParser::Status status = net::ResponseParser::Status::NeedMore;
  size_t pos = 0;
  while (pos < length) {
    size_t n = step < length - pos ? step : length - pos;
    size_t used = 0;
    status = parser.Feed(bytes + pos, n, &sink, used);
    if (used > n) abort();
    if (status == net::ResponseParser::Status::HeadReady) {
      // Only the bytes the parser took for the head are skipped, so the rest of this slice is fed
      // again as body on the next pass.
      pos += used;
      const net::ResponseHead& head = parser.Head();
      net::Url base, next;
      net::ParseUrl("http://example.cz/a/b?c", base);
      for (const std::string& location : head.FindAll("Location")) net::ResolveLocation(base, location, next);
      net::CookieJar jar;
      for (const std::string& cookie : head.FindAll("Set-Cookie")) jar.Store(cookie, base.host, base.target);
      jar.HeaderFor(base.host, base.target);
      if (net::RetryAfterSeconds(head.Find("Retry-After"), head.Find("Date"), 0) < -1) abort();
      continue;
    }
    if (status != net::ResponseParser::Status::NeedMore) break;
    pos += n;
  }
  // The input ended while the parser still wanted more, so FinishAtEnd decides how the response
  // ends.
  if (status == net::ResponseParser::Status::NeedMore) status = parser.FinishAtEnd();
  if (sink.bytes != parser.BodyBytes()) abort();
  // A complete response with a known length must have delivered exactly that many body bytes.
  if (status == net::ResponseParser::Status::Done && parser.ExpectedLength() >= 0 &&
      sink.bytes != static_cast<unsigned long long>(parser.ExpectedLength()))
    abort();
  return 0;
}
