#include "unzip/extract_archive.h"

#include "platform/files.h"
#include "platform/text.h"
#include "unzip/directory.h"
#include "unzip/extractor.h"
#include "unzip/messages_cs.h"

namespace unzip {

void ForceFolder(const std::string& path) {
  if (path.empty()) return;
  std::string rest = path.substr(0, path.size() - 1);
  if (rest.size() < 3 || platform::DirectoryExists(rest)) return;
  size_t cut = rest.find_last_of("\\:");
  std::string parent = cut == std::string::npos ? std::string() : rest.substr(0, cut + 1);
  if (parent == rest) return;
  ForceFolder(parent);
  platform::CreateFolder(rest);  // a failure shows up when the entries inside are extracted
}

void ExtractArchive(Extractor& engine, const std::string& archivePath, const std::string& mask,
                    const std::string& targetFolder, bool& stop, int32_t& errorCount,
                    const EntryFailureObserver& onFailure, OutputJournal* journal) {
  EntryList entries;
  if (journal) journal->WillCreate(targetFolder);
  ForceFolder(targetFolder);
  ListArchiveEntries(archivePath, entries);
  for (const ListedEntry& entry : entries) {
    if (stop) return;
    const std::string target = targetFolder + entry.Name;
    const bool isFolder = !target.empty() && target.back() == '\\';
    if (!isFolder && !MaskSelects(mask, entry.Name)) continue;
    ResultCode code = unzip_Ok;
    if (LeavesTargetFolder(entry.Name)) {
      code = unzip_ZipFileError;
    } else {
      if (journal) journal->WillCreate(target);
      if (isFolder)
        ForceFolder(target);
      else
        code = engine.ExtractEntry(archivePath, target, 0, entry.HeaderOffset, {}, 0, journal);
    }
    if (code == unzip_Ok) continue;

    ++errorCount;
    if (onFailure) onFailure(entry.Name, code);
    std::string text = EntryFailureText(code, entry.Name) + "\r" + kContinueQuestion;
    const auto& ask = engine.Callbacks().askToContinue;
    if (!ask || !ask(text)) {
      stop = true;
      return;
    }
  }
}

}  // namespace unzip
