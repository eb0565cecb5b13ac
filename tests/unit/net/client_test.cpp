// The HTTP client against the scripted server: request form, framing, faults, redirects, cookies,
// authentication, timeouts and Disconnect().
#include <gtest/gtest.h>

#include <new>

#include "net/http_client.h"
#include "net/messages.h"
#include "tests/support/script_server.h"
#include "tests/support/wine.h"

using net::HttpClient;
using net::HttpErrorKind;
using test::HeaderOf;
using test::RequestLine;
using test::ScriptConnection;
using test::ScriptServer;

namespace {

// Builds the server's loopback URL on the port the server listens on.
std::string UrlOf(const ScriptServer& server, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
}

// Records every event of a client.
struct Recorder {
  // Each handler captures this, so the Recorder must outlive every Get made on the client.
  explicit Recorder(HttpClient& client) {
    client.events.status = [this](const std::string& s) { statuses.push_back(s); };
    client.events.workBegin = [this](long long n) { begins.push_back(n); };
    client.events.work = [this](long long n) { counts.push_back(n); };
    client.events.workEnd = [this] { ++ends; };
    client.events.pump = [this] { ++pumps; };
  }
  std::vector<std::string> statuses;
  std::vector<long long> begins, counts;
  int ends = 0, pumps = 0;
};

}  // namespace

TEST(HttpClient, SendsTheRequestAndReportsTheTransfer) {
  // The body is sent in ten 10000-byte pieces, so progress arrives in several work events.
  std::string body(100000, 'x');
  ScriptServer server([&](ScriptConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    for (size_t i = 0; i < body.size(); i += 10000) c.Send(body.substr(i, 10000));
  });
  HttpClient client;
  Recorder events(client);
  net::StringSink sink;
  net::HttpResult r = client.Get(UrlOf(server, "/Upg/file name.ini"), sink);
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(sink.text, body);

  std::string request = server.Requests().at(0);
  // The space in the path is sent percent-encoded.
  EXPECT_EQ(RequestLine(request), "GET /Upg/file%20name.ini HTTP/1.1");
  EXPECT_EQ(HeaderOf(request, "Host"), "127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(HeaderOf(request, "Accept"), "text/html, */*");
  EXPECT_EQ(HeaderOf(request, "User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(HeaderOf(request, "Connection"), "close");
  EXPECT_EQ(HeaderOf(request, "Authorization"), "");  // never offered up front

  // workBegin reports the Content-Length once. The work counts never decrease and end at the full
  // size, and workEnd comes exactly once.
  EXPECT_EQ(events.begins, std::vector<long long>{100000});
  ASSERT_FALSE(events.counts.empty());
  EXPECT_TRUE(std::is_sorted(events.counts.begin(), events.counts.end()));
  EXPECT_EQ(events.counts.back(), 100000);
  EXPECT_EQ(events.ends, 1);
  ASSERT_GE(events.statuses.size(), 4u);
  EXPECT_EQ(events.statuses.front(), "Resolving hostname 127.0.0.1.");
  EXPECT_EQ(events.statuses.back(), "Disconnected.");
}

// Responses as a server sends them, and what the client makes of each.
struct FaultCase {
  const char* name;
  std::string response;
  HttpErrorKind kind;
  std::string bodyOrText;  // the body on success, a part of the error text otherwise
  // When true, the connection is reset after the response instead of closed.
  bool reset = false;
};

class HttpFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(HttpFaults, ResponseGivesResult) {
  const FaultCase& fault = GetParam();
  ScriptServer server([&](ScriptConnection& c) {
    c.Send(fault.response);
    if (fault.reset) c.Reset();
  });
  HttpClient client;
  net::StringSink sink;
  net::HttpResult r = client.Get(UrlOf(server, "/f"), sink);
  // Under Wine the reset may arrive as an ordinary close, so ClosedEarly there skips the test
  // instead of failing it.
  if (fault.reset && test::RunningUnderWine() && r.kind == HttpErrorKind::ClosedEarly)
    GTEST_SKIP() << "Wine ends a zero-linger socket with an orderly close, not a reset";
  EXPECT_EQ(r.kind, fault.kind) << r.errorText;
  // On success the body must match exactly; otherwise bodyOrText only has to appear in errorText.
  if (r.Ok())
    EXPECT_EQ(sink.text, fault.bodyOrText);
  else
    EXPECT_NE(r.errorText.find(fault.bodyOrText), std::string::npos) << r.errorText;
}

// A chunk extension and a trailer are ignored. An HTTP/1.0 body runs until close, and bytes past
// Content-Length are dropped. A 100 response is skipped. Short bodies report how much came, and
// hex chunk size 10 is 16 bytes, of which only 3 arrive. Two different lengths, a bad status line,
// a bad chunk size or a 70000-byte header are Malformed. The last argument names each instance
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFaults,
    ::testing::Values(
        FaultCase{"ChunkedBody", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=1\r\n world\r\n0\r\nT: 1\r\n\r\n",
                  HttpErrorKind::None, "hello world"},
        FaultCase{"BodyUntilClose", "HTTP/1.0 200 OK\r\n\r\nall of it", HttpErrorKind::None, "all of it"},
        FaultCase{"LongerThanAnnounced", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", HttpErrorKind::None, "hello"},
        FaultCase{"InterimResponseSkipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                  HttpErrorKind::None, "ok"},
        FaultCase{"DropMidBody", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", HttpErrorKind::ClosedEarly, "10 of 100"},
        FaultCase{"DropInChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", HttpErrorKind::ClosedEarly, "chunked"},
        FaultCase{"NoResponse", "", HttpErrorKind::ClosedEarly, "without a response"},
        FaultCase{"GarbageStatusLine", "HELLO THERE\r\n\r\n", HttpErrorKind::Malformed, "status line"},
        FaultCase{"BadChunkSize", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", HttpErrorKind::Malformed, "chunk"},
        FaultCase{"ConflictingLengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
                  HttpErrorKind::Malformed, "Content-Length"},
        FaultCase{"HugeHeaders", "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", HttpErrorKind::Malformed, "too large"},
        FaultCase{"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", HttpErrorKind::HttpStatus,
                  "HTTP/1.1 404 Not Found"},
        FaultCase{"ResetMidBody", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123", HttpErrorKind::Reset, "reset", true}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(HttpClient, StallEndsWithTimeoutAndPumpsMeanwhile) {
  ScriptServer server([](ScriptConnection& c) {
    // Sends 3 of the 10 announced bytes, then goes silent.
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
    c.Stall();
  });
  HttpClient client;
  Recorder events(client);
  client.settings.inactivityTimeoutMs = 800;
  net::StringSink sink;
  net::HttpResult r = client.Get(UrlOf(server, "/stall"), sink);
  EXPECT_EQ(r.kind, HttpErrorKind::Timeout) << r.errorText;
  EXPECT_EQ(r.errorText, net::messages::TimedOut(1));
  // Each wait lasts at most 250 ms, so the 800 ms timeout allows at least three pump calls.
  EXPECT_GE(events.pumps, 3);  // slices of at most 250 ms
  EXPECT_EQ(events.ends, 1);   // work-end follows work-begin whatever happens
}

TEST(HttpClient, DisconnectFromWorkEventStopsAtOnce) {
  ScriptServer server([](ScriptConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\n");
    std::string piece(4096, 'z');
    // The loop ends early once Send fails, that is, once the client has gone.
    for (int i = 0; i < 2500 && c.Send(piece); ++i) {
    }
  });
  HttpClient client;
  Recorder events(client);
  // This replaces the Recorder's work handler but keeps recording counts.
  client.events.work = [&](long long n) {
    events.counts.push_back(n);
    if (n >= 20000) client.Disconnect();
  };
  net::StringSink sink;
  net::HttpResult r = client.Get(UrlOf(server, "/big"), sink);
  EXPECT_EQ(r.kind, HttpErrorKind::Stopped);
  EXPECT_EQ(r.errorText, net::messages::kStopped);
  // The last count equals what reached the sink, so nothing was written after Disconnect.
  EXPECT_EQ(events.counts.back(), static_cast<long long>(sink.text.size()));
  EXPECT_LT(sink.text.size(), 10000000u);
  EXPECT_EQ(events.ends, 1);
}

TEST(HttpClient, DisconnectFromPumpDuringStall) {
  ScriptServer server([](ScriptConnection& c) { c.Stall(); });
  HttpClient client;
  // Disconnect is called from the pump while the server sends nothing.
  client.events.pump = [&] { client.Disconnect(); };
  net::StringSink sink;
  net::HttpResult r = client.Get(UrlOf(server, "/"), sink);
  EXPECT_EQ(r.kind, HttpErrorKind::Stopped);
  // The client is usable again afterwards.
  client.events.pump = nullptr;
  client.settings.inactivityTimeoutMs = 300;
  // The second Get ends with Timeout, not Stopped, so the earlier Disconnect no longer applies.
  EXPECT_EQ(client.Get(UrlOf(server, "/"), sink).kind, HttpErrorKind::Timeout);
}

TEST(HttpClient, EndlessRedirectsAreBounded) {
  ScriptServer server([](ScriptConnection& c) {
    // Each connection redirects to a new path, /r0, /r1 and so on, so only the redirect limit ends
    // the chain.
    c.Send("HTTP/1.1 302 Found\r\nLocation: /r" + std::to_string(c.Index()) + "\r\nContent-Length: 0\r\n\r\n");
  });
  HttpClient client;
  net::StringSink sink;
  net::HttpResult r = client.Get(UrlOf(server, "/start"), sink);
  EXPECT_EQ(r.kind, HttpErrorKind::TooManyRedirects);
  EXPECT_EQ(r.errorText, "Too many redirects (more than 15).");
  // The first request plus 15 followed redirects make 16 requests; the next redirect is refused.
  EXPECT_EQ(server.Requests().size(), 16u);
}

TEST(HttpClient, RelativeRedirectIsResolvedAgainstTheCurrentUrl) {
  ScriptServer server([](ScriptConnection& c) {
    if (c.Index() == 0)
      c.Send("HTTP/1.1 301 Moved\r\nLocation: ../b/file.txt?x=1#frag\r\n\r\nignored body");
    else if (c.Index() == 1)
      c.Send("HTTP/1.1 307 Temporary\r\nLocation: /final\r\n\r\n");
    else
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
  });
  HttpClient client;
  net::StringSink sink;
  net::HttpResult r = client.Get(UrlOf(server, "/a/c/start"), sink);
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(sink.text, "done");  // redirect bodies never reach the sink
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(RequestLine(requests[1]), "GET /a/b/file.txt?x=1 HTTP/1.1");
  EXPECT_EQ(RequestLine(requests[2]), "GET /final HTTP/1.1");
}

TEST(HttpClient, CookiesComeBackInTheSameSessionOnly) {
  ScriptServer server([](ScriptConnection& c) {
    if (c.Index() == 0)
      c.Send("HTTP/1.1 302 Found\r\nSet-Cookie: sid=42; Path=/\r\nSet-Cookie: other=1; Path=/elsewhere\r\nLocation: /next\r\n\r\n");
    else
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  });
  HttpClient client;
  net::StringSink sink;
  ASSERT_TRUE(client.Get(UrlOf(server, "/login"), sink).Ok());
  ASSERT_TRUE(client.Get(UrlOf(server, "/later"), sink).Ok());
  HttpClient fresh;
  ASSERT_TRUE(fresh.Get(UrlOf(server, "/later"), sink).Ok());
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(HeaderOf(requests[0], "Cookie"), "");
  EXPECT_EQ(HeaderOf(requests[1], "Cookie"), "sid=42");
  EXPECT_EQ(HeaderOf(requests[2], "Cookie"), "sid=42");
  EXPECT_EQ(HeaderOf(requests[3], "Cookie"), "");
}

TEST(HttpClient, BasicCredentialsOnlyAfterChallengeAndOnlyToThatHost) {
  ScriptServer other([](ScriptConnection& c) { c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nother"); });
  ScriptServer server([&](ScriptConnection& c) {
    if (c.Index() == 0)
      c.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"upgrade\"\r\nContent-Length: 0\r\n\r\n");
    else if (c.Index() == 1)
      c.Send("HTTP/1.1 302 Found\r\nLocation: /moved\r\n\r\n");
    else
      c.Send("HTTP/1.1 302 Found\r\nLocation: http://localhost:" + std::to_string(other.Port()) + "/x\r\n\r\n");
  });
  HttpClient client;
  client.settings.password = "x";
  net::StringSink sink;
  net::HttpResult r = client.Get(UrlOf(server, "/secret"), sink);
  ASSERT_TRUE(r.Ok()) << r.errorText;
  EXPECT_EQ(sink.text, "other");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(HeaderOf(requests[0], "Authorization"), "");
  EXPECT_EQ(HeaderOf(requests[1], "Authorization"), "Basic Ong=");  // user "", password "x"
  EXPECT_EQ(HeaderOf(requests[2], "Authorization"), "Basic Ong=");  // same host after a redirect
  EXPECT_EQ(HeaderOf(other.Requests().at(0), "Authorization"), "");
}

// A host that a redirect leads to may ask for the password as often as it likes: it goes only to the
// origin (scheme, host and port) of the URL asked for.
TEST(HttpClient, PasswordNeverFollowsARedirectToAnotherOrigin) {
  ScriptServer other([](ScriptConnection& c) {
    // This server demands credentials until it gets them. It never gets them, so the 401 becomes
    // the result and the sink stays empty.
    if (HeaderOf(c.Request(), "Authorization").empty())
      c.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n\r\n");
    else
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ngot");
  });
  ScriptServer server([&](ScriptConnection& c) {
    c.Send("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(other.Port()) + "/x\r\n\r\n");
  });
  HttpClient client;
  client.settings.password = "x";
  net::StringSink sink;
  net::HttpResult r = client.Get(UrlOf(server, "/secret"), sink);
  EXPECT_EQ(r.kind, HttpErrorKind::HttpStatus);
  EXPECT_EQ(r.statusCode, 401);
  EXPECT_EQ(sink.text, "");
  for (const std::string& request : other.Requests()) EXPECT_EQ(HeaderOf(request, "Authorization"), "");
}

TEST(HttpClient, SecondChallengeFailsWithTheStatusLine) {
  // No password is set, yet one retry is made after the first 401. The second 401 ends the request
  // with the status line as the error text, after two requests.
  ScriptServer server([](ScriptConnection& c) {
    c.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n\r\n");
  });
  HttpClient client;
  net::StringSink sink;
  net::HttpResult r = client.Get(UrlOf(server, "/"), sink);
  EXPECT_EQ(r.kind, HttpErrorKind::HttpStatus);
  EXPECT_EQ(r.errorText, "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(HttpClient, ProxyGetsTheAbsoluteUrl) {
  ScriptServer proxy([](ScriptConnection& c) { c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"); });
  HttpClient client;
  client.settings.proxyHost = "127.0.0.1";
  client.settings.proxyPort = proxy.Port();
  net::StringSink sink;
  // With a proxy set, only the proxy is contacted. The request line carries the absolute URL, and
  // Host is taken from that URL.
  ASSERT_TRUE(client.Get("http://update.invalid:8080/ftp/upgrade/Upg.ini", sink).Ok());
  std::string request = proxy.Requests().at(0);
  EXPECT_EQ(RequestLine(request), "GET http://update.invalid:8080/ftp/upgrade/Upg.ini HTTP/1.1");
  EXPECT_EQ(HeaderOf(request, "Host"), "update.invalid:8080");
}

TEST(HttpClient, ConnectionRefused) {
  int port;
  {
    // The server is destroyed at the end of this block, so its port no longer accepts connections.
    ScriptServer closed([](ScriptConnection&) {});
    port = closed.Port();
  }
  HttpClient client;
  net::StringSink sink;
  net::HttpResult r = client.Get("http://127.0.0.1:" + std::to_string(port) + "/", sink);
  EXPECT_EQ(r.kind, HttpErrorKind::Refused) << r.errorText;
  EXPECT_EQ(r.errorText, net::messages::Refused("127.0.0.1", port));
}

TEST(HttpClient, RefusesWhatItCannotFetch) {
  HttpClient client;
  net::StringSink sink;
  // A single slash after the scheme, a scheme other than http, an empty host, a port above 65535
  // and a space in the host are each rejected before any connection.
  for (const char* url : {"https:/example.com/", "ftp://x/", "http://", "http://host:99999/", "http://a b/"})
    EXPECT_EQ(client.Get(url, sink).kind, HttpErrorKind::InvalidUrl) << url;
}

TEST(HttpClient, SinkFailuresBecomeResults) {
  ScriptServer server([](ScriptConnection& c) { c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"); });
  struct Refusing : net::BodySink {
    // A sink that returns false turns into SinkFailed.
    bool Write(const char*, size_t) override { return false; }
  } refusing;
  struct Exhausted : net::BodySink {
    // A bad_alloc thrown by the sink does not leave Get; it becomes OutOfMemory with a fixed text.
    bool Write(const char*, size_t) override { throw std::bad_alloc(); }
  } exhausted;
  HttpClient client;
  EXPECT_EQ(client.Get(UrlOf(server, "/"), refusing).kind, HttpErrorKind::SinkFailed);
  net::HttpResult r = client.Get(UrlOf(server, "/"), exhausted);
  EXPECT_EQ(r.kind, HttpErrorKind::OutOfMemory);
  EXPECT_EQ(r.errorText, "Out of memory.");
}

TEST(HttpClient, NestedGetFromAnEventIsRefused) {
  ScriptServer server([](ScriptConnection& c) { c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"); });
  HttpClient client;
  net::HttpResult nested;
  net::StringSink inner;
  // A Get started from an event while a Get is running returns Busy at once, and the outer Get
  // still completes.
  client.events.workBegin = [&](long long) { nested = client.Get(UrlOf(server, "/"), inner); };
  net::StringSink sink;
  EXPECT_TRUE(client.Get(UrlOf(server, "/"), sink).Ok());
  EXPECT_EQ(nested.kind, HttpErrorKind::Busy);
}
