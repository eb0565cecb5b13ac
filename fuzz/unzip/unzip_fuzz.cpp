// Any bytes as an archive: list it, then extract every entry into a scratch folder, going on after each
// failed entry. Nothing may crash, hang, leak, or appear outside the extraction folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "unzip/directory.h"
#include "unzip/errors.h"
#include "unzip/extract_archive.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Scratch() {
  static const fs::path root = [] {
    char pattern[] = "/tmp/zorvo-fuzz-unzip-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    platform::MapDrive('F', pattern);
    platform::headless::SetDialogResponder(
        [](const platform::headless::DialogRecord&) { return static_cast<uint16_t>(platform::mrYes); });
    return fs::path(pattern);
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& root = Scratch();
  platform::SetCurrentFolder("F:\\");
  if (!platform::WriteWholeFile("F:\\in.zip", std::string(reinterpret_cast<const char*>(data), size))) std::abort();

  unzip::EntryList list;
  try {
    unzip::ListArchiveEntries("F:\\in.zip", list);
  } catch (const unzip::ArchiveError&) {
  }
  bool stop = false;
  int32_t errors = 0;
  try {
    unzip::ExtractArchive("F:\\in.zip", "*.*", "F:\\out\\", stop, errors);
  } catch (const unzip::ArchiveError&) {
  }

  // Only the archive and the extraction folder may exist in the scratch folder.
  platform::SetCurrentFolder("F:\\");
  for (const auto& item : fs::directory_iterator(root)) {
    std::string name = item.path().filename().string();
    if (name != "in.zip" && name != "out") {
      std::fprintf(stderr, "written outside the target folder: %s\n", name.c_str());
      std::abort();
    }
  }
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root / "out", ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root / "out", ec);
  platform::headless::Reset();
  platform::headless::SetDialogResponder(
      [](const platform::headless::DialogRecord&) { return static_cast<uint16_t>(platform::mrYes); });
  return 0;
}
