#include "installer/install_transaction.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "platform/text.h"
#include "upgrade_layout/install_recovery.h"

namespace installer {
namespace {

using pkgstatus::JournalStep;

constexpr int kNameAttempts = 100;

std::string Key(const std::string& path) { return platform::UpperAscii(pkgstatus::NormalPath(path)); }

}  // namespace

bool InstallTransaction::Begin(const std::string& journalFolder, const std::string& root, platform::SystemError* error) {
  journalFolder_ = journalFolder;
  return journal_.Create(journalFolder + pkgstatus::kInstallJournalName, root, pkgstatus::CarriedLeftovers(journalFolder),
                         error);
}

bool InstallTransaction::Synced() {
  if (!journal_.IsOpen()) return true;
  if (journalFailed_ || (journal_.HasUnsynced() && !journal_.Sync())) journalFailed_ = true;
  return !journalFailed_;
}

void InstallTransaction::NoteFolders(const std::string& path) {
  // Every folder on the way that does not exist yet will be made by the extraction.
  for (size_t end = path.find('\\'); end != std::string::npos; end = path.find('\\', end + 1)) {
    std::string folder = path.substr(0, end + 1);
    if (folder.size() <= 3 || !judged_.insert(platform::UpperAscii(folder)).second) continue;
    if (platform::DirectoryExists(folder)) continue;
    if (journal_.IsOpen()) journal_.Add(JournalStep::FolderMade, pkgstatus::NormalPath(folder));
    folders_.push_back(std::move(folder));
  }
}

void InstallTransaction::Plan(const std::vector<std::string>& targets) {
  if (!journal_.IsOpen()) return;
  for (const std::string& target : targets) {
    NoteFolders(target);
    if (target.back() == '\\') continue;
    const uint32_t attributes = platform::FileAttributesAt(target);
    // One the engine refuses (read-only, a folder), or planned already: nothing to choose.
    const bool refused =
        attributes != platform::kNoAttributes && (attributes & (platform::kReadOnlyAttribute | platform::kFolderAttribute));
    if (refused || PlannedFor(target)) continue;
    const std::string folder = platform::FolderOf(pkgstatus::NormalPath(target));
    Planned planned{folder + platform::TemporaryFileName("~zu"), std::string(), false};
    journal_.Add(JournalStep::Temporary, planned.temporary);
    if (attributes == platform::kNoAttributes) {
      journal_.Add(JournalStep::NewFile, pkgstatus::NormalPath(target));
    } else {
      planned.kept = folder + platform::TemporaryFileName("~zk");
      journal_.Add(JournalStep::KeptAside, pkgstatus::NormalPath(target), planned.kept);
    }
    planned_[Key(target)] = std::move(planned);
  }
  Synced();
}

InstallTransaction::Planned* InstallTransaction::PlannedFor(const std::string& target) {
  const auto found = planned_.find(Key(target));
  return found == planned_.end() || found->second.placed ? nullptr : &found->second;
}

void InstallTransaction::WillCreate(const std::string& path) {
  NoteFolders(path);
  Synced();
}

std::string InstallTransaction::TemporaryName(const std::string& target) {
  if (!Synced()) return std::string();
  if (Planned* planned = PlannedFor(target); planned && !planned->temporary.empty())
    return std::exchange(planned->temporary, std::string());
  const std::string temporary = platform::FolderOf(target) + platform::TemporaryFileName("~zu");
  if (journal_.IsOpen()) journal_.Add(JournalStep::Temporary, pkgstatus::NormalPath(temporary));
  return Synced() ? temporary : std::string();
}

bool InstallTransaction::KeepAside(const std::string& target, const std::string& planned, std::string& kept) {
  const std::string folder = platform::FolderOf(target);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (attempt == 0 && !planned.empty()) {
      kept = planned;
    } else {
      kept = folder + platform::TemporaryFileName("~zk");
      if (journal_.IsOpen()) journal_.Add(JournalStep::KeptAside, pkgstatus::NormalPath(target), pkgstatus::NormalPath(kept));
      if (!Synced()) return false;
    }
    platform::SystemError error;
    if (platform::RenameFile(target, kept, &error)) return true;
    if (error.code != platform::kErrorAlreadyExists && error.code != platform::kErrorFileExists) return false;
  }
  return false;
}

bool InstallTransaction::Place(platform::File& finished, const std::string& target) {
  if (!Synced()) return false;  // what the journal does not hold is not done
  const uint32_t attributes = platform::FileAttributesAt(target);
  Planned* planned = PlannedFor(target);
  if (planned) planned->placed = true;
  if (attributes == platform::kNoAttributes) {
    if (!(planned && planned->kept.empty()) && journal_.IsOpen())
      journal_.Add(JournalStep::NewFile, pkgstatus::NormalPath(target));
    if (!Synced() || !finished.MoveTo(target, false)) return false;
    files_.push_back({target, std::string()});
    return true;
  }
  // Refused as a replace in one step would refuse it; a file in use cannot be renamed either.
  if (attributes & (platform::kReadOnlyAttribute | platform::kFolderAttribute)) return false;
  std::string kept;
  if (!KeepAside(target, planned ? planned->kept : std::string(), kept)) return false;
  if (!finished.MoveTo(target, false)) {
    // Recorded even if the old file cannot go back at once, so that it is never removed as kept.
    if (!platform::RenameFile(kept, target)) files_.push_back({target, kept});
    return false;
  }
  files_.push_back({target, kept});
  return true;
}

bool InstallTransaction::RollBack(Unrestored& unrestored) {
  bool complete = true;
  auto note = [&](const PlacedFile& file) {
    if (complete) unrestored = {file.target, file.kept};
    complete = false;
  };
  if (journal_.IsOpen()) {
    // The journal's own undo, the one the next start would make.
    journal_.Close();
    const pkgstatus::Recovery recovery = pkgstatus::RecoverInstall(journalFolder_);
    if (recovery.result == pkgstatus::RecoveryResult::Incomplete) {
      const auto file = std::find_if(files_.rbegin(), files_.rend(), [&](const PlacedFile& f) {
        return Key(f.target) == platform::UpperAscii(recovery.unrestored);
      });
      note(file != files_.rend() ? *file : PlacedFile{recovery.unrestored, std::string()});
    } else if (!files_.empty() && recovery.result != pkgstatus::RecoveryResult::RolledBack) {
      // Not followed (refused), or followed forward past a commit record that reached the file though it
      // could not be made to reach the disk: the files placed stay. The newest is the first an undo takes.
      const PlacedFile& newest = files_.back();
      note({newest.target, platform::FileExists(newest.kept) ? newest.kept : std::string()});
    }
    RemoveFolders();
  } else {
    for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
      if (file->kept.empty()) {
        if (platform::FileExists(file->target) && !platform::DeleteFileAt(file->target)) note(*file);
      } else if (!platform::ReplaceFileWith(file->kept, file->target)) {
        note(*file);
      }
    }
    RemoveFolders();
  }
  files_.clear();
  folders_.clear();
  return complete;
}

void InstallTransaction::RemoveFolders() {
  // Folders that something else has filled meanwhile stay; they hold nothing of the install. With a journal
  // the recovery removed those it names; one that the engine made while the journal could not be written
  // goes here. The engine's folder walk may have left the current folder inside one, which Windows will not
  // remove: step out first.
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
    if (!platform::DirectoryExists(*folder)) continue;
    platform::SetCurrentFolder(platform::FolderOf(folder->substr(0, folder->size() - 1)));
    platform::RemoveFolder(*folder);
  }
}

std::vector<std::string> InstallTransaction::PlacedFiles() const {
  std::vector<std::string> placed;
  for (const PlacedFile& file : files_)
    if (std::find(placed.begin(), placed.end(), file.target) == placed.end()) placed.push_back(file.target);
  return placed;
}

bool InstallTransaction::Finish() {
  if (journal_.IsOpen()) {
    // Past the commit record the next start goes forward: the kept files go, as here. Without it on the
    // disk the install is not complete, and the caller undoes it.
    journal_.Add(JournalStep::Committed, std::string());
    if (!Synced()) return false;
    journal_.Close();
    pkgstatus::RecoverInstall(journalFolder_);
  } else {
    for (const PlacedFile& file : files_) {
      if (file.kept.empty()) continue;
      // A target that is missing never received its new content: its old one goes back instead.
      if (platform::FileExists(file.target))
        platform::DeleteFileAt(file.kept);
      else
        platform::RenameFile(file.kept, file.target);
    }
  }
  files_.clear();
  folders_.clear();
  return true;
}

std::string InstallTransaction::JournalPath() const { return journalFolder_ + pkgstatus::kInstallJournalName; }

}  // namespace installer
