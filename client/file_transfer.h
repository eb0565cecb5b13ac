#pragma once
// One file from the update server, with no window: every file comes through one GET into a sink; an
// index into memory, a package file into its folder (resumed, checked against its index, then put in
// place). Outcomes are values, progress goes through TransferProgress, and every transfer keeps to its
// limits: the size an index may have or a package file's index states, and a time for the whole
// transfer besides the HTTP client's inactivity limit.
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "client/file_check.h"
#include "client/transfer_progress.h"
#include "net/http_client.h"
#include "net/proxy_rules.h"
#include "platform/system_proxy.h"

namespace client {

// How to reach the server; taken anew at every fetch (the proxy edits may change between files).
struct TransferRoute {
  // The server's root URL, or several (mirrors) separated by blanks or ';', tried in order when one cannot
  // be reached; the signed index makes every mirror as good as the first.
  std::string rootUrl;
  std::string moduleCode;  // chooses the folder under the root
  std::string proxyHost;   // as typed; empty: a direct connection, or the system's proxy
  int proxyPort = 80;
  // With no proxy typed: the proxies the user's system names for each address, tried in order while one
  // cannot be reached.
  bool useSystemProxy = false;
};

struct TransferLimits {
  long long maxIndexBytes = 4LL * 1024 * 1024;
  int indexSeconds = 5 * 60;
  // A package file: this much, plus its size at the minimum rate; without a size in its index, the
  // unsized time.
  int packageBaseSeconds = 5 * 60;
  long long packageMinBytesPerSecond = 4 * 1024;
  int unsizedPackageSeconds = 4 * 60 * 60;
  // A server that answers 503 or 429 is asked again this many times, after its Retry-After (at most
  // maxRetryWaitSeconds) or else after a wait that doubles from retryBaseSeconds, with a random part so
  // that many clients do not come back in the same second.
  int busyRetries = 4;
  int retryBaseSeconds = 2;
  int maxRetryWaitSeconds = 300;
};

enum class FetchStatus {
  Fetched,
  NoFolder,        // no folder was given: nothing done, nothing to say
  UnsafeName,      // the name would write outside the folder
  TransferFailed,  // the GET failed or broke a limit
  NotSaved,        // the file could not be written or put in place
  Refused,         // the file is not what its index states; it was not kept
};

struct FetchOutcome {
  FetchStatus status = FetchStatus::Fetched;
  std::string errorText;  // the HTTP client's text, the system's, or the Czech reason of a limit or check
  net::HttpResult http;   // of the last GET
  bool Ok() const { return status == FetchStatus::Fetched; }
};

// What the window says when a package file did not arrive: the Czech message for the file, empty when there
// is nothing to say (fetched, or no folder given).
std::string FailureMessage(const FetchOutcome& outcome, const std::string& fileName);

class FileTransfer {
 public:
  using Clock = std::chrono::steady_clock;

  // Takes the HTTP client's events for the progress.
  FileTransfer(net::HttpClient& http, TransferProgress& progress);
  FileTransfer(const FileTransfer&) = delete;
  FileTransfer& operator=(const FileTransfer&) = delete;

  TransferRoute route;
  TransferLimits limits;
  // The user's system proxies for an address; tests put a list of their own here.
  std::function<platform::SystemProxy(const std::string& url)> systemProxy = platform::SystemProxyFor;

  // A server index into text (replaced only when it arrived whole).
  FetchOutcome FetchIndex(const std::string& fileName, std::string& text);
  // A package file into folder under its own name; with expected, kept only when it matches.
  FetchOutcome FetchPackageFile(const std::string& fileName, const std::string& folder, const ExpectedFile* expected);
  // The GET of one file into sink within seconds (and the run's end); logged, nothing else.
  net::HttpResult Fetch(const std::string& fileName, net::BodySink& sink, int seconds);

  // No transfer goes on past this time point (the whole-run limit of an unattended run).
  void SetRunDeadline(Clock::time_point deadline) { runDeadline_ = deadline; }
  bool RunDeadlinePassed() const { return Clock::now() >= runDeadline_; }
  // A random wait of up to minutes before the first request (/SPREAD=), pumped; false when stopped.
  bool SpreadStart(int minutes);

 private:
  // The GET of an address built once, logged as it is sent.
  net::HttpResult Get(const std::string& url, net::BodySink& sink, int seconds,
                      const net::RangeRequest& range = net::RangeRequest());
  // The proxies (or direct connections) for an address, in the order to try them: those that could not be
  // reached earlier in this run go last.
  std::vector<net::ProxyChoice> ProxiesFor(const net::Url& url);
  // The time a package file may take: from the size its index states (-1: none).
  int PackageSeconds(long long statedSize) const;
  // The roots of the route, each ending with "/".
  std::vector<std::string> Mirrors() const;
  // The root the next file is asked from: the first, or the mirror that answered last.
  std::string CurrentRoot() const;
  // One GET, asked again while the server is busy (503, 429) within the limits.
  net::HttpResult GetPatiently(const std::string& url, net::BodySink& sink, int seconds, const net::RangeRequest& range);
  // The wait before the next ask of a busy server: its Retry-After, else a doubling wait with jitter.
  std::chrono::milliseconds BusyWait(const net::HttpResult& result, int attempt);

  net::HttpClient& http_;
  TransferProgress& progress_;
  Clock::time_point runDeadline_ = Clock::time_point::max();
  size_t mirror_ = 0;  // index into Mirrors(): the one that answered last
  std::vector<std::string> unreachableProxies_;  // "host:port", or ":0" for a direct connection
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace client
