#pragma once
// Incremental parser of one HTTP/1.x response: status line, headers, then the body framed by
// Content-Length, chunked transfer coding, or the end of the connection. It owns no socket, so tests
// and the fuzz target drive it with plain bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/body_sink.h"

namespace net {

struct ResponseHead {
  std::string statusLine;  // as received, without the line end
  int statusCode = 0;
  std::vector<std::pair<std::string, std::string>> headers;

  // First value of a header (name compared without regard to case), or nullptr.
  const std::string* Find(std::string_view name) const;
  std::vector<std::string> FindAll(std::string_view name) const;
};

class ResponseParser {
 public:
  enum class Status { NeedMore, HeadReady, Done, Malformed, Truncated, SinkFailed };
  static constexpr size_t kDefaultMaxHeadBytes = 64 * 1024;

  explicit ResponseParser(size_t maxHeadBytes = kDefaultMaxHeadBytes);

  // Takes the next bytes of the connection. Returns HeadReady once when the final (non-1xx) head is
  // complete, without consuming further bytes: call again with the rest (`consumed` tells how much
  // was taken). Body bytes go to the sink; with no body wanted pass nullptr.
  Status Feed(const char* data, size_t size, BodySink* sink, size_t& consumed);
  // The connection ended: completes a body that runs until close, fails any other unfinished state.
  Status FinishAtEnd();

  const ResponseHead& Head() const { return head_; }
  // Body length announced by Content-Length, or -1 (chunked, until close).
  long long ExpectedLength() const { return expectedLength_; }
  unsigned long long BodyBytes() const { return bodyBytes_; }
  // Why the response was refused, in English.
  const std::string& Error() const { return error_; }

 private:
  enum class Phase { Head, BodyLength, BodyUntilClose, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Done, Failed };

  Status Fail(std::string message, Status status = Status::Malformed);
  Status ParseStatusLine();
  Status ParseHeaderLine();
  Status FinishHead();
  // Collects bytes up to a line feed into line_; false when the line outgrows `limit`.
  bool TakeLine(const char*& p, const char* end, size_t limit, bool& complete);
  Status Deliver(BodySink* sink, const char* data, size_t size);
  // Delivers what of the counted remaining_ bytes lies before end; when none remain, moves on to next.
  Status DeliverCounted(BodySink* sink, const char*& p, const char* end, Phase next);

  size_t maxHeadBytes_;
  Phase phase_ = Phase::Head;
  std::string line_;        // the line being collected
  size_t headBytes_ = 0;    // bytes of the current head so far (bounded)
  ResponseHead head_;
  long long expectedLength_ = -1;
  unsigned long long remaining_ = 0;  // of the Content-Length body or the current chunk
  unsigned long long bodyBytes_ = 0;
  std::string error_;
};

}  // namespace net
