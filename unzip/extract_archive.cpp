#include "unzip/extract_archive.h"

#include "platform/text.h"
#include "unzip/folder_cache.h"
#include "unzip/extractor.h"
#include "unzip/messages_cs.h"

namespace unzip {

void ForceFolder(const std::string& path) {
  FolderCache fresh;
  fresh.Force(path);
}

SearchResult ExtractArchive(Extractor& engine, const std::string& archivePath, const std::string& mask,
                            const std::string& targetFolder, bool& stop, int32_t& errorCount,
                            const EntryFailureObserver& onFailure, OutputJournal* journal) {
  ListedArchive archive;
  const SearchResult opened = archive.Open(archivePath);
  ExtractArchive(engine, archive, mask, targetFolder, stop, errorCount, onFailure, journal);
  return opened;
}

void ExtractArchive(Extractor& engine, ListedArchive& archive, const std::string& mask,
                    const std::string& targetFolder, bool& stop, int32_t& errorCount,
                    const EntryFailureObserver& onFailure, OutputJournal* journal) {
  // Relative paths are taken against the current folder as it is now, whatever the run does to it.
  const std::string folder = targetFolder.empty() ? targetFolder : Anchored(targetFolder);
  // Measured once: an entry's target is as long as this and the entry's stored name together.
  const size_t folderBytes = platform::Utf8ToAnsi(folder).size();
  if (journal) journal->WillCreate(targetFolder);
  FolderCache folders;
  folders.Force(folder);

  // A nested run (from a pumped message) hands the outer run its cache back.
  struct RunGuard {
    Extractor& engine;
    FolderCache* outer;
    ~RunGuard() { engine.UseFolderCache(outer); }
  } run{engine, engine.FolderCacheInUse()};
  engine.UseFolderCache(&folders);
  for (const ListedEntry& entry : archive.Entries()) {
    if (stop) return;
    const std::string target = folder + entry.Name;
    const bool isFolder = !target.empty() && target.back() == '\\';
    if (!isFolder && !MaskSelects(mask, entry.Name)) continue;
    ResultCode code = unzip_Ok;
    if (IsUnsafeEntryName(entry.Name)) {
      code = unzip_ZipFileError;
    } else {
      if (journal) journal->WillCreate(target);
      if (isFolder)
        folders.Force(target);
      else
        code = engine.ExtractEntry(archive.Source(), target, folderBytes + entry.NameBytes, 0, entry.HeaderOffset,
                                   journal);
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
