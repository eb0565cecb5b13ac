#include "installer/install_steps.h"

#include <stdexcept>
#include <vector>

#include "installer/payload_list.h"
#include "installer/split_join.h"
#include "installer/texts.h"
#include "platform/text.h"
#include "unzip/directory.h"
#include "unzip/messages_cs.h"
#include "upgrade_layout/pkgstatus.h"

namespace installer {
namespace {
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }
}  // namespace

std::string PackageNameOf(const std::string& programFile) {
  return platform::Trim(pkgstatus::InstallationLogKey(FileNameOf(programFile)));
}

std::string InstallLogFolder(const std::string& programFile, const InstallTarget& target) {
  if (target.InUpgradeFolder) return std::string();
  const std::string indexName = pkgstatus::LeadingNonDigits(PackageNameOf(programFile));
  if (!pkgstatus::IsSuiteIndexName(indexName)) return std::string();
  return target.Folder + pkgstatus::kUpgradeFromProgramDir;
}

bool FindUnwritableFolder(const std::string& programFile, const InstallTarget& target, std::string& folder,
                          platform::SystemError& error) {
  std::vector<std::string> folders{target.Folder};
  if (std::string log = InstallLogFolder(programFile, target); !log.empty()) folders.push_back(log);
  for (const std::string& candidate : folders) {
    if (platform::CanWriteInFolder(candidate, &error)) continue;
    folder = candidate;
    return true;
  }
  return false;
}

std::string PartBaseOf(const std::string& programFile) {
  return programFile.substr(0, programFile.size() >= 4 ? programFile.size() - 4 : 0);
}

ArchiveResult ProduceArchive(const ProgramContext& program, int32_t partCount, const std::string& tempArchive,
                             std::string& detail) {
  if (platform::FileExists(tempArchive)) platform::DeleteFileAt(tempArchive);
  if (partCount >= 1) {
    const std::string partBase = PartBaseOf(program.ProgramFile());
    for (int number = 1; number <= partCount; ++number) {
      if (!FindPartFile(partBase, number).empty()) continue;
      detail = partBase;
      return ArchiveResult::MissingPart;
    }
    return JoinParts(tempArchive, partBase, partCount, detail) ? ArchiveResult::Ready : ArchiveResult::JoinFailed;
  }
  std::string archive;
  if (!program.Archive(archive)) return ArchiveResult::NoResource;
  platform::SystemError error;
  if (platform::WriteWholeFile(tempArchive, archive, &error)) return ArchiveResult::Ready;
  detail = error.text;
  return ArchiveResult::WriteFailed;
}

void ExtractPayload(unzip::Extractor& engine, const std::string& archive, const std::string& payloadList,
                    const InstallTarget& target, bool& stop, int32_t& errorCount, const unzip::EntryFailureObserver& onFailure,
                    InstallTransaction& transaction) {
  // One check and one reading of the directory for the whole list. A file that is no ZIP archive fails
  // as one without an end record.
  unzip::ListedArchive listed;
  const unzip::SearchResult opened = listed.Open(archive);
  if (opened != unzip::SearchResult::Found)
    throw std::runtime_error(unzip::ArchiveErrorText(unzip::ErrorNumber(opened)));
  if (payloadList.empty()) {
    unzip::ExtractArchive(engine, listed, "*.*", target.Folder, stop, errorCount, onFailure, &transaction);
    return;
  }
  for (const PayloadEntry& entry : ParsePayloadList(payloadList)) {
    std::string destination = target.Folder;
    if (!target.InUpgradeFolder && !entry.SubFolder.empty()) {
      destination += entry.SubFolder;
      if (destination.back() != '\\') destination += '\\';
    }
    unzip::ExtractArchive(engine, listed, entry.Mask, destination, stop, errorCount, onFailure, &transaction);
    if (stop) return;
  }
}

std::string UndoInstall(InstallTransaction& transaction) {
  InstallTransaction::Unrestored unrestored;
  if (transaction.RollBack(unrestored)) return texts::kFolderRestored;
  std::string note = texts::kFolderNotRestoredBegin + unrestored.target;
  if (!unrestored.keptAs.empty()) note += texts::kKeptAsBegin + unrestored.keptAs + texts::kKeptAsEnd;
  return note;
}

bool StampInstallation(const std::string& programFile, const InstallTarget& target, bool& folderFailed,
                       std::string& logPath) {
  folderFailed = false;
  const std::string folder = InstallLogFolder(programFile, target);
  if (folder.empty()) return true;
  const std::string packageName = PackageNameOf(programFile);
  folderFailed = !platform::ForceFolders(folder);
  logPath = pkgstatus::InstallationLogPath(folder, pkgstatus::LeadingNonDigits(packageName));
  platform::SystemError error;
  return pkgstatus::WriteInstallationLog(logPath, packageName, platform::Now(), error);
}

}  // namespace installer
