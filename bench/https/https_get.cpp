// Downloads one URL with the HTTP client into a sink that only counts, and prints MB/s of body.
// Usage: bench_https_get URL [TRUSTED_ROOTS_PEM]
#include <chrono>
#include <cstdio>

#include "net/http_client.h"

namespace {

class CountingSink : public net::BodySink {
 public:
  bool Write(const char*, size_t size) override {
    bytes += size;
    return true;
  }
  unsigned long long bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_https_get URL [TRUSTED_ROOTS_PEM]\n");
    return 2;
  }
  net::HttpClient client;
  if (argc > 2) client.settings.tls.extraRootsFile = argv[2];
  CountingSink sink;
  auto started = std::chrono::steady_clock::now();
  net::HttpResult result = client.Get(argv[1], sink);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!result.Ok()) {
    std::fprintf(stderr, "%s\n", result.errorText.c_str());
    return 1;
  }
  std::printf("%.1f\n", static_cast<double>(sink.bytes) / 1e6 / seconds);
  return 0;
}
