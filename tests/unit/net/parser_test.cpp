// The response parser without sockets: the same bytes fed whole or one at a time give the same result.
#include <gtest/gtest.h>

#include "net/http_response_parser.h"

using net::ResponseParser;
using Status = ResponseParser::Status;

namespace {

// Result of one parse: the final status, the head's status code, the bytes the sink received, and
// ExpectedLength, with -1 as the field's default.
struct Outcome {
  Status status;
  int code = 0;
  std::string body;
  long long expected = -1;
};

// Feeds in pieces of `step` bytes (0 = all at once), then the end of the connection.
Outcome Parse(const std::string& bytes, size_t step, size_t maxHead = ResponseParser::kDefaultMaxHeadBytes) {
  ResponseParser parser(maxHead);
  net::StringSink sink;
  size_t pos = 0;
  Status status = Status::NeedMore;
  while (pos < bytes.size()) {
    // A step of 0 passes the whole remainder in one call; otherwise at most step bytes, so the
    // last piece may be shorter.
    size_t n = step == 0 ? bytes.size() - pos : std::min(step, bytes.size() - pos);
    size_t used = 0;
    status = parser.Feed(bytes.data() + pos, n, &sink, used);
    // HeadReady may take fewer bytes than offered: only `used` are skipped and the rest are fed
    // again, so the body starts right after the head.
    if (status == Status::HeadReady) {
      pos += used;
      continue;
    }
    // Done, Truncated or Malformed ends feeding, and any bytes left are ignored, as in the Length
    // case where "def" follows the three-byte body.
    if (status != Status::NeedMore) break;
    pos += n;
  }
  // Once the input runs out, FinishAtEnd settles the status: a body read until close becomes Done,
  // while a short body or a cut head becomes Truncated.
  if (status == Status::NeedMore || status == Status::HeadReady) status = parser.FinishAtEnd();
  return {status, parser.Head().statusCode, sink.text, parser.ExpectedLength()};
}

// One table row: the test name, the raw response bytes, and the status and body every feeding
// pattern must produce.
struct ParseCase {
  const char* name;
  std::string bytes;
  Status status;
  std::string body;
};

class ParserCases : public ::testing::TestWithParam<ParseCase> {};

// Whole, one byte at a time, and in 7-byte pieces must all give the same status and body, so no
// parser state may depend on where the input is split.
TEST_P(ParserCases, WholeAndBytewiseAgree) {
  const ParseCase& c = GetParam();
  for (size_t step : {0, 1, 7}) {
    SCOPED_TRACE(step);
    Outcome o = Parse(c.bytes, step);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.body, c.body);
  }
}

// The rows cover framing (Content-Length, chunked taking precedence over a length, 204 with no
// body despite a length, reading until close), truncation versus malformed input, and limits on
// numbers, header syntax and status codes; the lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Responses, ParserCases,
    ::testing::Values(
        ParseCase{"Length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", Status::Done, "abc"},
        ParseCase{"BareLineFeeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", Status::Done, "hi"},
        ParseCase{"NoReason", "HTTP/1.1 200\r\n\r\nbody", Status::Done, "body"},
        ParseCase{"Folded", "HTTP/1.1 200 OK\r\nX: a\r\n b\r\nContent-Length: 1\r\n\r\nz", Status::Done, "z"},
        ParseCase{"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n",
                  Status::Done, "abc0123456789"},
        ParseCase{"ChunkedWinsOverLength", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
                  Status::Done, "x"},
        ParseCase{"NoContent", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", Status::Done, ""},
        ParseCase{"UntilClose", "HTTP/1.1 200 OK\r\n\r\nrest", Status::Done, "rest"},
        ParseCase{"Short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", Status::Truncated, "abc"},
        ParseCase{"HeadCut", "HTTP/1.1 200 OK\r\nContent-Le", Status::Truncated, ""},
        ParseCase{"MissingChunkEnd", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nxy", Status::Malformed, "x"},
        ParseCase{"ChunkOverflow", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFF\r\n", Status::Malformed, ""},
        ParseCase{"NegativeLength", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", Status::Malformed, ""},
        ParseCase{"HugeLength", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", Status::Malformed, ""},
        ParseCase{"BadHeaderName", "HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n", Status::Malformed, ""},
        ParseCase{"FoldWithoutHeader", "HTTP/1.1 200 OK\r\n folded\r\n\r\n", Status::Malformed, ""},
        ParseCase{"StatusCode999", "HTTP/1.1 999 What\r\n\r\n", Status::Malformed, ""},
        ParseCase{"Switching", "HTTP/1.1 101 Switching\r\n\r\n", Status::Malformed, ""},
        ParseCase{"NotHttp", "SSH-2.0-OpenSSH\r\n", Status::Malformed, ""}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

}  // namespace

// With the head limit set to 1024, a hundred interim heads of 50 bytes each (23 for the status
// line, 25 for the header, 2 for the blank line) exceed it together although each fits alone, so
// the limit counts across interim responses. A single 2000-byte header exceeds it and 900 bytes
// fit.
TEST(ResponseParser, HeadersAreBoundedAcrossInterimResponses) {
  std::string interim;
  for (int i = 0; i < 100; ++i) interim += "HTTP/1.1 100 Continue\r\nX: " + std::string(20, 'a') + "\r\n\r\n";
  EXPECT_EQ(Parse(interim + "HTTP/1.1 200 OK\r\n\r\n", 0, 1024).status, Status::Malformed);
  EXPECT_EQ(Parse("HTTP/1.1 200 OK\r\nX: " + std::string(2000, 'a') + "\r\n\r\n", 0, 1024).status, Status::Malformed);
  EXPECT_EQ(Parse("HTTP/1.1 200 OK\r\nX: " + std::string(900, 'a') + "\r\n\r\n", 0, 1024).status, Status::Done);
}

TEST(ResponseParser, ReportsHeadBeforeTheBody) {
  ResponseParser parser;
  std::string bytes = "HTTP/1.1 302 Found\r\nLocation: /x\r\nlocation: /y\r\nContent-Length: 4\r\n\r\nbody";
  size_t used = 0;
  // With a null sink, Feed stops at HeadReady and `used` is the head's length, so the remainder is
  // exactly the body.
  ASSERT_EQ(parser.Feed(bytes.data(), bytes.size(), nullptr, used), Status::HeadReady);
  EXPECT_EQ(bytes.substr(used), "body");
  EXPECT_EQ(parser.Head().statusLine, "HTTP/1.1 302 Found");
  // Find ignores case and returns the first of repeated headers, while FindAll keeps every
  // occurrence.
  EXPECT_EQ(*parser.Head().Find("LOCATION"), "/x");
  EXPECT_EQ(parser.Head().FindAll("Location").size(), 2u);
  EXPECT_EQ(parser.ExpectedLength(), 4);
}
