/*
 * Recovers a folder from its install journal. RecoverInstall reads the journal and refuses one it
 * cannot use. Otherwise it rolls every record forward when a commit record is present, or back,
 * newest first, when none is, and then closes the journal through CloseJournal. The helpers check
 * the disk before each action, so a run cut short can simply be run again. Kept files that cannot
 * be deleted collect in Recovery::leftovers and go into a fresh journal behind a commit record.
 * RecoveryMessage turns the result into text, and CarriedLeftovers hands surviving leftover
 * records to a new install.
 */
#include "upgrade_layout/install_recovery.h"

#include "platform/files.h"
#include "upgrade_layout/recovery_texts.h"

namespace pkgstatus {
namespace {

// A file the install placed may have been made read-only; Windows would neither replace nor delete it.
void Writable(const std::string& path) {
  const uint32_t attributes = platform::FileAttributesAt(path);
  // Only the read-only bit (0x01, per the comment above) is cleared and the other attributes stay.
  // The all-ones value is the one RecoverInstall also reads as no file there, so a missing path is
  // left alone.
  if (attributes != 0xFFFFFFFFu && (attributes & 0x01)) platform::SetFileAttributesAt(path, attributes & ~0x01u);
}

std::string ParentOf(const std::string& folder) {
  return folder.substr(0, folder.find_last_of('\\', folder.size() - 2) + 1);
}

void RemoveKept(const std::string& kept, std::vector<std::string>& leftovers) {
  // A kept file that is already gone counts as removed. One that exists but cannot be deleted is
  // queued, so CloseJournal can carry it into the next journal.
  if (platform::FileExists(kept) && !platform::DeleteFileAt(kept)) leftovers.push_back(kept);
}

// After the commit record: the kept files go, except where the new file never arrived.
void RollForward(const std::vector<JournalRecord>& records, Recovery& recovery) {
  for (const JournalRecord& record : records) {
    // Temporary files have no place after the commit, so any that remain are deleted without
    // checking the result.
    if (record.step == JournalStep::Temporary && platform::FileExists(record.path)) platform::DeleteFileAt(record.path);
    if (record.step == JournalStep::Leftover) RemoveKept(record.path, recovery.leftovers);
    // A kept file whose new file exists is deleted. One whose new file is missing is renamed back
    // into place instead of being lost.
    if (record.step != JournalStep::KeptAside || !platform::FileExists(record.kept)) continue;
    if (platform::FileExists(record.path))
      RemoveKept(record.kept, recovery.leftovers);
    else
      platform::RenameFile(record.kept, record.path);
  }
}

// Newest first, each step undone only where it shows on the disk.
void RollBack(const std::vector<JournalRecord>& records, Recovery& recovery) {
  auto note = [&recovery](const std::string& path) {
    // Only the first failure is kept; it is the path RecoveryMessage names.
    if (recovery.unrestored.empty()) recovery.unrestored = path;
  };
  // Reverse order undoes later steps before the steps they built on; for example, a file made
  // inside a new folder is deleted before that folder's FolderMade record is reached.
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    switch (record->step) {
      case JournalStep::Temporary:
      case JournalStep::NewFile:
        if (!platform::FileExists(record->path)) break;
        Writable(record->path);
        if (!platform::DeleteFileAt(record->path)) note(record->path);
        break;
      case JournalStep::KeptAside:
        if (!platform::FileExists(record->kept)) break;
        Writable(record->path);
        // The kept copy takes the place of the installed file. On failure the path is noted, which
        // makes the result Incomplete.
        if (!platform::ReplaceFileWith(record->kept, record->path)) note(record->path);
        break;
      case JournalStep::FolderMade:
        // One that something else has filled meanwhile stays. The current folder may be inside it (the
        // engine walks folders), which Windows will not remove: step out first.
        if (!platform::DirectoryExists(record->path)) break;
        platform::SetCurrentFolder(ParentOf(record->path));
        // The removal's result is not checked, so a folder that stays does not make the result
        // Incomplete.
        platform::RemoveFolder(record->path);
        break;
      case JournalStep::Leftover: RemoveKept(record->path, recovery.leftovers); break;
      case JournalStep::Committed: break;
    }
  }
}

}  // namespace

Recovery RecoverInstall(const std::string& journalFolder) {
  Recovery recovery;
  const std::string journalPath = journalFolder + kInstallJournalName;
  // With no journal, nothing was interrupted and the result stays NothingToDo.
  if (platform::FileAttributesAt(journalPath) == 0xFFFFFFFFu) return recovery;
  std::vector<JournalRecord> records;
  const JournalRead read = ReadInstallJournal(journalPath, recovery.root, records);
  switch (read) {
    case JournalRead::Read: break;
    // An empty journal held no steps, so it is deleted and nothing else is done.
    case JournalRead::Empty: platform::DeleteFileAt(journalPath); return recovery;
    case JournalRead::Unreadable:
    case JournalRead::LeadsOutside:
    case JournalRead::ForeignOwner:
      recovery.result = RecoveryResult::Refused;
      recovery.foreignOwner = read == JournalRead::ForeignOwner;
      recovery.journalPath = journalPath;
      // A refused journal stays on disk and nothing in the program folder is touched.
      return recovery;
  }
  bool committed = false, changes = false;
  for (const JournalRecord& record : records) {
    committed = committed || record.step == JournalStep::Committed;
    // changes stays false for a journal holding only leftover records, so removing those alone
    // reports NothingToDo rather than RolledBack.
    changes = changes || record.step != JournalStep::Leftover;
  }
  if (committed) {
    RollForward(records, recovery);
  } else {
    RollBack(records, recovery);
    if (!recovery.unrestored.empty()) {
      recovery.result = RecoveryResult::Incomplete;
      // Returning before CloseJournal keeps the journal, so the next start repeats the rollback.
      return recovery;
    }
    if (changes) recovery.result = RecoveryResult::RolledBack;
  }
  // A failed close turns only RolledBack into Incomplete; a roll forward or a leftovers-only run
  // keeps its result.
  if (!CloseJournal(journalFolder, recovery.root, recovery.leftovers) && recovery.result == RecoveryResult::RolledBack)
    recovery.result = RecoveryResult::Incomplete;
  return recovery;
}

std::string RecoveryMessage(const Recovery& recovery) {
  switch (recovery.result) {
    case RecoveryResult::NothingToDo: return std::string();
    case RecoveryResult::RolledBack: return texts::kRolledBackBegin + recovery.root + texts::kRolledBackEnd;
    case RecoveryResult::Incomplete:
      return texts::kIncompleteBegin + recovery.root + texts::kIncompleteMiddle + recovery.unrestored +
             texts::kIncompleteEnd;
    case RecoveryResult::Refused:
      return texts::kRefusedBegin + recovery.journalPath +
             (recovery.foreignOwner ? texts::kRefusedForeignEnd : texts::kRefusedEnd);
  }
  // Reached only for a value outside the enumeration.
  return std::string();
}

std::vector<JournalRecord> CarriedLeftovers(const std::string& journalFolder) {
  std::string root;
  std::vector<JournalRecord> records, carried;
  // Any read result other than Read yields an empty list.
  if (ReadInstallJournal(journalFolder + kInstallJournalName, root, records) != JournalRead::Read) return carried;
  for (const JournalRecord& record : records)
    if (record.step == JournalStep::Leftover && platform::FileExists(record.path)) carried.push_back(record);
  return carried;
}

bool CloseJournal(const std::string& journalFolder, const std::string& root, const std::vector<std::string>& leftovers) {
  const std::string journalPath = journalFolder + kInstallJournalName;
  // A journal that is already gone counts as closed.
  if (leftovers.empty()) return platform::DeleteFileAt(journalPath) || !platform::FileExists(journalPath);
  // The leading Committed record makes the next RecoverInstall take RollForward, which deletes
  // these leftovers instead of undoing anything.
  std::vector<JournalRecord> records{{JournalStep::Committed, std::string(), std::string()}};
  for (const std::string& kept : leftovers) {
    // Its result is not checked; the leftover stays in the journal either way.
    platform::DeleteFileAtReboot(kept);
    records.push_back({JournalStep::Leftover, kept, std::string()});
  }
  // Made as a new journal is, so that other users cannot change it either.
  InstallJournal journal;
  return journal.Create(journalPath, root, records);
}

}  // namespace pkgstatus
