// Many update clients started in the same second, each doing what an unattended run (/AUTO) does on the
// wire: the random wait of /SPREAD=, the module's index, then every package file into its own folder,
// checked against its size, through the client's own transfer unit (FileTransfer over the HTTP client:
// busy answers asked again with Retry-After or jittered backoff, resumes, limits). One thread per
// client stands in for one machine. Prints one line: clients that ended with all their files, clients
// that did not, requests sent, busy answers waited out, and the seconds until the last client ended.
// Usage: bench_fleet ROOT_URL CLIENTS SPREAD_MINUTES BUSY_RETRIES FOLDER FILE:SIZE...
//   FOLDER: a native path ending in "/"; each client writes into FOLDER<n>/.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "client/file_transfer.h"
#include "client/user_agent.h"
#include "platform/files.h"

namespace {

struct PackageFile {
  std::string name;
  long long size = 0;
};

// Counts what the transfer unit logs: each GET, and each busy answer it waits out.
class Counter : public client::TransferProgress {
 public:
  void Log(const std::string& line) override {
    if (line.rfind("GET ", 0) == 0) ++requests;
    if (line.rfind("Server busy", 0) == 0) ++retries;
  }
  void Status(const std::string&) override {}
  void WorkBegin(long long) override {}
  void Work(long long) override {}
  void WorkEnd() override {}
  void FileBegins(const std::string&) override {}
  void Pump() override {}
  long requests = 0, retries = 0;
};

std::atomic<long> succeeded{0}, failed{0}, requests{0}, retries{0};

void RunClient(int number, const std::string& rootUrl, int spreadMinutes, int busyRetries, const std::string& folder,
               const std::vector<PackageFile>& files) {
  net::HttpClient http;
  http.settings.userAgent = client::ClientUserAgent("1.0", "Wage", std::to_string(2500 + number % 7));
  Counter counter;
  client::FileTransfer transfer(http, counter);
  transfer.route.rootUrl = rootUrl;
  transfer.route.moduleCode = "Wage";
  transfer.limits.busyRetries = busyRetries;
  bool ok = transfer.SpreadStart(spreadMinutes);
  std::string index;
  ok = ok && transfer.FetchIndex("UpgKelmWage.ini", index).Ok();
  const std::string own = folder + std::to_string(number) + "/";
  ok = ok && platform::ForceFolders(own);
  for (const PackageFile& file : files) {
    if (!ok) break;
    client::ExpectedFile expected;
    expected.hasSize = true;
    expected.size = std::to_string(file.size);
    ok = transfer.FetchPackageFile(file.name, own, &expected).Ok();
  }
  (ok ? succeeded : failed) += 1;
  requests += counter.requests;
  retries += counter.retries;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: bench_fleet ROOT_URL CLIENTS SPREAD_MINUTES BUSY_RETRIES FOLDER FILE:SIZE...\n");
    return 2;
  }
  const std::string rootUrl = argv[1];
  const int clients = std::stoi(argv[2]);
  const int spreadMinutes = std::stoi(argv[3]);
  const int busyRetries = std::stoi(argv[4]);
  const std::string folder = argv[5];
  std::vector<PackageFile> files;
  for (int i = 6; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t colon = arg.rfind(':');
    files.push_back({arg.substr(0, colon), std::stoll(arg.substr(colon + 1))});
  }
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int n = 0; n < clients; ++n)
    threads.emplace_back(RunClient, n, rootUrl, spreadMinutes, busyRetries, folder, std::cref(files));
  for (std::thread& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%ld %ld %ld %ld %.1f\n", succeeded.load(), failed.load(), requests.load(), retries.load(), seconds);
  return 0;
}
