// Ranges: the Range and If-Range headers of a resumed transfer, what the sink learns of the answer, and
// work counts that go on from the resumed position.
#include <gtest/gtest.h>

#include "net/http_client.h"
#include "tests/support/script_server.h"

using net::HttpClient;
using net::HttpErrorKind;
using test::HeaderOf;
using test::ScriptConnection;
using test::ScriptServer;

namespace {

// Keeps every BodyStart that Begin is given and appends every written chunk, accepting both by
// returning true. Tests can then check how many times Begin ran and what it was told.
struct StartRecorder : net::BodySink {
  bool Begin(const net::BodyStart& s) override {
    starts.push_back(s);
    return true;
  }
  bool Write(const char* data, size_t size) override {
    text.append(data, size);
    return true;
  }
  std::vector<net::BodyStart> starts;
  std::string text;
};

}  // namespace

// One scripted 206 answer serves three kinds of request from the same client. With a validator,
// the request carries Range from the resume position and If-Range with that validator. With no
// validator, or with one holding CR, LF or NUL, neither header is sent.
TEST(HttpRange, AsksForTheRestOnlyWithAValidator) {
  ScriptServer server([](ScriptConnection& c) {
    c.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 4-9/10\r\nContent-Length: 6\r\n"
           "ETag: \"e1\"\r\n\r\n456789");
  });
  HttpClient client;
  // begins collects workBegin values and counts collects work values; both are expected to cover
  // the whole file, not only the part still to come.
  std::vector<long long> begins, counts;
  client.events.workBegin = [&](long long n) { begins.push_back(n); };
  client.events.work = [&](long long n) { counts.push_back(n); };
  StartRecorder sink;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/f";
  // The third argument holds the resume position and the validator, so bytes 0 to 3 count as
  // already held.
  net::HttpResult r = client.Get(url, sink, {4, "\"e1\""});
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(sink.text, "456789");
  ASSERT_EQ(sink.starts.size(), 1u);
  EXPECT_EQ(sink.starts[0].statusCode, 206);
  EXPECT_EQ(sink.starts[0].firstByte, 4);
  // From Content-Range bytes 4-9/10, firstByte is 4 and totalLength is 10.
  EXPECT_EQ(sink.starts[0].totalLength, 10);
  EXPECT_EQ(sink.starts[0].validator, "\"e1\"");
  // workBegin gets the full length 10 rather than the 6 bytes sent. The last work count is also
  // 10, because counting starts at the resume position 4 and adds the 6 bytes received.
  EXPECT_EQ(begins, std::vector<long long>{10});
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), 10);

  // Without a validator nothing is asked: the server could not tell a changed file.
  StartRecorder plain;
  // The result is not checked; only the request this call sends matters.
  client.Get(url, plain, {4, ""});
  // Requests returns every request the server received, in arrival order, so index 0 is the first
  // Get.
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(HeaderOf(requests[0], "Range"), "bytes=4-");
  EXPECT_EQ(HeaderOf(requests[0], "If-Range"), "\"e1\"");
  EXPECT_EQ(HeaderOf(requests[1], "Range"), "");
  EXPECT_EQ(HeaderOf(requests[1], "If-Range"), "");

  // A validator with CR, LF or NUL never goes back: the whole file is asked for.
  for (const std::string& bad : {std::string("\"e1\"\rX-Injected: 1"), std::string("\"e1\"\nX-Injected: 1"),
                                 std::string("\"e1\0\"", 5)}) {
    StartRecorder whole;
    client.Get(url, whole, {4, bad});
    const std::string request = server.Requests().back();
    // The injected text must appear nowhere in the raw request, not only as a header line.
    EXPECT_EQ(request.find("X-Injected"), std::string::npos) << request;
    EXPECT_EQ(HeaderOf(request, "Range"), "");
    EXPECT_EQ(HeaderOf(request, "If-Range"), "");
  }
}

// Each row scripts one answer to a request resumed at byte 4, then checks either what the sink was
// told or that the answer was refused as Malformed. Per the rows, the validator is a strong ETag,
// otherwise Last-Modified when the ETag is weak, otherwise empty. A 206 must start at the byte
// that was asked for and end within a known total, and a total of "*" gives -1.
TEST(HttpRange, ValidatorsAndRangesAsTheServerGivesThem) {
  const struct {
    const char* name;
    const char* head;  // after the status line
    int status;
    bool ok;
    const char* validator;
    long long firstByte, total;
  } cases[] = {
      {"whole file with both", "ETag: \"a\"\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\nContent-Length: 3\r\n", 200,
       true, "\"a\"", 0, 3},
      {"weak ETag gives way", "ETag: W/\"a\"\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\nContent-Length: 3\r\n",
       200, true, "Mon, 01 Jan 2024 00:00:00 GMT", 0, 3},
      {"weak ETag alone", "ETag: W/\"a\"\r\nContent-Length: 3\r\n", 200, true, "", 0, 3},
      {"no validator", "Content-Length: 3\r\n", 200, true, "", 0, 3},
      // One that could not be sent back whole is no validator at all.
      {"ETag with a CR", "ETag: \"a\rX-Injected: 1\"\r\nLast-Modified: Mon\r\nContent-Length: 3\r\n", 200, true, "", 0,
       3},
      {"unknown total", "Content-Range: bytes 4-6/*\r\nContent-Length: 3\r\n", 206, true, "", 4, -1},
      {"another start", "Content-Range: bytes 0-2/10\r\nContent-Length: 3\r\n", 206, false, "", 0, 0},
      {"no Content-Range", "Content-Length: 3\r\n", 206, false, "", 0, 0},
      {"garbage range", "Content-Range: bytes 4-x/10\r\nContent-Length: 3\r\n", 206, false, "", 0, 0},
      {"end past total", "Content-Range: bytes 4-12/10\r\nContent-Length: 3\r\n", 206, false, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptServer server([&](ScriptConnection& conn) {
      // Every row's body is "abc", which matches its Content-Length of 3.
      conn.Send("HTTP/1.1 " + std::to_string(c.status) + " X\r\n" + c.head + "\r\nabc");
    });
    HttpClient client;
    StartRecorder sink;
    net::HttpResult r = client.Get("http://127.0.0.1:" + std::to_string(server.Port()) + "/f", sink, {4, "\"a\""});
    EXPECT_EQ(r.Ok(), c.ok) << r.errorText;
    // A refused answer reaches the sink not at all: Begin is never called and no bytes are
    // written.
    if (!c.ok) {
      EXPECT_EQ(r.kind, HttpErrorKind::Malformed);
      EXPECT_TRUE(sink.starts.empty());
      EXPECT_EQ(sink.text, "");
      continue;
    }
    ASSERT_EQ(sink.starts.size(), 1u);
    EXPECT_EQ(sink.starts[0].validator, c.validator);
    EXPECT_EQ(sink.starts[0].firstByte, c.firstByte);
    EXPECT_EQ(sink.starts[0].totalLength, c.total);
  }
}
