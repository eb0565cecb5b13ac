#include "installer/install_transaction.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/text.h"

namespace installer {
namespace {

constexpr int kNameAttempts = 100;

}  // namespace

void InstallTransaction::WillCreate(const std::string& path) {
  // Every folder on the way that does not exist yet will be made by the extraction.
  for (size_t end = path.find('\\'); end != std::string::npos; end = path.find('\\', end + 1)) {
    std::string folder = path.substr(0, end + 1);
    if (folder.size() <= 3 || !judged_.insert(platform::UpperAscii(folder)).second) continue;
    if (!platform::DirectoryExists(folder)) folders_.push_back(std::move(folder));
  }
}

bool InstallTransaction::KeepAside(const std::string& target, std::string& kept) {
  const std::string folder = platform::FolderOf(target);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    kept = folder + platform::TemporaryFileName("~zk");
    platform::SystemError error;
    if (platform::RenameFile(target, kept, &error)) return true;
    if (error.code != platform::kErrorAlreadyExists && error.code != platform::kErrorFileExists) return false;
  }
  return false;
}

bool InstallTransaction::Place(platform::File& finished, const std::string& target) {
  const uint32_t attributes = platform::FileAttributesAt(target);
  if (attributes == platform::kNoAttributes) {
    if (!finished.MoveTo(target, false)) return false;
    files_.push_back({target, std::string()});
    return true;
  }
  // Refused as a replace in one step would refuse it; a file in use cannot be renamed either.
  if (attributes & (platform::kReadOnlyAttribute | platform::kFolderAttribute)) return false;
  std::string kept;
  if (!KeepAside(target, kept)) return false;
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
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
    if (file->kept.empty()) {
      if (platform::FileExists(file->target) && !platform::DeleteFileAt(file->target)) note(*file);
    } else if (!platform::ReplaceFileWith(file->kept, file->target)) {
      note(*file);
    }
  }
  // Folders that something else has filled meanwhile stay; they hold nothing of the install. The engine's
  // folder walk may have left the current folder inside one, which Windows will not remove: step out first.
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
    platform::SetCurrentFolder(platform::FolderOf(folder->substr(0, folder->size() - 1)));
    platform::RemoveFolder(*folder);
  }
  files_.clear();
  folders_.clear();
  return complete;
}

std::vector<std::string> InstallTransaction::PlacedFiles() const {
  std::vector<std::string> placed;
  for (const PlacedFile& file : files_)
    if (std::find(placed.begin(), placed.end(), file.target) == placed.end()) placed.push_back(file.target);
  return placed;
}

void InstallTransaction::Finish() {
  for (const PlacedFile& file : files_) {
    if (file.kept.empty()) continue;
    // A target that is missing never received its new content: its old one goes back instead.
    if (platform::FileExists(file.target))
      platform::DeleteFileAt(file.kept);
    else
      platform::RenameFile(file.kept, file.target);
  }
  files_.clear();
  folders_.clear();
}

}  // namespace installer
