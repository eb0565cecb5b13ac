// The transfer unit with no window: what it fetches, reports and refuses, against the scripted server on
// loopback (the faults of a hostile or broken server: endless bodies, a byte now and then, a redirect
// to a host that asks for the password, a validator with a line break in it).
#include "client/file_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "client/texts.h"
#include "platform/files.h"
#include "platform/text.h"
#ifdef _WIN32
#include "tests/support/internet_settings.h"
#endif
#include "tests/support/loopback_servers.h"
#include "tests/support/script_server.h"

namespace client {
namespace {

using test::ScriptConnection;
using test::ScriptServer;

std::string Head(int code, const std::string& reason, const std::string& headers) {
  return "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n" + headers + "Connection: close\r\n\r\n";
}

std::string Ok(const std::string& body, const std::string& headers = std::string()) {
  return Head(200, "OK", headers + "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
}

// A port that was just free: nobody listens there.
int ClosedPort() {
  ScriptServer gone([](ScriptConnection&) {});
  return gone.Port();
}

// How often tinyproxy passed on a GET of the URL.
size_t ProxiedCount(const test::LoopbackServers& servers, const std::string& url) {
  const std::string log = test::ReadNativeFile(servers.Get("proxy_log"));
  size_t count = 0;
  for (size_t at = log.find("GET " + url); at != std::string::npos; at = log.find("GET " + url, at + 1)) ++count;
  return count;
}

// Records what the unit reports, in order.
class Recorder : public TransferProgress {
 public:
  void Log(const std::string& line) override { events.push_back("log " + line); }
  void Status(const std::string&) override {}
  void WorkBegin(long long expected) override { events.push_back("begin " + std::to_string(expected)); }
  void Work(long long) override { ++works; }
  void WorkEnd() override { events.push_back("end"); }
  void FileBegins(const std::string& name) override { events.push_back("file " + name); }
  void Pump() override { ++pumps; }
  std::vector<std::string> events;
  int works = 0, pumps = 0;
};

class FileTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    folder_ = platform::SystemTempFolder() + "zorvo_unit_" + std::to_string(platform::TickCount()) + "_" +
              std::to_string(counter++) + "\\";
    ASSERT_TRUE(platform::ForceFolders(folder_));
    transfer_.route.moduleCode = "Wage";
  }
  void TearDown() override {
    std::string native = folder_;
#ifndef _WIN32
    for (char& c : native)
      if (c == '\\') c = '/';
#endif
    std::error_code ignored;
    std::filesystem::remove_all(native, ignored);
  }
  void Use(const ScriptServer& server) { transfer_.route.rootUrl = RootOf(server); }
  static std::string RootOf(const ScriptServer& server) {
    return "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
  }
  bool Exists(const std::string& name) const { return platform::FileExists(folder_ + name); }
  std::string Read(const std::string& name) const {
    std::string content;
    platform::ReadWholeFile(folder_ + name, content);
    return content;
  }
  static ExpectedFile Sized(long long size) {
    ExpectedFile expected;
    expected.hasSize = true;
    expected.size = std::to_string(size);
    return expected;
  }

  std::string folder_;
  net::HttpClient http_;
  Recorder progress_;
  FileTransfer transfer_{http_, progress_};
};

TEST_F(FileTransferTest, ReportsEachFileInOrderAndLogsTheUrlAsSent) {
  ScriptServer server([](ScriptConnection& c) { c.Send(Ok("[UPGRADE]\r\n")); });
  Use(server);
  std::string text = "old";
  const FetchOutcome index = transfer_.FetchIndex("upg.ini", text);
  ASSERT_TRUE(index.Ok()) << index.errorText;
  EXPECT_EQ(text, "[UPGRADE]\r\n");
  const std::string root = RootOf(server);
  EXPECT_EQ(progress_.events, (std::vector<std::string>{"file ", "log GET " + root + "ftp/upgrade/upg.ini HTTP/1.1",
                                                        "begin 11", "end"}));
  EXPECT_GE(progress_.pumps, 1);
  EXPECT_GE(progress_.works, 1);

  // A Czech name goes out in the server's code page, percent-encoded; the log shows that very target.
  progress_.events.clear();
  const FetchOutcome package = transfer_.FetchPackageFile("Mzdyěš.exe", folder_, nullptr);
  ASSERT_TRUE(package.Ok()) << package.errorText;
  const std::string target = "/ftp/upgrade/Mzdy%EC%9A.exe";
  EXPECT_EQ(test::RequestLine(server.Requests()[1]), "GET " + target + " HTTP/1.1");
  EXPECT_EQ(progress_.events[1], "log GET " + root.substr(0, root.size() - 1) + target + " HTTP/1.1");
  EXPECT_EQ(Read("Mzdyěš.exe"), "[UPGRADE]\r\n");
}

TEST_F(FileTransferTest, PackageFileOutcomesAreValues) {
  ScriptServer server([](ScriptConnection& c) {
    if (c.Request().find("Chybi") != std::string::npos)
      c.Send(Head(404, "Not Found", "Content-Length: 0\r\n"));
    else
      c.Send(Ok("abc"));
  });
  Use(server);
  EXPECT_EQ(transfer_.FetchPackageFile("A.exe", "  ", nullptr).status, FetchStatus::NoFolder);
  const FetchOutcome unsafe = transfer_.FetchPackageFile("..\\A.exe", folder_, nullptr);
  EXPECT_EQ(unsafe.status, FetchStatus::UnsafeName);
  EXPECT_EQ(unsafe.errorText, texts::kUnsafeFileName);
  EXPECT_TRUE(server.Requests().empty());

  const FetchOutcome missing = transfer_.FetchPackageFile("Chybi.exe", folder_, nullptr);
  EXPECT_EQ(missing.status, FetchStatus::TransferFailed);
  EXPECT_EQ(missing.errorText, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(missing.http.statusCode, 404);

  ExpectedFile wrongHash = Sized(3);
  wrongHash.hasHash = true;
  wrongHash.sha256 = std::string(64, '0');
  const FetchOutcome refused = transfer_.FetchPackageFile("A.exe", folder_, &wrongHash);
  EXPECT_EQ(refused.status, FetchStatus::Refused);
  EXPECT_EQ(refused.errorText, texts::kHashMismatch);
  EXPECT_FALSE(Exists("A.exe"));
  EXPECT_FALSE(Exists("A.exe.part"));

  const ExpectedFile size = Sized(3);
  EXPECT_TRUE(transfer_.FetchPackageFile("A.exe", folder_, &size).Ok());
  EXPECT_EQ(Read("A.exe"), "abc");
}

// An index body without end is refused at the limit and never held whole; one announced larger is
// refused before its first byte.
TEST_F(FileTransferTest, IndexLargerThanTheLimitIsRefused) {
  ScriptServer server([](ScriptConnection& c) {
    if (c.Request().find("announced") != std::string::npos) {
      c.Send(Head(200, "OK", "Content-Length: 5000000\r\n"));
      c.Stall();
      return;
    }
    c.Send(Head(200, "OK", ""));
    const std::string block(64 * 1024, 'x');
    while (c.Send(block)) {
    }
  });
  Use(server);
  for (const char* name : {"endless.ini", "announced.ini"}) {
    SCOPED_TRACE(name);
    std::string text = "keep";
    const FetchOutcome outcome = transfer_.FetchIndex(name, text);
    EXPECT_EQ(outcome.status, FetchStatus::TransferFailed);
    EXPECT_EQ(outcome.errorText, texts::kIndexTooLarge);
    EXPECT_EQ(text, "keep");
  }
  // Just at the limit it is taken.
  transfer_.limits.maxIndexBytes = 3;
  ScriptServer exact([](ScriptConnection& c) { c.Send(Ok("abc")); });
  Use(exact);
  std::string text;
  EXPECT_TRUE(transfer_.FetchIndex("exact.ini", text).Ok());
  EXPECT_EQ(text, "abc");
}

// A package file's server that sends more than its index states is cut off at the first byte past it
// (here it would then go silent for good), or at once when it announces more.
TEST_F(FileTransferTest, PackageFileIsCutOffPastTheSizeOfItsIndex) {
  ScriptServer server([](ScriptConnection& c) {
    if (c.Request().find("Announced") != std::string::npos) {
      c.Send(Head(200, "OK", "Content-Length: 1001\r\n"));
    } else {
      c.Send(Head(200, "OK", "ETag: \"v1\"\r\n") + std::string(1001, 'x'));
    }
    c.Stall();
  });
  Use(server);
  const ExpectedFile expected = Sized(1000);
  for (const char* name : {"Growing.exe", "Announced.exe"}) {
    SCOPED_TRACE(name);
    const FetchOutcome outcome = transfer_.FetchPackageFile(name, folder_, &expected);
    EXPECT_EQ(outcome.status, FetchStatus::Refused);
    EXPECT_EQ(outcome.errorText,
              std::string(texts::kSizeExceededPrefix) + "1000" + texts::kSizeExceededSuffix);
    EXPECT_FALSE(Exists(std::string(name)));
    EXPECT_FALSE(Exists(std::string(name) + ".part"));
    EXPECT_FALSE(Exists(std::string(name) + ".resume"));
    EXPECT_EQ(progress_.events.back(), "log Refused: " + outcome.errorText);
  }
}

// A byte now and then keeps the inactivity limit quiet; the transfer's own time ends it. A package file's
// part stays for the next run to continue.
TEST_F(FileTransferTest, TrickleEndsAtTheTransfersTimeLimit) {
  ScriptServer server([](ScriptConnection& c) {
    if (!c.Send(Head(200, "OK", "Content-Length: 100\r\nETag: \"t\"\r\n"))) return;
    for (int i = 0; i < 100 && c.Send("x"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  Use(server);
  transfer_.limits.indexSeconds = 1;
  transfer_.limits.packageBaseSeconds = 1;
  transfer_.limits.packageMinBytesPerSecond = 1000 * 1000;
  std::string text;
  const FetchOutcome index = transfer_.FetchIndex("slow.ini", text);
  EXPECT_EQ(index.status, FetchStatus::TransferFailed);
  EXPECT_EQ(index.http.kind, net::HttpErrorKind::Timeout);
  EXPECT_EQ(index.errorText, "Timed out: the transfer did not end within 1 seconds.");

  const ExpectedFile expected = Sized(100);
  const FetchOutcome package = transfer_.FetchPackageFile("Slow.exe", folder_, &expected);
  EXPECT_EQ(package.status, FetchStatus::TransferFailed);
  EXPECT_EQ(package.http.kind, net::HttpErrorKind::Timeout);
  EXPECT_TRUE(Exists("Slow.exe.part"));
  EXPECT_TRUE(Exists("Slow.exe.resume"));
}

// Past the end of the run nothing starts; one that runs when the end comes ends with it.
TEST_F(FileTransferTest, RunDeadlineEndsEveryTransfer) {
  ScriptServer server([](ScriptConnection& c) {
    if (!c.Send(Head(200, "OK", "Content-Length: 100\r\n"))) return;
    for (int i = 0; i < 100 && c.Send("x"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  Use(server);
  transfer_.SetRunDeadline(FileTransfer::Clock::now() + std::chrono::seconds(1));
  std::string text;
  FetchOutcome outcome = transfer_.FetchIndex("slow.ini", text);
  EXPECT_EQ(outcome.status, FetchStatus::TransferFailed);
  EXPECT_EQ(outcome.errorText, texts::kRunTimeLimitReached);
  EXPECT_TRUE(transfer_.RunDeadlinePassed());
  outcome = transfer_.FetchPackageFile("Next.exe", folder_, nullptr);
  EXPECT_EQ(outcome.status, FetchStatus::TransferFailed);
  EXPECT_EQ(outcome.errorText, texts::kRunTimeLimitReached);
  EXPECT_EQ(server.Requests().size(), 1u);
}

// A validator with a line break would write the server's own header into the next request: it is
// dropped, and the next run fetches the file anew.
TEST_F(FileTransferTest, ValidatorWithALineBreakIsNeverSentBack) {
  ScriptServer server([](ScriptConnection& c) {
    if (c.Index() == 0) {
      c.Send(Head(200, "OK", "Content-Length: 10\r\nETag: \"v1\rX-Injected: 1\"\r\n") + "01234");
      c.Reset();
      return;
    }
    c.Send(Ok("0123456789"));
  });
  Use(server);
  EXPECT_EQ(transfer_.FetchPackageFile("Pkg.exe", folder_, nullptr).status, FetchStatus::TransferFailed);
  EXPECT_FALSE(Exists("Pkg.exe.resume"));
  // Even one planted in the record beside the part.
  ASSERT_TRUE(platform::WriteWholeFile(folder_ + "Pkg.exe.resume",
                                       RootOf(server) + "ftp/upgrade/Pkg.exe\n\"v1\rX-Injected: 1\"\n"));
  ASSERT_TRUE(transfer_.FetchPackageFile("Pkg.exe", folder_, nullptr).Ok());
  EXPECT_EQ(Read("Pkg.exe"), "0123456789");
  const std::string second = server.Requests().at(1);
  EXPECT_EQ(second.find("X-Injected"), std::string::npos) << second;
  EXPECT_EQ(test::HeaderOf(second, "Range"), "");
  EXPECT_EQ(test::HeaderOf(second, "If-Range"), "");
}

// The password goes only to the root URL's origin: never to the host a redirect leads to.
TEST_F(FileTransferTest, PasswordStaysWithTheOriginOfTheRootUrl) {
  ScriptServer other([](ScriptConnection& c) {
    if (test::HeaderOf(c.Request(), "Authorization").empty())
      c.Send(Head(401, "Unauthorized", "WWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n"));
    else
      c.Send(Ok("got it"));
  });
  const std::string otherRoot = RootOf(other);
  ScriptServer root([&otherRoot](ScriptConnection& c) {
    if (c.Request().find("GET /ftp/upgrade/away.ini") == 0)
      c.Send(Head(302, "Found", "Location: " + otherRoot + "x.ini\r\nContent-Length: 0\r\n"));
    else if (test::HeaderOf(c.Request(), "Authorization").empty())
      c.Send(Head(401, "Unauthorized", "WWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n"));
    else
      c.Send(Ok("own"));
  });
  Use(root);
  http_.settings.password = "heslo";
  std::string text;
  const FetchOutcome away = transfer_.FetchIndex("away.ini", text);
  EXPECT_EQ(away.status, FetchStatus::TransferFailed);
  EXPECT_EQ(away.http.statusCode, 401);
  for (const std::string& request : other.Requests()) EXPECT_EQ(test::HeaderOf(request, "Authorization"), "");
  // The root's own challenge is answered.
  ASSERT_TRUE(transfer_.FetchIndex("own.ini", text).Ok());
  EXPECT_EQ(text, "own");
}

// Real nginx: a package file arrives whole with the size its index states; one whose index states less
// is refused as soon as the server announces more, and nothing of it stays.
TEST_F(FileTransferTest, RealServerPackageFileAgainstItsIndex) {
  test::LoopbackServers servers;
  std::string whyNot;
  ASSERT_TRUE(servers.Load(ZORVO_SERVERS_INFO, whyNot)) << whyNot;
  transfer_.route.rootUrl = servers.WebUrl();
  const std::string served = servers.Served("ftp/upgrade/Mzdy0101.exe");
  ASSERT_EQ(served.size(), 3000000u);

  const ExpectedFile smaller = Sized(2999999);
  const FetchOutcome refused = transfer_.FetchPackageFile("Mzdy0101.exe", folder_, &smaller);
  EXPECT_EQ(refused.status, FetchStatus::Refused);
  EXPECT_EQ(refused.errorText, std::string(texts::kSizeExceededPrefix) + "2999999" + texts::kSizeExceededSuffix);
  EXPECT_FALSE(Exists("Mzdy0101.exe.part"));

  const ExpectedFile exact = Sized(3000000);
  const FetchOutcome fetched = transfer_.FetchPackageFile("Mzdy0101.exe", folder_, &exact);
  ASSERT_TRUE(fetched.Ok()) << fetched.errorText;
  EXPECT_TRUE(Read("Mzdy0101.exe") == served);
}

// Real nginx: a part as long as the file, left by an earlier run from the first mirror, which is busy
// now; the mirror that answers refuses the range (416), and the whole file comes from that mirror.
TEST_F(FileTransferTest, RangeRefusedAfterAMirrorSwitchIsFetchedFromTheMirrorInUse) {
  test::LoopbackServers servers;
  std::string whyNot;
  ASSERT_TRUE(servers.Load(ZORVO_SERVERS_INFO, whyNot)) << whyNot;
  const std::string busy = servers.WebUrl() + "busy/";
  transfer_.route.rootUrl = busy + " " + servers.WebUrl();
  transfer_.limits.busyRetries = 0;
  const std::string served = servers.Served("ftp/upgrade/Mzdy0101.exe");

  // nginx's validator of the file, as a first run would have recorded it.
  class Validator : public net::BodySink {
   public:
    bool Begin(const net::BodyStart& start) override {
      value = start.validator;
      return false;
    }
    bool Write(const char*, size_t) override { return false; }
    std::string value;
  } validator;
  net::HttpClient probe;
  probe.Get(servers.WebUrl() + "ftp/upgrade/Mzdy0101.exe", validator);
  ASSERT_FALSE(validator.value.empty());
  ASSERT_TRUE(platform::WriteWholeFile(folder_ + "Mzdy0101.exe.part", served));
  ASSERT_TRUE(platform::WriteWholeFile(folder_ + "Mzdy0101.exe.resume",
                                       busy + "ftp/upgrade/Mzdy0101.exe\n" + validator.value + "\n"));

  const ExpectedFile exact = Sized(3000000);
  const FetchOutcome fetched = transfer_.FetchPackageFile("Mzdy0101.exe", folder_, &exact);
  ASSERT_TRUE(fetched.Ok()) << fetched.errorText;
  EXPECT_TRUE(Read("Mzdy0101.exe") == served);
  std::vector<std::string> gets;
  for (const std::string& event : progress_.events)
    if (event.rfind("log GET ", 0) == 0) gets.push_back(event.substr(8));
  const std::string file = "ftp/upgrade/Mzdy0101.exe HTTP/1.1";
  EXPECT_EQ(gets, (std::vector<std::string>{busy + file, servers.WebUrl() + file, servers.WebUrl() + file}));
  EXPECT_NE(std::find(progress_.events.begin(), progress_.events.end(), "log Failed: HTTP/1.1 416 Requested Range Not Satisfiable"),
            progress_.events.end());
}

// A busy server (503, 429) is asked again within the limits: after its Retry-After, else after a
// doubling wait with jitter; then it is an error like any other.
TEST_F(FileTransferTest, BusyServerIsAskedAgainWithinTheLimits) {
  ScriptServer server([](ScriptConnection& c) {
    if (c.Index() == 0)
      c.Send(Head(503, "Service Unavailable", "Retry-After: 1\r\nContent-Length: 0\r\n"));
    else if (c.Index() == 1)
      c.Send(Head(429, "Too Many Requests", "Content-Length: 0\r\n"));
    else if (c.Index() == 2)
      c.Send(Ok("[UPGRADE]\r\n"));
    else
      c.Send(Head(503, "Service Unavailable", "Retry-After: 0\r\nContent-Length: 0\r\n"));
  });
  Use(server);
  transfer_.limits.retryBaseSeconds = 1;
  std::string text;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(transfer_.FetchIndex("upg.ini", text).Ok());
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(text, "[UPGRADE]\r\n");
  EXPECT_EQ(server.Requests().size(), 3u);
  // 1 s of Retry-After, then between 0.5 and 1 s of backoff.
  EXPECT_GE(waited, std::chrono::milliseconds(1400));
  EXPECT_LT(waited, std::chrono::seconds(5));

  transfer_.limits.busyRetries = 2;
  const FetchOutcome busy = transfer_.FetchIndex("upg.ini", text);
  EXPECT_EQ(busy.http.statusCode, 503);
  EXPECT_EQ(server.Requests().size(), 6u) << "the first ask and two more";
}

// A Retry-After date counts from the server's Date (here in 1994, whatever our clock says) and replaces the
// doubling wait, which would be at least 15 s here.
TEST_F(FileTransferTest, RetryAfterAsADateIsHonoured) {
  ScriptServer server([](ScriptConnection& c) {
    if (c.Index() == 0)
      c.Send(Head(503, "Service Unavailable",
                  "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\nRetry-After: Sun, 06 Nov 1994 08:49:38 GMT\r\n"
                  "Content-Length: 0\r\n"));
    else
      c.Send(Ok("[UPGRADE]\r\n"));
  });
  Use(server);
  transfer_.limits.retryBaseSeconds = 30;
  std::string text;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(transfer_.FetchIndex("upg.ini", text).Ok());
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_GE(waited, std::chrono::milliseconds(950));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(FileTransferTest, MirrorsAreTriedInOrderWhenOneIsUnreachable) {
  ScriptServer mirror([](ScriptConnection& c) { c.Send(Ok("[UPGRADE]\r\n")); });
  const int closedPort = ClosedPort();
  transfer_.route.rootUrl = "http://127.0.0.1:" + std::to_string(closedPort) + "/ " + RootOf(mirror).substr(0, RootOf(mirror).size() - 1);
  std::string text;
  const FetchOutcome index = transfer_.FetchIndex("upg.ini", text);
  ASSERT_TRUE(index.Ok()) << index.errorText;
  EXPECT_EQ(text, "[UPGRADE]\r\n");
  EXPECT_NE(std::find(progress_.events.begin(), progress_.events.end(), "log Mirror " + RootOf(mirror)),
            progress_.events.end());
  // The mirror that answered is asked first from now on.
  ASSERT_TRUE(transfer_.FetchPackageFile("a.exe", folder_, nullptr).Ok());
  EXPECT_EQ(mirror.Requests().size(), 2u);
  EXPECT_EQ(test::RequestLine(mirror.Requests()[1]), "GET /ftp/upgrade/a.exe HTTP/1.1");
}

// UseSystem with the proxies that the system names for an address (as an automatic configuration script
// words them): tried in order while one cannot be reached, DIRECT in its place, against real tinyproxy and
// nginx; a proxy found unreachable goes last for the rest of the run. A typed proxy wins over the system's.
TEST_F(FileTransferTest, SystemProxyListFallsBackToTheNextReachable) {
  test::LoopbackServers servers;
  std::string whyNot;
  ASSERT_TRUE(servers.Load(ZORVO_SERVERS_INFO, whyNot)) << whyNot;
  const std::string closed = "127.0.0.1:" + std::to_string(ClosedPort());
  const std::string proxy = "127.0.0.1:" + servers.Get("proxy_port");
  const std::string index = servers.WebUrl() + "UpgKelmUpdt.ini";
  auto proxied = [&] { return ProxiedCount(servers, index); };
  transfer_.route.rootUrl = servers.WebUrl();
  transfer_.route.moduleCode = "Cli";
  transfer_.route.useSystemProxy = true;
  std::vector<std::string> askedFor;
  std::string list;
  transfer_.systemProxy = [&](const std::string& url) {
    askedFor.push_back(url);
    return platform::SystemProxy{list, ""};
  };
  const struct {
    std::string list;
    bool fetched;
    bool viaProxy;
    std::vector<std::string> tried;  // the proxies in the log, in order
  } cases[] = {
      {"PROXY " + closed + "; PROXY " + proxy + "; DIRECT", true, true, {closed, proxy}},
      // The closed one is known now: the working one first.
      {"PROXY " + closed + "; PROXY " + proxy, true, true, {proxy}},
      {"PROXY " + closed + "; DIRECT", true, false, {}},
      {"DIRECT", true, false, {}},
      {closed + ";" + proxy, true, true, {proxy}},
      {"PROXY " + closed, false, false, {closed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    list = c.list;
    progress_.events.clear();
    const size_t before = proxied();
    std::string text;
    const FetchOutcome outcome = transfer_.FetchIndex("UpgKelmUpdt.ini", text);
    EXPECT_EQ(outcome.Ok(), c.fetched) << outcome.errorText;
    if (c.fetched) {
      EXPECT_EQ(text, servers.Served("UpgKelmUpdt.ini"));
    }
    EXPECT_EQ(proxied(), before + (c.viaProxy ? 1 : 0));
    std::vector<std::string> tried;
    for (const std::string& event : progress_.events)
      if (event.rfind("log Proxy ", 0) == 0) tried.push_back(event.substr(10));
    EXPECT_EQ(tried, c.tried);
  }
  EXPECT_EQ(askedFor.back(), index) << "asked per address, as it goes on the wire";

  askedFor.clear();
  transfer_.route.proxyHost = "127.0.0.1";
  transfer_.route.proxyPort = std::stoi(servers.Get("proxy_port"));
  std::string text;
  ASSERT_TRUE(transfer_.FetchIndex("UpgKelmUpdt.ini", text).Ok());
  EXPECT_TRUE(askedFor.empty());
}

#ifdef _WIN32
// The system's own evaluation of the Windows user's settings, per address: an automatic configuration
// script served by nginx sends the upgrade folder through tinyproxy and the rest direct; a script that
// cannot be fetched leaves the static proxy; automatic detection that finds nothing goes direct; a static
// list falls back past a proxy that cannot be reached.
TEST_F(FileTransferTest, UsersAutomaticConfigurationPerAddress) {
  test::LoopbackServers servers;
  std::string whyNot;
  ASSERT_TRUE(servers.Load(ZORVO_SERVERS_INFO, whyNot)) << whyNot;
  const int closedPort = ClosedPort();
  const std::string proxy = "127.0.0.1:" + servers.Get("proxy_port");
  const std::string script = servers.WebUrl() + "proxy.pac";
  auto proxied = [&](const std::string& url) { return ProxiedCount(servers, url); };
  transfer_.route.rootUrl = servers.WebUrl();
  transfer_.route.useSystemProxy = true;
  const struct {
    const char* name;
    std::string proxy, scriptUrl;
    bool detect;
    const char* module;
    const char* file;
    bool viaProxy;
  } cases[] = {
      {"script: direct", "", script, false, "Cli", "UpgKelmUpdt.ini", false},
      {"script: through the proxy", "", script, false, "Wage", "UpgKelmMzdy.ini", true},
      {"script missing: the static proxy", proxy, servers.WebUrl() + "missing.pac", false, "Cli", "UpgKelmUpdt.ini",
       true},
      {"detection finds nothing: direct", "", "", true, "Wage", "UpgKelmMzdy.ini", false},
      {"static list", "127.0.0.1:" + std::to_string(closedPort) + ";" + proxy, "", false, "Cli", "UpgKelmUpdt.ini",
       true},
  };
  test::InternetSettings settings;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(settings.Set(c.proxy, "", c.scriptUrl, c.detect));
    transfer_.route.moduleCode = c.module;
    const std::string url = servers.WebUrl() + (std::string(c.module) == "Cli" ? "" : "ftp/upgrade/") + c.file;
    const size_t before = proxied(url);
    std::string text;
    const FetchOutcome outcome = transfer_.FetchIndex(c.file, text);
    ASSERT_TRUE(outcome.Ok()) << outcome.errorText;
    EXPECT_EQ(proxied(url), before + (c.viaProxy ? 1 : 0));
  }
}
#endif

TEST_F(FileTransferTest, MaxKBpsHoldsTheDownloadBack) {
  const std::string body(96 * 1024, 'x');
  ScriptServer server([&body](ScriptConnection& c) { c.Send(Ok(body)); });
  Use(server);
  http_.settings.maxBytesPerSecond = 64 * 1024;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(transfer_.FetchPackageFile("a.exe", folder_, nullptr).Ok());
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(Read("a.exe"), body);
  // 96 KB at 64 KB/s: the last quarter-second piece is read after 1.25 s at the earliest.
  EXPECT_GE(took, std::chrono::milliseconds(1200));
}

TEST_F(FileTransferTest, SpreadWaitsAtMostItsMinutesAndStops) {
  EXPECT_TRUE(transfer_.SpreadStart(0));
  EXPECT_TRUE(progress_.events.empty());
  // A stop pressed during the wait ends it at once.
  http_.events.pump = [this] { http_.Disconnect(); };
  const auto started = std::chrono::steady_clock::now();
  transfer_.SpreadStart(1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  ASSERT_EQ(progress_.events.size(), 1u);
  EXPECT_EQ(progress_.events[0].rfind("log Waiting ", 0), 0u);
}

}  // namespace
}  // namespace client
