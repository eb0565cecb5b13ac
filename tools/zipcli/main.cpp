// zipcli: the ZIP engine on the command line.
//   zipcli list <archive>
//   zipcli extract [--keep-going] <archive> <folder> [mask]
// A failed entry is printed with its name and result code; --keep-going answers the engine's question
// "go on with the next file?" with yes, otherwise extraction stops there. Exit code 0 only when
// everything succeeded.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "unzip/directory.h"
#include "unzip/extract_archive.h"
#include "unzip/messages_cs.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zipcli list <archive>\n"
               "       zipcli extract [--keep-going] <archive> <folder> [mask]\n");
  return 2;
}

int List(const std::string& archive) {
  // Checked before searching so that a non-ZIP file gets its own message rather than an engine
  // error text.
  if (!unzip::IsZipArchive(archive)) {
    std::fprintf(stderr, "%s: not a ZIP archive\n", archive.c_str());
    return 1;
  }
  unzip::EntrySearch search;
  unzip::SearchResult result = unzip::FindFirstEntry(archive, search);
  std::printf("%-6s %10s %10s %-8s %10s  %s\n", "method", "packed", "size", "crc", "offset", "name");
  int count = 0;
  while (result == unzip::SearchResult::Found) {
    // Sizes and offset are printed as 32-bit values.
    std::printf("%6u %10" PRIu32 " %10" PRIu32 " %08" PRIx32 " %10" PRIu32 "  %s\n", search.Method,
                static_cast<uint32_t>(search.CompressedSize), static_cast<uint32_t>(search.UncompressedSize),
                search.Crc, static_cast<uint32_t>(search.HeaderOffset), search.Name.c_str());
    ++count;
    result = unzip::FindNextEntry(search);
  }
  unzip::CloseEntrySearch(search);
  // An archive whose search ends without a single entry also counts as a failure and exits with 1.
  if (result != unzip::SearchResult::End || count == 0) {
    std::fprintf(stderr, "%s: %s\n", archive.c_str(), unzip::ArchiveErrorText(unzip::ErrorNumber(result)).c_str());
    return 1;
  }
  return 0;
}

int Extract(const std::string& archive, std::string folder, const std::string& mask, bool keepGoing) {
  // The engine is given a folder ending in a backslash; an empty argument becomes "\".
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  platform::ForceFolders(folder);
  unzip::EngineCallbacks callbacks;
  // The question's text is ignored: without --keep-going the answer is no, so extraction stops at
  // the first failed entry.
  callbacks.askToContinue = [keepGoing](const std::string&) { return keepGoing; };
  unzip::Extractor engine(callbacks);
  bool stop = false;
  int32_t errors = 0;
  const unzip::SearchResult opened =
      unzip::ExtractArchive(engine, archive, mask, folder, stop, errors, [](const std::string& name, unzip::ResultCode code) {
        std::fprintf(stderr, "failed: %s (code %d)\n", name.c_str(), static_cast<int>(code));
      });
  // Tested after extraction, so for a non-ZIP file this message replaces the engine's error text.
  if (!unzip::IsZipArchive(archive)) {
    std::fprintf(stderr, "%s: not a ZIP archive\n", archive.c_str());
    return 1;
  }
  if (opened != unzip::SearchResult::Found) {
    std::fprintf(stderr, "%s\n", unzip::ArchiveErrorText(unzip::ErrorNumber(opened)).c_str());
    return 1;
  }
  // Extraction can open the archive and still fail single entries; any such failure gives exit
  // code 1.
  return errors == 0 ? 0 : 1;
}

std::string Argument(const char* arg) {
#ifdef _WIN32
  // Without this conversion, names outside ASCII would reach the UTF-8 paths wrongly encoded.
  return platform::AnsiToUtf8(arg);  // the C runtime gives the ANSI code page
#else
  return arg;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool keepGoing = false;
  for (int i = 1; i < argc; ++i) {
    // The flag may stand anywhere and is matched on raw bytes before conversion. For example,
    // "extract a.zip out --keep-going" leaves args {extract, a.zip, out} with keepGoing set.
    if (std::strcmp(argv[i], "--keep-going") == 0)
      keepGoing = true;
    else
      args.push_back(Argument(argv[i]));
  }
  if (args.size() == 2 && args[0] == "list") return List(args[1]);
  // The mask is optional; when it is absent, an empty mask is passed.
  if ((args.size() == 3 || args.size() == 4) && args[0] == "extract")
    return Extract(args[1], args[2], args.size() == 4 ? args[3] : std::string(), keepGoing);
  return Usage();
}
