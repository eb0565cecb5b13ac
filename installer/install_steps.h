#pragma once
// The steps of an install that the window and the unattended run share: the folders it writes and
// whether it may, the temporary archive, the payload's extraction and the installation log. They show
// nothing; the caller reports.
#include <cstdint>
#include <string>
#include <vector>

#include "installer/configuration.h"
#include "installer/install_target.h"
#include "installer/install_transaction.h"
#include "platform/files.h"
#include "unzip/extract_archive.h"

namespace installer {

// The package name of the installer's program file: its file name up to the first ".", trimmed.
std::string PackageNameOf(const std::string& programFile);
// The folder of the installation log for an install into target (target + "..\Upgrade\"), or empty
// when the install writes none: an Upgrade folder as the target, or a package whose index name does not
// begin with "UpgKelm".
std::string InstallLogFolder(const std::string& programFile, const InstallTarget& target);

// The first of the target, the log's folder and the journal's folder that cannot take files; false when
// all can.
bool FindUnwritableFolder(const std::string& programFile, const InstallTarget& target, std::string& folder,
                          platform::SystemError& error);

// The program file's full path less its last four characters (the ".exe"): where its parts lie.
std::string PartBaseOf(const std::string& programFile);

enum class ArchiveResult { Ready, MissingPart, JoinFailed, PartsChanged, NoResource, WriteFailed };
// Makes tempArchive (an earlier one is deleted first): joined from the parts beside the program when
// partCount is 1 or more, else written from the embedded archive. Joined parts that differ from the
// hash the package carries are PartsChanged, and the joined archive is deleted. When Ready, pinned holds
// the archive so that no other program changes, renames or deletes it (it may lie in a folder other
// users write); the caller closes it before deleting the archive. detail: the part base for MissingPart
// and PartsChanged, the join's error text for JoinFailed, the system's text for WriteFailed.
ArchiveResult ProduceArchive(const ProgramContext& program, int32_t partCount, const std::string& tempArchive,
                             platform::File& pinned, std::string& detail);

// The message that refuses a payload list whose sub-folder would lead out of the target; empty when
// every sub-folder stays inside.
std::string PayloadListRefusal(const std::string& payloadList);

// The root and the folder of the journal of an install into the target.
std::string JournalRootOf(const InstallTarget& target);
std::string JournalFolderOf(const InstallTarget& target);

// Starts the install's journal in JournalFolderOf(target). False with that folder and the system's reason
// when it cannot be made or written there: the install must then not start, as for a folder without
// rights; JournalRefusal is the message that says so.
bool StartJournal(InstallTransaction& transaction, const InstallTarget& target, std::string& folder,
                  platform::SystemError& error);
std::string JournalRefusal(const std::string& folder, const platform::SystemError& error);

// Recovers an interrupted earlier install into the target before this one starts. The message to show
// (empty: nothing to say); blocked when the folder is not back yet or the journal is not usable, and the
// install must not start.
std::string RecoverBeforeInstall(const InstallTarget& target, bool& blocked);
// The same at the installer's start, for the journals of the Upgrade folder it was started from and of
// the given target folders; the messages, one a line.
std::string RecoverAtStart(const std::string& programFile, const std::vector<std::string>& targetFolders);

// The files of the list that another program holds so that they cannot be replaced, one a line with the
// programs holding them where Windows names them; empty when there are none.
std::string FilesInUseText(const std::vector<std::string>& files);

// Opens the payload's archive for the install: checked and its directory read once, for FilesToReplace
// and ExtractPayload alike. The failure's message, empty when it is open: the engine's for a file that
// is no ZIP archive or whose directory is damaged, or PayloadListRefusal's.
std::string OpenPayload(const std::string& archive, const std::string& payloadList, unzip::ListedArchive& listed);

// The files in the target that the payload would replace, each once, from the listing.
std::vector<std::string> FilesToReplace(const unzip::ListedArchive& listed, const std::string& payloadList,
                                        const InstallTarget& target);

// How an extraction ended: the entries that failed, and whether the answer after one (the engine's
// askToContinue) ended it there.
struct PayloadOutcome {
  bool stopped = false;
  int32_t errorCount = 0;
};
// Extracts the payload list's entries with the engine (every entry into the target when the list is
// empty); an Upgrade folder as the target takes every entry itself, whatever its sub-folder. The list's
// entries are extracted one after another until one is stopped.
PayloadOutcome ExtractPayload(unzip::Extractor& engine, unzip::ListedArchive& listed, const std::string& payloadList,
                              const InstallTarget& target, const unzip::EntryFailureObserver& onFailure,
                              InstallTransaction& transaction);

// Why a completed install could not be ended (InstallTransaction::Finish failed): its journal cannot be
// written.
std::string CommitFailureText(const InstallTransaction& transaction);
// Undoes an incomplete install; the sentence for the final report that says how that went.
std::string UndoInstall(InstallTransaction& transaction);

// Writes the installation log's entry for the package (when the install writes one). folderFailed
// tells that the log's folder could not be made (the entry is tried all the same); false with the log's
// path when the entry could not be written.
bool StampInstallation(const std::string& programFile, const InstallTarget& target, bool& folderFailed,
                       std::string& logPath);

}  // namespace installer
