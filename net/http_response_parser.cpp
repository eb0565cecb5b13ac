/*
 * Parses an HTTP/1.x response incrementally as a state machine driven by phase_. Feed routes each
 * byte to the current phase. TakeLine collects lines in line_ across calls, ParseStatusLine and
 * ParseHeaderLine fill head_, and FinishHead picks the body framing. Body phases pass bytes to the
 * sink through Deliver or DeliverCounted. The caller feeds bytes until HeadReady, feeds the
 * unconsumed rest and later data again, and calls FinishAtEnd when the connection closes. Any Fail
 * moves to Failed, after which every call reports Malformed.
 */
#include "net/http_response_parser.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace net {
namespace {

constexpr size_t kMaxChunkLine = 4096;
// Fifteen hex digits are at most 2^60 - 1, so the chunk size always fits in unsigned long long.
constexpr int kMaxHexDigits = 15;  // keeps a chunk size far from overflow

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Rejects space, control characters, DEL and ':', so a name written as "Name :" fails the header
// line.
bool IsTokenChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && c != ':';
}

// Splits a comma-separated header value into trimmed items.
std::vector<std::string> SplitList(std::string_view value) {
  std::vector<std::string> items;
  size_t pos = 0;
  // Uses <= so the text after the last comma is visited too; empty items are dropped, so "a,,b"
  // gives {a, b} and "" gives nothing.
  while (pos <= value.size()) {
    size_t comma = value.find(',', pos);
    if (comma == std::string_view::npos) comma = value.size();
    std::string item = platform::Trim(value.substr(pos, comma - pos));
    if (!item.empty()) items.push_back(item);
    pos = comma + 1;
  }
  return items;
}

}  // namespace

// Linear scan in arrival order, so a repeated header yields its first value.
const std::string* ResponseHead::Find(std::string_view name) const {
  for (const auto& header : headers)
    if (platform::SameTextAscii(header.first, name)) return &header.second;
  return nullptr;
}

std::vector<std::string> ResponseHead::FindAll(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& header : headers)
    if (platform::SameTextAscii(header.first, name)) values.push_back(header.second);
  return values;
}

ResponseParser::ResponseParser(size_t maxHeadBytes) : maxHeadBytes_(maxHeadBytes) {}

// Leaves Failed as the phase, so later Feed calls return Malformed without reading input.
ResponseParser::Status ResponseParser::Fail(std::string message, Status status) {
  phase_ = Phase::Failed;
  error_ = std::move(message);
  return status;
}

// Appends to line_ across calls, so a line split over two Feeds is joined. The limit counts line_
// plus the bytes before the line feed, excluding the line feed itself. A trailing CR is stripped
// only once the line is complete.
bool ResponseParser::TakeLine(const char*& p, const char* end, size_t limit, bool& complete) {
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  const char* stop = lf ? lf : end;
  size_t take = static_cast<size_t>(stop - p);
  if (line_.size() + take > limit) return false;
  line_.append(p, take);
  p = lf ? lf + 1 : end;
  complete = lf != nullptr;
  if (complete && !line_.empty() && line_.back() == '\r') line_.pop_back();
  return true;
}

// "HTTP/1.1 200" (12 characters) passes and so does "HTTP/1.1 200 OK". "HTTP/1.1 2000" fails
// because character 12 must be a space.
ResponseParser::Status ResponseParser::ParseStatusLine() {
  // HTTP/<digit>.<digit> <3 digits>[ <reason>]
  const std::string& s = line_;
  if (s.size() < 12 || s.compare(0, 5, "HTTP/") != 0 || !IsDigit(s[5]) || s[6] != '.' || !IsDigit(s[7]) ||
      s[8] != ' ' || !IsDigit(s[9]) || !IsDigit(s[10]) || !IsDigit(s[11]) || (s.size() > 12 && s[12] != ' '))
    return Fail("invalid status line");
  int code = (s[9] - '0') * 100 + (s[10] - '0') * 10 + (s[11] - '0');
  if (code < 100 || code > 599) return Fail("invalid status code");
  head_.statusCode = code;
  // Never empty after the checks above; Feed relies on this to know the status line was parsed.
  head_.statusLine = platform::TrimRight(s);
  return Status::NeedMore;
}

ResponseParser::Status ResponseParser::ParseHeaderLine() {
  // Feed calls this only with a non-empty line_, so line_[0] exists.
  if (line_[0] == ' ' || line_[0] == '\t') {  // obsolete line folding continues the previous value
    if (head_.headers.empty()) return Fail("invalid header line");
    std::string more = platform::Trim(line_);
    if (!more.empty()) head_.headers.back().second += " " + more;
    return Status::NeedMore;
  }
  size_t colon = line_.find(':');
  if (colon == std::string::npos || colon == 0) return Fail("invalid header line");
  for (size_t i = 0; i < colon; ++i)
    if (!IsTokenChar(line_[i])) return Fail("invalid header line");
  head_.headers.emplace_back(line_.substr(0, colon), platform::Trim(std::string_view(line_).substr(colon + 1)));
  return Status::NeedMore;
}

ResponseParser::Status ResponseParser::FinishHead() {
  int code = head_.statusCode;
  if (code >= 100 && code < 200) {
    if (code == 101) return Fail("unexpected protocol switch");
    // Resetting head_ empties statusLine, so the next line is parsed as a status line. headBytes_
    // is kept, so interim heads count against the same budget.
    head_ = ResponseHead();  // an interim response: the real one follows
    return Status::NeedMore;
  }
  // These carry no body. Feed still returns HeadReady first; its next call returns Done without
  // consuming anything.
  if (code == 204 || code == 304) {
    phase_ = Phase::Done;
    return Status::HeadReady;
  }
  std::vector<std::string> codings;
  for (const std::string& value : head_.FindAll("Transfer-Encoding"))
    for (std::string& item : SplitList(value)) codings.push_back(std::move(item));
  if (!codings.empty()) {
    // Transfer-Encoding wins over Content-Length. "gzip, chunked" is read as chunks, while
    // "chunked, gzip" runs until the connection closes.
    phase_ = platform::SameTextAscii(codings.back(), "chunked") ? Phase::ChunkSize : Phase::BodyUntilClose;
    return Status::HeadReady;
  }
  std::vector<std::string> lengths;
  for (const std::string& value : head_.FindAll("Content-Length"))
    for (std::string& item : SplitList(value)) lengths.push_back(std::move(item));
  if (lengths.empty()) {
    phase_ = Phase::BodyUntilClose;
    return Status::HeadReady;
  }
  // Every item must match the first as text, so "5, 5" passes while "5, 6" and "05, 5" fail. At
  // most 18 digits keeps stoll below its overflow.
  for (const std::string& item : lengths) {
    if (item != lengths[0] || item.size() > 18 || !std::all_of(item.begin(), item.end(), IsDigit))
      return Fail("invalid Content-Length");
  }
  expectedLength_ = std::stoll(lengths[0]);
  remaining_ = static_cast<unsigned long long>(expectedLength_);
  phase_ = remaining_ == 0 ? Phase::Done : Phase::BodyLength;
  return Status::HeadReady;
}

ResponseParser::Status ResponseParser::Deliver(BodySink* sink, const char* data, size_t size) {
  // Counted even without a sink. The sink is never called for zero bytes.
  bodyBytes_ += size;
  if (sink && size > 0 && !sink->Write(data, size)) return Fail("the body could not be stored", Status::SinkFailed);
  return Status::NeedMore;
}

ResponseParser::Status ResponseParser::DeliverCounted(BodySink* sink, const char*& p, const char* end, Phase next) {
  // Takes whichever is smaller: the bytes still owed or the bytes at hand.
  const size_t n = static_cast<size_t>(std::min<unsigned long long>(remaining_, static_cast<size_t>(end - p)));
  if (Status s = Deliver(sink, p, n); s != Status::NeedMore) return s;
  p += n;
  remaining_ -= n;
  if (remaining_ == 0) phase_ = next;
  return Status::NeedMore;
}

ResponseParser::Status ResponseParser::Feed(const char* data, size_t size, BodySink* sink, size_t& consumed) {
  const char* p = data;
  const char* end = data + size;
  consumed = 0;
  while (p < end) {
    switch (phase_) {
      case Phase::Head: {
        const char* start = p;
        bool complete = false;
        // TakeLine's limit excludes line ends, so the check after it catches CR and LF bytes that
        // push headBytes_ past the maximum.
        size_t budget = maxHeadBytes_ > headBytes_ ? maxHeadBytes_ - headBytes_ : 0;
        if (!TakeLine(p, end, budget, complete)) return Fail("response headers too large");
        headBytes_ += static_cast<size_t>(p - start);
        if (headBytes_ > maxHeadBytes_) return Fail("response headers too large");
        // p has reached end, so the loop ends and the partial line waits in line_.
        if (!complete) break;
        Status s;
        if (head_.statusLine.empty())
          s = ParseStatusLine();
        else if (line_.empty())
          s = FinishHead();
        else
          s = ParseHeaderLine();
        line_.clear();
        // consumed stops just after the blank line; the caller must feed the rest again as body.
        if (s == Status::HeadReady) {
          consumed = static_cast<size_t>(p - data);
          return s;
        }
        if (s != Status::NeedMore) return s;
        break;
      }
      case Phase::BodyLength: {
        if (Status s = DeliverCounted(sink, p, end, Phase::Done); s != Status::NeedMore) return s;
        break;
      }
      case Phase::BodyUntilClose: {
        Status s = Deliver(sink, p, static_cast<size_t>(end - p));
        if (s != Status::NeedMore) return s;
        p = end;
        break;
      }
      case Phase::ChunkSize: {
        bool complete = false;
        if (!TakeLine(p, end, kMaxChunkLine, complete)) return Fail("invalid chunk size line");
        if (!complete) break;
        unsigned long long chunk = 0;
        size_t i = 0;
        // "1a;ext=v" gives 26. Blanks may follow the digits, then only the end of the line or a
        // ';' extension is allowed. i == 0 means no hex digit at all.
        for (; i < line_.size() && HexValue(line_[i]) >= 0; ++i) {
          // Fails before a sixteenth digit would be added.
          if (i == kMaxHexDigits) return Fail("chunk too large");
          chunk = chunk * 16 + static_cast<unsigned>(HexValue(line_[i]));
        }
        while (i < line_.size() && (line_[i] == ' ' || line_[i] == '\t')) ++i;
        if (i == 0 || (i < line_.size() && line_[i] != ';')) return Fail("invalid chunk size line");
        line_.clear();
        remaining_ = chunk;
        // A zero-size chunk ends the data; trailer lines follow.
        phase_ = chunk == 0 ? Phase::Trailer : Phase::ChunkData;
        break;
      }
      case Phase::ChunkData: {
        if (Status s = DeliverCounted(sink, p, end, Phase::ChunkDataEnd); s != Status::NeedMore) return s;
        break;
      }
      case Phase::ChunkDataEnd: {
        bool complete = false;
        // With limit 2, line_ may hold a lone "\r" while it waits for the LF; any other byte
        // fails. Once complete, the CR is stripped and line_ is left empty.
        if (!TakeLine(p, end, 2, complete) || (!line_.empty() && line_ != "\r"))
          return Fail("missing line end after a chunk");
        if (!complete) break;
        phase_ = Phase::ChunkSize;
        break;
      }
      case Phase::Trailer: {
        const char* start = p;
        bool complete = false;
        // Trailer lines share the head budget and are discarded; an empty line ends the response.
        size_t budget = maxHeadBytes_ > headBytes_ ? maxHeadBytes_ - headBytes_ : 0;
        if (!TakeLine(p, end, budget, complete)) return Fail("response trailer too large");
        headBytes_ += static_cast<size_t>(p - start);
        if (!complete) break;
        bool last = line_.empty();
        line_.clear();
        if (last) phase_ = Phase::Done;
        break;
      }
      // Bytes after a finished response are not consumed; consumed tells where the response ended.
      case Phase::Done:
        consumed = static_cast<size_t>(p - data);
        return Status::Done;
      case Phase::Failed:
        return Status::Malformed;
    }
  }
  consumed = size;
  return phase_ == Phase::Done ? Status::Done : Status::NeedMore;
}

ResponseParser::Status ResponseParser::FinishAtEnd() {
  switch (phase_) {
    case Phase::BodyUntilClose:
      phase_ = Phase::Done;
      return Status::Done;
    case Phase::Done:
      return Status::Done;
    case Phase::Failed:
      return Status::Malformed;
    case Phase::Head:
      // Nothing at all arrived. After an interim 1xx head, headBytes_ is non-zero, so that case
      // takes the second message.
      if (head_.statusLine.empty() && line_.empty() && headBytes_ == 0)
        return Fail("the server closed the connection without a response", Status::Truncated);
      return Fail("the connection closed inside the response headers", Status::Truncated);
    case Phase::BodyLength:
      // Reads, for example, "the connection closed after 100 of 250 body bytes".
      return Fail("the connection closed after " + std::to_string(bodyBytes_) + " of " +
                      std::to_string(expectedLength_) + " body bytes",
                  Status::Truncated);
    // Reached in ChunkSize, ChunkData, ChunkDataEnd and Trailer.
    default:
      return Fail("the connection closed inside a chunked body", Status::Truncated);
  }
}

}  // namespace net
