// Fetches one package file the way the client's download does (TMainForm::FetchFile into a package
// folder, headless window) and prints MB/s, the process's peak resident memory and its growth during the
// transfer, in KiB.
// Usage: bench_fetch_file ROOT_URL FILE_NAME FOLDER   (FOLDER: a native path ending in "/")
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "client/main_form.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace {

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_fetch_file ROOT_URL FILE_NAME FOLDER\n");
    return 2;
  }
  const std::string folder = argv[3];
  platform::OverrideProgramFilePath(folder + "Prg/ZorvoWebUpdate.exe");
  platform::headless::SetCommandLine("ZorvoWebUpdate.exe /AGE=Cli /BLD=1");
  client::TMainForm form(nullptr, 0);
  form.ProgramDir = folder;
  form.Settings.rootUrl = argv[1];
  form.ModuleCode = "Cli";
  const long before = PeakKiB();
  const auto started = std::chrono::steady_clock::now();
  const bool ok = form.FetchFile(argv[2], folder);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!ok) {
    for (const auto& dialog : platform::headless::Dialogs()) std::fprintf(stderr, "%s\n", dialog.text.c_str());
    return 1;
  }
  platform::File file;
  if (!file.Open(folder + argv[2], platform::File::Mode::Read)) return 1;
  std::printf("%.1f %ld %ld\n", static_cast<double>(file.Size()) / 1e6 / seconds, PeakKiB(), PeakKiB() - before);
  return 0;
}
