#include "client/file_transfer.h"

#include <algorithm>

#include "client/partial_download.h"
#include "client/server_url.h"
#include "client/texts.h"
#include "client/util_kit.h"
#include "net/proxy_rules.h"
#include "platform/system_proxy.h"
#include "platform/text.h"
#include "upgrade_layout/pkgstatus.h"

namespace client {
namespace {

// An index is held in memory, so it may not grow past the limit: it is refused instead.
class IndexSink : public net::BodySink {
 public:
  explicit IndexSink(long long maxBytes) : maxBytes_(maxBytes) {}
  bool Begin(const net::BodyStart& start) override {
    tooLarge_ = start.totalLength > maxBytes_;
    return !tooLarge_;
  }
  bool Write(const char* data, size_t size) override {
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
  if (!expected || !expected->hasSize || expected->size.empty() || expected->size.size() > 18) return -1;
  long long size = 0;
  for (char c : expected->size) {
    if (c < '0' || c > '9') return -1;
    size = size * 10 + (c - '0');
  }
  return size;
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
  if (platform::Trim(folder).empty()) return fail(FetchStatus::NoFolder, std::string());
  if (!pkgstatus::IsSafeName(fileName)) {
    progress_.Log("Refused file name: " + fileName);
    return fail(FetchStatus::UnsafeName, texts::kUnsafeFileName);
  }
  progress_.Pump();
  progress_.FileBegins(fileName);

  // The file streams into a part file beside its final name and continues an earlier part of it.
  const std::string url = ServerFileUrl(route.rootUrl, route.moduleCode, fileName);
  PartialDownload part(WithTrailingBackslash(folder) + fileName, url);
  const long long statedSize = StatedSize(expected);
  if (statedSize >= 0) part.LimitSize(statedSize);
  const net::RangeRequest range = part.ResumeRange();
  if (range.from > 0) progress_.Log("Resume from byte " + std::to_string(range.from));
  const int seconds = PackageSeconds(statedSize);
  outcome.http = Get(url, part, seconds, range);
  if (outcome.http.kind == net::HttpErrorKind::HttpStatus && outcome.http.statusCode == 416 && range.from > 0) {
    // The part is not shorter than the file: it cannot be continued, so it is fetched anew.
    part.Discard();
    outcome.http = Get(url, part, seconds);
  }
  part.Close();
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
  const std::string mismatch = expected ? FileMismatch(*expected, part.PartPath()) : std::string();
  if (!mismatch.empty()) {
    part.Discard();
    progress_.Log("Refused: " + mismatch);
    return fail(FetchStatus::Refused, mismatch);
  }
  platform::SystemError error;
  if (!part.Commit(error)) {
    part.Discard();
    progress_.Log("Not saved: " + error.text);
    return fail(FetchStatus::NotSaved, error.text);
  }
  return outcome;
}

net::HttpResult FileTransfer::Fetch(const std::string& fileName, net::BodySink& sink, int seconds) {
  return Get(ServerFileUrl(route.rootUrl, route.moduleCode, fileName), sink, seconds);
}

net::HttpResult FileTransfer::Get(const std::string& url, net::BodySink& sink, int seconds,
                                  const net::RangeRequest& range) {
  net::Url parsed;
  const bool valid = net::ParseUrl(url, parsed);
  http_.settings.proxyHost = route.proxyHost;
  http_.settings.proxyPort = route.proxyPort;
  if (route.useSystemProxy && platform::Trim(route.proxyHost).empty() && valid) {
    const platform::SystemProxy system = platform::ReadSystemProxy();
    const net::ProxyChoice choice = net::ChooseProxy(system.proxy, system.bypass, parsed);
    http_.settings.proxyHost = choice.host;
    http_.settings.proxyPort = choice.port;
  }
  // What goes on the wire: percent-encoded, in the absolute form a proxy sees.
  progress_.Log("GET " + (valid ? parsed.ToString() : url) + " HTTP/1.1");
  if (!http_.settings.proxyHost.empty())
    progress_.Log("Proxy " + http_.settings.proxyHost + ":" + std::to_string(http_.settings.proxyPort));

  // Rounded up, so that a transfer cut by the run's end ends after it.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(runDeadline_ - Clock::now()).count();
  net::HttpResult result;
  if (left <= 0) {
    result = RunLimitReached();
  } else {
    http_.settings.transferTimeoutMs = std::min<long long>(left, seconds * 1000LL);
    result = valid ? http_.Get(parsed, sink, range) : http_.Get(url, sink, range);
    if (result.kind == net::HttpErrorKind::Timeout && RunDeadlinePassed()) result = RunLimitReached();
  }
  if (!result.Ok()) progress_.Log("Failed: " + result.errorText);
  return result;
}

int FileTransfer::PackageSeconds(long long statedSize) const {
  if (statedSize < 0) return limits.unsizedPackageSeconds;
  const long long rate = std::max<long long>(limits.packageMinBytesPerSecond, 1);
  return static_cast<int>(std::min<long long>(limits.packageBaseSeconds + statedSize / rate, 1000L * 1000 * 1000));
}

}  // namespace client
