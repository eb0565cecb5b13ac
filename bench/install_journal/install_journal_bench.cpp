// The install journal's cost: the same archive of many small files extracted into a program folder
// three ways, natively with the posix backend: the engine alone (each file replaced in one step), the
// install's transaction without a journal (each replaced file kept aside until the end, as before the
// journal), and the install as it runs now (the transaction written ahead to a journal, flushed before
// each change it describes). Once into an empty folder, once over a folder holding every file already.
// Prints the best of the rounds (round-robin), wall-clock and processor time, and the ratios. Not a test.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "installer/install_steps.h"
#include "installer/install_transaction.h"
#include "platform/files.h"
#include "tools/pkgtool/zip_writer.h"
#include "unzip/engine_callbacks.h"
#include "unzip/extract_archive.h"
#include "unzip/extractor.h"

namespace {

namespace fs = std::filesystem;

const char* const kWords[] = {"aktualizace ", "balik ", "soubor ", "verze ", "instalace ", "Zorvo ", "nastaveni ", "0123456789 "};

// Files of 1 to 4 KB of text-like bytes, 100 to a folder, deflated.
std::string SmallFilesArchive(int count) {
  std::vector<zipwriter::Entry> entries;
  uint32_t state = static_cast<uint32_t>(count);
  auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 8; };
  for (int i = 0; i < count; ++i) {
    const size_t size = 1024 + next() % 3073;
    std::string text;
    while (text.size() < size) text += kWords[next() % 8];
    text.resize(size);
    char name[32];
    std::snprintf(name, sizeof name, "d%03d/f%05d.txt", i / 100, i);
    entries.push_back({name, text, {2013, 9, 9, 10, 42, 0}, true});
  }
  return zipwriter::BuildZip(entries);
}

enum class Way { Plain, Transaction, Journal };

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Install(Way way, const std::string& archive, const std::string& target) {
  unzip::EngineCallbacks callbacks;
  callbacks.askToContinue = [](const std::string&) { return false; };
  unzip::Extractor engine(callbacks);
  bool stop = false;
  int32_t errorCount = 0;
  if (way == Way::Plain) {
    unzip::ExtractArchive(engine, archive, "*.*", target, stop, errorCount);
  } else {
    const installer::InstallTarget installTarget{target, false, true};
    installer::InstallTransaction transaction;
    std::string journalFolder;
    platform::SystemError journalError;
    if (way == Way::Journal && !installer::StartJournal(transaction, installTarget, journalFolder, journalError)) {
      std::fprintf(stderr, "no journal in %s: %s\n", journalFolder.c_str(), journalError.text.c_str());
      std::exit(1);
    }
    unzip::ListedArchive listed;
    if (!installer::OpenPayload(archive, "", listed).empty()) std::exit(1);
    const installer::PayloadOutcome outcome = installer::ExtractPayload(engine, listed, "", installTarget, {}, transaction);
    stop = outcome.stopped;
    errorCount = outcome.errorCount;
    if (!transaction.Finish()) errorCount = 1;
  }
  if (stop || errorCount != 0) {
    std::fprintf(stderr, "the install failed (%d errors)\n", errorCount);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <work folder> <rounds> [file counts...]\n", argv[0]);
    return 2;
  }
  const fs::path work = fs::absolute(argv[1]);
  const int rounds = std::max(1, std::atoi(argv[2]));
  std::vector<int> counts;
  for (int i = 3; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 10000};
  fs::create_directories(work / "c");
  platform::MapDrive('C', (work / "c").string());
  const std::string archive = "C:\\files.zip", target = "C:\\Kelm\\Prg\\";
  const fs::path program = work / "c" / "Kelm" / "Prg", upgrade = work / "c" / "Kelm" / "Upgrade";

  std::printf("best of %d (round-robin), wall-clock and processor seconds; ratio = the way's time / the engine alone's\n",
              rounds);
  std::printf("%-6s %-9s %-5s %8s %12s %6s %8s %6s\n", "files", "folder", "time", "engine", "transaction", "ratio",
              "journal", "ratio");
  for (const int count : counts) {
    platform::WriteWholeFile(archive, SmallFilesArchive(count));
    for (const bool replacing : {false, true}) {
      double wall[3] = {1e9, 1e9, 1e9}, processor[3] = {1e9, 1e9, 1e9};
      for (int round = 0; round < rounds; ++round) {
        for (const Way way : {Way::Plain, Way::Transaction, Way::Journal}) {
          // Untimed: the folder as the case has it, and the writes of the run before on the disk.
          fs::remove_all(program);
          fs::remove_all(upgrade);
          fs::create_directories(upgrade);
          if (replacing) Install(Way::Plain, archive, target);
          sync();
          // The journal's own flushes are charged to it; the writeback of the files, the same for every
          // way, to none (a sync here would charge whatever else the machine writes meanwhile).
          const auto start = std::chrono::steady_clock::now();
          const double startProcessor = ProcessorSeconds();
          Install(way, archive, target);
          const int slot = static_cast<int>(way);
          wall[slot] = std::min(wall[slot], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
          processor[slot] = std::min(processor[slot], ProcessorSeconds() - startProcessor);
        }
      }
      for (const auto& [label, best] : {std::pair<const char*, double*>{"wall", wall}, {"cpu", processor}})
        std::printf("%-6d %-9s %-5s %8.3f %12.3f %6.2f %8.3f %6.2f\n", count, replacing ? "replacing" : "empty", label,
                    best[0], best[1], best[1] / best[0], best[2], best[2] / best[0]);
    }
  }
  fs::remove_all(work / "c");
  return 0;
}
