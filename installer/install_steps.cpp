/*
 * Carries out the install's steps without showing anything. It derives paths from the program file
 * and the target, makes the temporary archive from parts or from the embedded resource, and splits
 * the payload list into mask-and-folder parts. It drives the journal-backed transaction, which
 * plans, extracts, rolls back or ends in the installation log stamp. PayloadParts and PartTargets
 * are shared by FilesToReplace and ExtractPayload over the listing that OpenPayload reads once, so
 * the files checked for being in use are the ones the engine writes. The recovery functions read
 * the same journal folder that StartJournal writes, located by JournalFolderOf.
 */
#include "installer/install_steps.h"

#include <algorithm>
#include <vector>

#include "installer/file_errors.h"
#include "installer/payload_list.h"
#include "installer/split_join.h"
#include "installer/texts.h"
#include "platform/text.h"
#include "unzip/directory.h"
#include "unzip/entry_names.h"
#include "unzip/folder_cache.h"
#include "unzip/messages_cs.h"
#include "upgrade_layout/install_journal.h"
#include "upgrade_layout/install_recovery.h"
#include "upgrade_layout/pkgstatus.h"

namespace installer {
namespace {

// With no backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
// name; "C:\P\Pkg.exe" gives "Pkg.exe".
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }
}  // namespace

std::string PackageNameOf(const std::string& programFile) {
  return platform::Trim(pkgstatus::InstallationLogKey(FileNameOf(programFile)));
}

std::string InstallLogFolder(const std::string& programFile, const InstallTarget& target) {
  // Both an Upgrade-folder target and a package whose index name is not a suite name write no log,
  // signalled by the empty string.
  if (target.InUpgradeFolder) return std::string();
  const std::string indexName = pkgstatus::LeadingNonDigits(PackageNameOf(programFile));
  if (!pkgstatus::IsSuiteIndexName(indexName)) return std::string();
  return target.Folder + pkgstatus::kUpgradeFromProgramDir;
}

bool FindUnwritableFolder(const std::string& programFile, const InstallTarget& target, std::string& folder,
                          platform::SystemError& error) {
  // Checked in order: target, log folder, journal folder; the first that refuses writing is
  // returned with the error from its own check.
  std::vector<std::string> folders{target.Folder};
  if (std::string log = InstallLogFolder(programFile, target); !log.empty()) folders.push_back(log);
  // The journal's folder, unless it is one of those.
  const std::string journal = JournalFolderOf(target);
  // The candidate is anchored and normalised as the journal folder is, and both are upper-cased,
  // so one folder spelled two ways is checked once.
  const auto isJournalFolder = [&journal](const std::string& folder) {
    return platform::UpperAscii(pkgstatus::NormalPath(unzip::Anchored(folder))) == platform::UpperAscii(journal);
  };
  if (std::none_of(folders.begin(), folders.end(), isJournalFolder)) folders.push_back(journal);
  for (const std::string& candidate : folders) {
    if (platform::CanWriteInFolder(candidate, &error)) continue;
    folder = candidate;
    return true;
  }
  return false;
}

std::string PartBaseOf(const std::string& programFile) {
  // Example: "C:\P\Setup.exe" (14 characters) gives "C:\P\Setup"; a path shorter than four
  // characters gives an empty base.
  return programFile.substr(0, programFile.size() >= 4 ? programFile.size() - 4 : 0);
}

ArchiveResult ProduceArchive(const ProgramContext& program, int32_t partCount, const std::string& tempArchive,
                             platform::File& pinned, std::string& detail) {
  // Any archive still pinned from an earlier try is released before it is deleted.
  pinned.Close();
  if (platform::FileExists(tempArchive)) platform::DeleteFileAt(tempArchive);
  if (partCount >= 1) {
    const std::string partBase = PartBaseOf(program.ProgramFile());
    // Every part from 1 to partCount is looked for before joining, so a missing one is reported
    // before anything is written; detail then holds the part base, not the missing number.
    for (int number = 1; number <= partCount; ++number) {
      if (!FindPartFile(partBase, number).empty()) continue;
      detail = partBase;
      return ArchiveResult::MissingPart;
    }
    if (!JoinParts(tempArchive, partBase, partCount, detail)) return ArchiveResult::JoinFailed;
    // Reopened pinned so that the hash check and the later extraction read the same bytes.
    if (!pinned.Open(tempArchive, platform::File::Mode::ReadPinned)) {
      detail = OpenErrorText(tempArchive, pinned.LastError());
      return ArchiveResult::JoinFailed;
    }
    // The parts lie in a folder other users may write; the signed program vouches for their hash, taken
    // through the handle that keeps the archive as it is until the install ends.
    if (JoinedPartsMatch(pinned, program.String(kPartsHashText))) return ArchiveResult::Ready;
    // The pin is released before the delete so the changed archive does not stay behind.
    pinned.Close();
    platform::DeleteFileAt(tempArchive);
    detail = partBase;
    return ArchiveResult::PartsChanged;
  }
  std::string archive;
  // No parts: the archive comes from the program itself, NoResource when it has none.
  if (!program.Archive(archive)) return ArchiveResult::NoResource;
  platform::SystemError error;
  if (!platform::WriteWholeFile(tempArchive, archive, &error)) {
    detail = error.text;
    return ArchiveResult::WriteFailed;
  }
  if (pinned.Open(tempArchive, platform::File::Mode::ReadPinned)) return ArchiveResult::Ready;
  detail = pinned.LastError().text;
  return ArchiveResult::WriteFailed;
}

std::string PayloadListRefusal(const std::string& payloadList) {
  const std::string subFolder = SubFolderLeavingTarget(ParsePayloadList(payloadList));
  if (subFolder.empty()) return std::string();
  return texts::kSubFolderLeavesBegin + subFolder + texts::kSubFolderLeavesEnd;
}

namespace {
// One extraction of a payload: the entries a mask selects, into a folder.
struct PayloadPart {
  std::string mask;
  std::string destination;
};

std::vector<PayloadPart> PayloadParts(const std::string& payloadList, const InstallTarget& target) {
  // An empty list means one part: every entry ("*.*") straight into the target folder.
  if (payloadList.empty()) return {{"*.*", target.Folder}};
  std::vector<PayloadPart> parts;
  for (const PayloadEntry& entry : ParsePayloadList(payloadList)) {
    std::string destination = target.Folder;
    // An Upgrade-folder target ignores sub-folders. Otherwise sub-folder "Data" makes the
    // destination the target folder followed by "Data\", the backslash added only when missing.
    if (!target.InUpgradeFolder && !entry.SubFolder.empty()) {
      destination += entry.SubFolder;
      if (destination.back() != '\\') destination += '\\';
    }
    parts.push_back({entry.Mask, destination});
  }
  return parts;
}

// The folders and files the engine will make or replace for one part, as it names them.
std::vector<std::string> PartTargets(const unzip::EntryList& entries, const PayloadPart& part) {
  const std::string folder = unzip::Anchored(part.destination);
  // The destination folder itself is listed first, ahead of its entries.
  std::vector<std::string> targets{folder};
  for (const unzip::ListedEntry& entry : entries) {
    const bool isFolder = !entry.Name.empty() && entry.Name.back() == '\\';
    // Folder entries, whose names end in a backslash, are kept whatever the mask; unsafe names are
    // dropped like unselected files.
    if ((!isFolder && !unzip::MaskSelects(part.mask, entry.Name)) || unzip::IsUnsafeEntryName(entry.Name)) continue;
    targets.push_back(folder + entry.Name);
  }
  return targets;
}
}  // namespace

std::string JournalRootOf(const InstallTarget& target) { return pkgstatus::NormalPath(unzip::Anchored(target.Folder)); }

std::string JournalFolderOf(const InstallTarget& target) {
  return pkgstatus::InstallJournalFolder(JournalRootOf(target), target.InUpgradeFolder);
}

bool StartJournal(InstallTransaction& transaction, const InstallTarget& target, std::string& folder,
                  platform::SystemError& error) {
  folder = JournalFolderOf(target);
  // Short-circuit: Begin is not tried when the folder cannot be made, and error then holds the
  // reason ForceFolders gave.
  return platform::ForceFolders(folder, &error) && transaction.Begin(folder, JournalRootOf(target), &error);
}

std::string JournalRefusal(const std::string& folder, const platform::SystemError& error) {
  return texts::kNoWriteAccessBegin + folder + texts::kNoWriteAccessEnd + error.text;
}

std::string RecoverBeforeInstall(const InstallTarget& target, bool& blocked) {
  const pkgstatus::Recovery recovery = pkgstatus::RecoverInstall(JournalFolderOf(target));
  // Only Incomplete and Refused block; any other result may still carry a message to show.
  blocked = recovery.result == pkgstatus::RecoveryResult::Incomplete || recovery.result == pkgstatus::RecoveryResult::Refused;
  return pkgstatus::RecoveryMessage(recovery);
}

std::string RecoverAtStart(const std::string& programFile, const std::vector<std::string>& targetFolders) {
  // A package's installer lies in its folder inside the Upgrade folder.
  const std::string packageFolder = programFile.substr(0, programFile.find_last_of('\\') + 1);
  std::vector<std::string> journalFolders{pkgstatus::NormalPath(unzip::Anchored(packageFolder + "..\\"))};
  for (const std::string& folder : targetFolders)
    journalFolders.push_back(JournalFolderOf(CheckInstallTarget(folder, std::string(), true)));
  std::vector<std::string> seen;
  std::string messages;
  for (const std::string& folder : journalFolders) {
    // Keys are upper-cased, so two spellings of one folder recover only once.
    const std::string key = platform::UpperAscii(folder);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    const std::string message = pkgstatus::RecoveryMessage(pkgstatus::RecoverInstall(folder));
    if (!message.empty()) messages += (messages.empty() ? "" : "\r") + message;
  }
  return messages;
}

std::string FilesInUseText(const std::vector<std::string>& files) {
  std::string text;
  for (const platform::FileInUse& file : platform::FindFilesInUse(files)) {
    text += "\r" + file.path;
    // Example: a file held by programs A and B becomes "\r" + path + "  (A, B)"; with no named
    // programs only the path is added.
    for (size_t i = 0; i < file.programs.size(); ++i) text += (i == 0 ? "  (" : ", ") + file.programs[i];
    if (!file.programs.empty()) text += ")";
  }
  // The begin and end texts are added only when some file is in use, so an empty result means all
  // are free.
  return text.empty() ? text : texts::kFilesInUseBegin + text + texts::kFilesInUseEnd;
}

std::string OpenPayload(const std::string& archive, const std::string& payloadList, unzip::ListedArchive& listed) {
  // A file that is no ZIP archive fails as one without an end record.
  const unzip::SearchResult opened = listed.Open(archive);
  if (opened != unzip::SearchResult::Found) return unzip::ArchiveErrorText(unzip::ErrorNumber(opened));
  // The list is checked again here, so a caller that skipped the window's earlier check is still
  // refused.
  return PayloadListRefusal(payloadList);
}

std::vector<std::string> FilesToReplace(const unzip::ListedArchive& listed, const std::string& payloadList,
                                        const InstallTarget& target) {
  std::vector<std::string> files;
  for (const PayloadPart& part : PayloadParts(payloadList, target))
    for (const std::string& path : PartTargets(listed.Entries(), part))
      if (path.back() != '\\' && platform::FileExists(path) &&
          std::find(files.begin(), files.end(), path) == files.end())
        files.push_back(path);
  return files;
}

PayloadOutcome ExtractPayload(unzip::Extractor& engine, unzip::ListedArchive& listed, const std::string& payloadList,
                              const InstallTarget& target, const unzip::EntryFailureObserver& onFailure,
                              InstallTransaction& transaction) {
  PayloadOutcome outcome;
  for (const PayloadPart& part : PayloadParts(payloadList, target)) {
    // Planned part by part: what a part finds in place depends on the parts before it.
    transaction.Plan(PartTargets(listed.Entries(), part));
    unzip::ExtractArchive(engine, listed, part.mask, part.destination, outcome.stopped, outcome.errorCount, onFailure,
                          &transaction);
    // A stop ends the loop, so later parts are neither planned nor extracted.
    if (outcome.stopped) break;
  }
  return outcome;
}

std::string CommitFailureText(const InstallTransaction& transaction) {
  return texts::kJournalNotWrittenBegin + transaction.JournalPath() + texts::kJournalNotWrittenEnd +
         transaction.JournalError().text;
}

std::string UndoInstall(InstallTransaction& transaction) {
  InstallTransaction::Unrestored unrestored;
  // On failure, unrestored names the target left changed and, only when non-empty, the name a file
  // was kept under.
  if (transaction.RollBack(unrestored)) return texts::kFolderRestored;
  std::string note = texts::kFolderNotRestoredBegin + unrestored.target;
  if (!unrestored.keptAs.empty()) note += texts::kKeptAsBegin + unrestored.keptAs + texts::kKeptAsEnd;
  return note;
}

bool StampInstallation(const std::string& programFile, const InstallTarget& target, bool& folderFailed,
                       std::string& logPath) {
  // Reset first, so an install without a log reports no folder failure.
  folderFailed = false;
  const std::string folder = InstallLogFolder(programFile, target);
  if (folder.empty()) return true;
  const std::string packageName = PackageNameOf(programFile);
  // A folder failure is only recorded; logPath is set before the write so the caller can name it
  // if the write fails.
  folderFailed = !platform::ForceFolders(folder);
  logPath = pkgstatus::InstallationLogPath(folder, pkgstatus::LeadingNonDigits(packageName));
  platform::SystemError error;
  return pkgstatus::WriteInstallationLog(logPath, packageName, platform::Now(), error);
}

}  // namespace installer
