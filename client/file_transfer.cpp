/*
 * Fetches server files through one HTTP client, retrying at two levels. Get tries each proxy in
 * turn while none can be reached, and GetPatiently repeats Get while the server is busy before
 * moving to the next mirror. FetchIndex and FetchPackageFile wrap this with a sink and a time
 * limit; for package files they add resume, a size limit, a content check and a commit. Across
 * files the object keeps the mirror used last, the proxies found unreachable and the run deadline,
 * which caps every transfer and wait.
 */
#include "client/file_transfer.h"

#include <algorithm>

#include "client/partial_download.h"
#include "client/server_url.h"
#include "client/texts.h"
#include "client/util_kit.h"
#include "net/messages.h"
#include "platform/text.h"
#include "upgrade_layout/pkgstatus.h"

namespace client {
namespace {

// An index is held in memory, so it may not grow past the limit: it is refused instead.
class IndexSink : public net::BodySink {
 public:
  explicit IndexSink(long long maxBytes) : maxBytes_(maxBytes) {}
  bool Begin(const net::BodyStart& start) override {
    // A length announced above the limit refuses the body before any byte is stored.
    tooLarge_ = start.totalLength > maxBytes_;
    return !tooLarge_;
  }
  bool Write(const char* data, size_t size) override {
    // The total is checked before appending, so text never holds more than maxBytes_; returning
    // false stops the transfer.
    tooLarge_ = static_cast<long long>(text.size() + size) > maxBytes_;
    if (tooLarge_) return false;
    text.append(data, size);
    return true;
  }
  bool TooLarge() const { return tooLarge_; }
  std::string text;

 private:
  long long maxBytes_;
  bool tooLarge_ = false;
};

// The decimal size an index states, -1 when it is not a plain number.
long long StatedSize(const ExpectedFile* expected) {
  // At most 18 digits, so size*10 plus a digit stays within long long; "4096" gives 4096, while
  // "12a" or a 19-digit value gives -1.
  if (!expected || !expected->hasSize || expected->size.empty() || expected->size.size() > 18) return -1;
  long long size = 0;
  for (char c : expected->size) {
    if (c < '0' || c > '9') return -1;
    size = size * 10 + (c - '0');
  }
  return size;
}

// A failure to reach the server (or the proxy) at all, after which the next proxy or mirror is tried; an
// answer is not.
bool Unreachable(const net::HttpResult& result) {
  switch (result.kind) {
    case net::HttpErrorKind::Resolve:
    case net::HttpErrorKind::Refused:
    case net::HttpErrorKind::Unreachable:
    case net::HttpErrorKind::Network: return true;
    case net::HttpErrorKind::Timeout:
    case net::HttpErrorKind::Reset:
    // A timeout or broken connection counts only when no status arrived (code 0); once the server
    // answered, no other proxy or mirror is tried.
    case net::HttpErrorKind::ClosedEarly: return result.statusCode == 0;
    default: return false;
  }
}

// How a proxy is remembered when it could not be reached; a direct connection is ":0".
std::string ProxyKey(const net::ProxyChoice& proxy) {
  // A direct connection's port is ignored, so every direct attempt shares the one key ":0".
  return proxy.host + ":" + std::to_string(proxy.host.empty() ? 0 : proxy.port);
}

bool Busy(const net::HttpResult& result) {
  return result.kind == net::HttpErrorKind::HttpStatus && (result.statusCode == 503 || result.statusCode == 429);
}

net::HttpResult RunLimitReached() {
  net::HttpResult result;
  result.kind = net::HttpErrorKind::Timeout;
  result.errorText = texts::kRunTimeLimitReached;
  return result;
}

}  // namespace

FileTransfer::FileTransfer(net::HttpClient& http, TransferProgress& progress) : http_(http), progress_(progress) {
  http_.events.status = [this](const std::string& text) { progress_.Status(text); };
  http_.events.workBegin = [this](long long expected) { progress_.WorkBegin(expected); };
  http_.events.work = [this](long long soFar) { progress_.Work(soFar); };
  http_.events.workEnd = [this] { progress_.WorkEnd(); };
  http_.events.pump = [this] { progress_.Pump(); };
}

FetchOutcome FileTransfer::FetchIndex(const std::string& fileName, std::string& text) {
  progress_.Pump();
  progress_.FileBegins(std::string());
  IndexSink sink(limits.maxIndexBytes);
  FetchOutcome outcome;
  outcome.http = Fetch(fileName, sink, limits.indexSeconds);
  // The size is checked first: the refused sink ends the GET as a failure, and the limit is the
  // reason to show.
  if (sink.TooLarge()) {
    outcome.status = FetchStatus::TransferFailed;
    outcome.errorText = texts::kIndexTooLarge;
  } else if (!outcome.http.Ok()) {
    outcome.status = FetchStatus::TransferFailed;
    outcome.errorText = outcome.http.errorText;
  } else {
    text = std::move(sink.text);
  }
  return outcome;
}

FetchOutcome FileTransfer::FetchPackageFile(const std::string& fileName, const std::string& folder,
                                            const ExpectedFile* expected) {
  FetchOutcome outcome;
  auto fail = [&outcome](FetchStatus status, const std::string& text) {
    outcome.status = status;
    outcome.errorText = text;
    return outcome;
  };
  // A folder of blanks counts as none; NoFolder carries no text, so FailureMessage says nothing.
  if (platform::Trim(folder).empty()) return fail(FetchStatus::NoFolder, std::string());
  if (!pkgstatus::IsSafeName(fileName)) {
    progress_.Log("Refused file name: " + fileName);
    return fail(FetchStatus::UnsafeName, texts::kUnsafeFileName);
  }
  progress_.Pump();
  progress_.FileBegins(fileName);

  // The file streams into a part file beside its final name and continues an earlier part of it.
  const std::string url = ServerFileUrl(CurrentRoot(), route.moduleCode, fileName);
  PartialDownload part(WithTrailingBackslash(folder) + fileName, url);
  const long long statedSize = StatedSize(expected);
  // With a stated size the part is limited to it; a file with no stated size has no limit here.
  if (statedSize >= 0) part.LimitSize(statedSize);
  const net::RangeRequest range = part.ResumeRange();
  if (range.from > 0) progress_.Log("Resume from byte " + std::to_string(range.from));
  const int seconds = PackageSeconds(statedSize);
  // A positive range.from asks only for the bytes after the part already on disk.
  outcome.http = GetPatiently(url, part, seconds, range);
  // 416 only matters with a range: without one it stays an ordinary failure.
  if (outcome.http.kind == net::HttpErrorKind::HttpStatus && outcome.http.statusCode == 416 && range.from > 0) {
    // The part is not shorter than the file: it cannot be continued, so it is fetched anew, from the
    // mirror that answered (the range may have been refused by another than the one first asked).
    part.Discard();
    outcome.http = GetPatiently(ServerFileUrl(CurrentRoot(), route.moduleCode, fileName), part, seconds,
                                net::RangeRequest());
  }
  part.Close();
  // Checked before the sink failure, so a part that went past the stated size is reported by that
  // size, not as a write error.
  if (part.Oversized()) {
    part.Discard();
    const std::string reason = texts::kSizeExceededPrefix + std::to_string(statedSize) + texts::kSizeExceededSuffix;
    progress_.Log("Refused: " + reason);
    return fail(FetchStatus::Refused, reason);
  }
  if (outcome.http.kind == net::HttpErrorKind::SinkFailed) {
    part.Discard();
    progress_.Log("Not saved: " + part.WriteError().text);
    return fail(FetchStatus::NotSaved, part.WriteError().text);
  }
  // The part stays: the next run of this file asks for the rest.
  if (!outcome.http.Ok()) return fail(FetchStatus::TransferFailed, outcome.http.errorText);
  // The check reads the part file, so a refused file never takes its final name; without expected
  // nothing is checked.
  const std::string mismatch = expected ? FileMismatch(*expected, part.PartPath()) : std::string();
  if (!mismatch.empty()) {
    part.Discard();
    progress_.Log("Refused: " + mismatch);
    return fail(FetchStatus::Refused, mismatch);
  }
  platform::SystemError error;
  // Commit puts the part under its final name; if that fails the part is discarded as well, so the
  // next run starts the file anew.
  if (!part.Commit(error)) {
    part.Discard();
    progress_.Log("Not saved: " + error.text);
    return fail(FetchStatus::NotSaved, error.text);
  }
  return outcome;
}

net::HttpResult FileTransfer::Fetch(const std::string& fileName, net::BodySink& sink, int seconds) {
  return GetPatiently(ServerFileUrl(CurrentRoot(), route.moduleCode, fileName), sink, seconds, net::RangeRequest());
}

net::HttpResult FileTransfer::Get(const std::string& url, net::BodySink& sink, int seconds,
                                  const net::RangeRequest& range) {
  net::Url parsed;
  const bool valid = net::ParseUrl(url, parsed);
  // What goes on the wire: percent-encoded, in the absolute form a proxy sees.
  progress_.Log("GET " + (valid ? parsed.ToString() : url) + " HTTP/1.1");
  const std::vector<net::ProxyChoice> proxies =
      valid ? ProxiesFor(parsed) : std::vector<net::ProxyChoice>{{route.proxyHost, route.proxyPort}};
  net::HttpResult result;
  for (const net::ProxyChoice& proxy : proxies) {
    http_.settings.proxyHost = proxy.host;
    http_.settings.proxyPort = proxy.port;
    if (!proxy.host.empty()) progress_.Log("Proxy " + proxy.host + ":" + std::to_string(proxy.port));
    // Rounded up, so that a transfer cut by the run's end ends after it.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(runDeadline_ - Clock::now()).count();
    if (left <= 0) {
      result = RunLimitReached();
    } else {
      // The transfer gets its own time or what the run has left, whichever is less: 300 s with 2
      // minutes left gives 120000 ms.
      http_.settings.transferTimeoutMs = std::min<long long>(left, seconds * 1000LL);
      result = valid ? http_.Get(parsed, sink, range) : http_.Get(url, sink, range);
      // A timeout that ends at or past the run's end is reported as the run's limit, not the
      // transfer's.
      if (result.kind == net::HttpErrorKind::Timeout && RunDeadlinePassed()) result = RunLimitReached();
    }
    if (!result.Ok()) progress_.Log("Failed: " + result.errorText);
    const std::string key = ProxyKey(proxy);
    const auto known = std::find(unreachableProxies_.begin(), unreachableProxies_.end(), key);
    // An answer, or the run's end, stops the walk and clears the proxy from the unreachable list.
    // Otherwise the proxy is remembered and the next one is tried; when none is left, the last
    // result stands.
    if (!Unreachable(result) || RunDeadlinePassed()) {
      if (known != unreachableProxies_.end()) unreachableProxies_.erase(known);
      break;
    }
    if (known == unreachableProxies_.end()) unreachableProxies_.push_back(key);
  }
  return result;
}

std::vector<net::ProxyChoice> FileTransfer::ProxiesFor(const net::Url& url) {
  if (!route.useSystemProxy || !platform::Trim(route.proxyHost).empty()) return {{route.proxyHost, route.proxyPort}};
  const platform::SystemProxy system = systemProxy(url.ToString());
  std::vector<net::ProxyChoice> proxies = net::ChooseProxies(system.proxy, system.bypass, url);
  // stable_partition keeps the system's order within both groups while moving those unreachable
  // earlier to the end.
  std::stable_partition(proxies.begin(), proxies.end(), [this](const net::ProxyChoice& proxy) {
    return std::find(unreachableProxies_.begin(), unreachableProxies_.end(), ProxyKey(proxy)) == unreachableProxies_.end();
  });
  return proxies;
}

net::HttpResult FileTransfer::GetPatiently(const std::string& url, net::BodySink& sink, int seconds,
                                           const net::RangeRequest& range) {
  const std::vector<std::string> mirrors = Mirrors();
  const std::string folder = ServerFileUrl(CurrentRoot(), route.moduleCode, "");
  // rest is the file's path under the current root; an address outside it leaves rest empty, and
  // then no mirror is tried.
  const std::string rest = url.compare(0, folder.size(), folder) == 0 ? url.substr(folder.size()) : std::string();
  std::string current = url;
  net::HttpResult result;
  for (size_t tried = 0;;) {
    for (int attempt = 0;; ++attempt) {
      result = Get(current, sink, seconds, range);
      // With busyRetries 4, a busy server is asked at most five times per mirror.
      if (!Busy(result) || attempt >= limits.busyRetries) break;
      const std::chrono::milliseconds wait = BusyWait(result, attempt);
      // A wait that would reach the run's end is not taken; the busy result is kept.
      if (Clock::now() + wait >= runDeadline_) break;
      progress_.Log("Server busy (" + std::to_string(result.statusCode) + "), asking again in " +
                    std::to_string(wait.count()) + " ms");
      // Pause returning false ends the fetch at once as Stopped, without trying a mirror.
      if (!http_.Pause(wait)) {
        result.kind = net::HttpErrorKind::Stopped;
        result.errorText = net::messages::kStopped;
        return result;
      }
    }
    // Another mirror only for a file whose address lies under the root, and only once around.
    if (!(Unreachable(result) || Busy(result)) || rest.empty() || ++tried >= mirrors.size()) return result;
    // mirror_ stays where this ends, so CurrentRoot gives the next file this mirror.
    mirror_ = (mirror_ + 1) % mirrors.size();
    current = ServerFileUrl(mirrors[mirror_], route.moduleCode, "") + rest;
    progress_.Log("Mirror " + mirrors[mirror_]);
  }
}

std::chrono::milliseconds FileTransfer::BusyWait(const net::HttpResult& result, int attempt) {
  using std::chrono::milliseconds;
  // The server's Retry-After wins, capped at maxRetryWaitSeconds; 600 s becomes 300 s with the
  // defaults.
  if (result.retryAfterSeconds >= 0)
    return milliseconds(std::min(result.retryAfterSeconds, limits.maxRetryWaitSeconds) * 1000LL);
  // Half the doubled wait, and a random part of up to the other half.
  const long long full = std::min<long long>(static_cast<long long>(limits.retryBaseSeconds) * 1000 << std::min(attempt, 16),
                                             limits.maxRetryWaitSeconds * 1000LL);
  // With base 2 s, attempt 0 waits 1000 to 2000 ms and attempt 2 waits 4000 to 8000 ms; the shift
  // stops at 16.
  return milliseconds(full / 2 + std::uniform_int_distribution<long long>(0, full / 2)(random_));
}

bool FileTransfer::SpreadStart(int minutes) {
  if (minutes <= 0) return true;
  long long longest = minutes * 60LL * 1000;
  // The wait is part of the run: at most half of what the run's time limit leaves.
  if (runDeadline_ != Clock::time_point::max())
    longest = std::min<long long>(
        longest, std::max<long long>(
                     0, std::chrono::duration_cast<std::chrono::milliseconds>(runDeadline_ - Clock::now()).count() / 2));
  // /SPREAD=10 allows up to 600000 ms, but with 5 minutes of the run left, at most 150000 ms.
  const long long ms = std::uniform_int_distribution<long long>(0, longest)(random_);
  progress_.Log("Waiting " + std::to_string(ms) + " ms before the first request (/SPREAD=" + std::to_string(minutes) +
                ")");
  return http_.Pause(std::chrono::milliseconds(ms));
}

std::vector<std::string> FileTransfer::Mirrors() const {
  std::vector<std::string> roots;
  std::string current;
  for (char c : route.rootUrl + " ") {
    if (c == ' ' || c == ';' || c == '\t') {
      if (!current.empty()) roots.push_back(current.back() == '/' ? current : current + "/");
      current.clear();
    } else {
      current += c;
    }
  }
  // With no root found the text is kept as it stands, so the list is never empty, which
  // CurrentRoot and the modulo in GetPatiently rely on.
  if (roots.empty()) roots.push_back(route.rootUrl);
  return roots;
}

std::string FileTransfer::CurrentRoot() const {
  const std::vector<std::string> roots = Mirrors();
  // mirror_ is clamped because the route may now have fewer roots than when mirror_ was set.
  return roots[std::min(mirror_, roots.size() - 1)];
}

int FileTransfer::PackageSeconds(long long statedSize) const {
  if (statedSize < 0) return limits.unsizedPackageSeconds;
  // The rate is at least 1, so there is no division by zero; with the defaults, 1048576 bytes take
  // 300 + 256 = 556 s.
  const long long rate = std::max<long long>(limits.packageMinBytesPerSecond, 1);
  return static_cast<int>(std::min<long long>(limits.packageBaseSeconds + statedSize / rate, 1000L * 1000 * 1000));
}

std::string FailureMessage(const FetchOutcome& outcome, const std::string& fileName) {
  const std::string quotedName = "\"" + fileName + "\"";
  switch (outcome.status) {
    case FetchStatus::Fetched:
    case FetchStatus::NoFolder: return std::string();
    case FetchStatus::UnsafeName:
    case FetchStatus::NotSaved:
      return texts::kSaveErrorPrefix + quotedName + texts::kSaveErrorSuffix + "\r" + outcome.errorText;
    case FetchStatus::TransferFailed:
      return texts::kFetchErrorPrefix + quotedName + texts::kFetchErrorSuffix + "\r" + outcome.errorText;
    case FetchStatus::Refused:
      return texts::kFileCheckPrefix + quotedName + texts::kFileCheckSuffix + "\r" + outcome.errorText;
  }
  return std::string();
}

}  // namespace client
