/*
 * Runs an unattended install and records its outcome. SilentRun checks the target, undoes an
 * earlier interrupted install, produces the archive, extracts it through an InstallTransaction and
 * stamps the installation. Each failing step returns an Outcome with its exit code and message.
 * RunSilentInstall turns an escaping exception into an outcome, then WriteReport writes the
 * report, preferring the log folder once the target has proved writable. The transaction, the
 * target and the list of installed files are shared by Install, the extraction and the report.
 */
#include "installer/silent_install.h"

#include <exception>
#include <utility>
#include <vector>

#include "installer/candidates.h"
#include "installer/file_errors.h"
#include "installer/install_steps.h"
#include "installer/install_target.h"
#include "installer/install_transaction.h"
#include "installer/texts.h"
#include "platform/files.h"
#include "platform/text.h"
#include "unzip/engine_callbacks.h"
#include "unzip/extractor.h"
#include "unzip/messages_cs.h"
#include "upgrade_layout/pkgstatus.h"

namespace installer {
namespace {

struct Outcome {
  SilentExit exit = SilentExit::Installed;
  std::string text;  // the message the window would have shown; "\r" separates its lines
};

class SilentRun {
 public:
  SilentRun(const ProgramContext& program, const InstallerCommandLine& commandLine)
      : program_(program), commandLine_(commandLine) {}

  Outcome Install() {
    // Split mode is refused before any folder is looked at, so the report's target is empty.
    if (commandLine_.SplitMode) return {SilentExit::BadCommandLine, texts::kReportSplitNeedsWindow};
    const bool fromDir = !commandLine_.Dir.empty();
    std::string typed = commandLine_.Dir;
    // Without /DIR= the first proposed folder is used. fromDir also makes CheckInstallTarget
    // accept whatever folder came from the command line.
    if (!fromDir) {
      const std::vector<std::string> proposed = ProposedTargetFolders();
      if (proposed.empty()) return {SilentExit::TargetRefused, texts::kReportNoTarget};
      typed = proposed.front();
    }
    target_ = CheckInstallTarget(typed, program_.String(kProgramLabel), fromDir);
    if (!target_.Accepted) return {SilentExit::TargetRefused, texts::kWrongTarget + target_.Folder};
    std::string folder;
    platform::SystemError error;
    // FindUnwritableFolder returns true when a folder cannot take files. writable_ is set only
    // after this check passes, so the report never goes to the log folder of an unwritable target.
    if (FindUnwritableFolder(program_.ProgramFile(), target_, folder, error))
      return {SilentExit::TargetRefused, texts::kNoWriteAccessBegin + folder + texts::kNoWriteAccessEnd + error.text};
    writable_ = true;
    bool blocked = false;
    // The recovery's message is kept for the report. When the recovery is blocked, that same text
    // is the outcome, and WriteReport does not repeat it.
    recovered_ = RecoverBeforeInstall(target_, blocked);
    if (blocked) return {SilentExit::EarlierInstallNotUndone, recovered_};
    const std::string payloadList = platform::Trim(program_.String(kPayloadListText));
    if (std::string refusal = PayloadListRefusal(payloadList); !refusal.empty())
      return {SilentExit::ExtractionFailed, refusal};

    const std::string tempArchive = TempArchive();
    int partCount = 0;
    // A part count that does not parse is taken as zero.
    if (!platform::TryParseInt(program_.String(kPartCountText), partCount)) partCount = 0;
    Outcome outcome = ProduceAndExtract(tempArchive, partCount);
    // The temporary archive is deleted whatever the extraction returned, before its outcome is
    // checked.
    if (platform::FileExists(tempArchive)) platform::DeleteFileAt(tempArchive);
    if (outcome.exit != SilentExit::Installed) return outcome;

    bool folderFailed = false;
    std::string logPath;
    // By this point the files are in place, so a failed stamp still reports the completion,
    // followed by the log's write error.
    if (!StampInstallation(program_.ProgramFile(), target_, folderFailed, logPath))
      return {SilentExit::LogNotWritten, texts::kCompleted + std::string("\r") + IniWriteErrorText(logPath)};
    return {SilentExit::Installed, texts::kCompleted};
  }

  // The archive could not be read or the extraction could not go on: the install is undone.
  Outcome ExtractionFailed(const std::string& tempArchive, const std::string& why) {
    // UndoInstall's text closes the message, after the reason and the not-completed line.
    return {SilentExit::ExtractionFailed, texts::kUnzipBegin + tempArchive + texts::kFileEnd + why + "\r" +
                                              texts::kNotCompleted + UndoInstall(transaction_)};
  }
  bool Extracting() const { return extracting_; }
  // The temporary archive of the install.
  std::string TempArchive() const {
    // This is the first of the candidate temp folders, so the exception path finds the same file
    // that Install made.
    return TempFolderCandidates(program_.ProgramFile()).front() + pkgstatus::kTempArchiveName;
  }

  void WriteReport(const Outcome& outcome) const {
    std::string text = texts::kReportPackage + PackageNameOf(program_.ProgramFile()) + " (" +
                       program_.String(kProgramLabel) + ", " + program_.String(kUpgradeLabel) + ", " +
                       program_.String(kVersionLabel) + ")\r" + texts::kReportTime +
                       pkgstatus::InstallationTimeText(platform::Now()) + "\r" + texts::kReportTarget +
                       target_.Folder + "\r" + texts::kReportExitCode +
                       std::to_string(static_cast<int>(outcome.exit)) + "\r" + outcome.text + "\r";
    // What the recovery of an earlier install did, unless that is the outcome itself.
    if (!recovered_.empty() && recovered_ != outcome.text) text += recovered_ + "\r";
    if (!installed_.empty()) {
      text += std::string(texts::kReportInstalledFiles) + "\r";
      for (const std::string& file : installed_) text += file + "\r";
    }
    std::string lines;
    // Every "\r" becomes "\r\n" in the file.
    for (char c : text) lines += c == '\r' ? std::string("\r\n") : std::string(1, c);
    const std::string programFile = program_.ProgramFile();
    const std::string name = SilentReportName(programFile);
    std::vector<std::string> folders;
    // The log folder is tried first, and only once the target proved writable. The program's own
    // folder is the fallback, and the first write that succeeds ends the loop.
    if (writable_) {
      if (std::string log = InstallLogFolder(programFile, target_); !log.empty()) folders.push_back(log);
    }
    folders.push_back(programFile.substr(0, programFile.find_last_of('\\') + 1));
    for (const std::string& folder : folders)
      if (platform::WriteWholeFileReplacing(folder + name, platform::Utf8ToAnsi(lines))) return;
  }

 private:
  Outcome ProduceAndExtract(const std::string& tempArchive, int partCount) {
    std::string detail;
    platform::File pinned;  // the archive as produced, until the install ends
    // pinned keeps the produced archive open until this function returns, through the extraction
    // and Finish.
    switch (ProduceArchive(program_, partCount, tempArchive, pinned, detail)) {
      case ArchiveResult::Ready: break;
      case ArchiveResult::MissingPart:
        return {SilentExit::NoArchive, texts::kMissingPartsBegin + detail + texts::kMissingPartsMiddle +
                                           std::to_string(partCount) + texts::kMissingPartsEnd};
      case ArchiveResult::JoinFailed: return {SilentExit::NoArchive, texts::kJoinFailed + detail};
      case ArchiveResult::PartsChanged:
        return {SilentExit::ExtractionFailed, texts::kPartsChangedBegin + detail + texts::kPartsChangedEnd};
      case ArchiveResult::NoResource: return {SilentExit::NoArchive, texts::kNoResource};
      case ArchiveResult::WriteFailed:
        return {SilentExit::NoArchive, texts::kCreateFileBegin + tempArchive + texts::kFileEnd + detail};
    }
    const std::string payloadList = platform::Trim(program_.String(kPayloadListText));
    unzip::ListedArchive payload;
    if (const std::string failure = OpenPayload(tempArchive, payloadList, payload); !failure.empty())
      return ExtractionFailed(tempArchive, failure);
    // Files in use are checked before the journal starts, so this outcome leaves the target
    // untouched.
    if (std::string inUse = FilesInUseText(FilesToReplace(payload, payloadList, target_)); !inUse.empty())
      return {SilentExit::FilesInUse, inUse};
    std::string journalFolder;
    platform::SystemError journalError;
    // A journal that cannot be started refuses the target before any extraction begins.
    if (!StartJournal(transaction_, target_, journalFolder, journalError))
      return {SilentExit::TargetRefused, JournalRefusal(journalFolder, journalError)};
    std::string failure;
    const auto keepFailure = [&failure](const std::string& entryName, unzip::ResultCode code) {
      failure = unzip::EntryFailureText(code, entryName);
    };
    // Nobody is asked: the first failed entry ends the install, as "Ne" does in the window.
    unzip::EngineCallbacks callbacks;
    // Declining every question makes the engine stop at the first failed entry. keepFailure has
    // stored that entry's text, which leads the message.
    callbacks.askToContinue = [](const std::string&) { return false; };
    unzip::Extractor engine(callbacks);
    // From here on, a caught exception is treated as a failed extraction and undoes the
    // transaction.
    extracting_ = true;
    const PayloadOutcome outcome = ExtractPayload(engine, payload, payloadList, target_, keepFailure, transaction_);
    if (outcome.errorCount > 0)
      return {SilentExit::ExtractionFailed, failure + "\r" + texts::kNotCompleted + texts::kErrorCountBegin +
                                                std::to_string(outcome.errorCount) + texts::kErrorCountEnd +
                                                UndoInstall(transaction_)};
    // The placed list is taken before Finish, which clears the transaction's records. It reaches
    // installed_ only when Finish succeeds, so a failed commit reports no installed files.
    std::vector<std::string> placed = transaction_.PlacedFiles();
    if (!transaction_.Finish())
      return {SilentExit::ExtractionFailed, CommitFailureText(transaction_) + "\r" + texts::kNotCompleted +
                                                UndoInstall(transaction_)};
    installed_ = std::move(placed);
    return {};
  }

  const ProgramContext& program_;
  const InstallerCommandLine& commandLine_;
  InstallTransaction transaction_;
  bool extracting_ = false;  // the extraction has begun
  InstallTarget target_;
  bool writable_ = false;  // the target and the log's folder can take files
  std::string recovered_;  // the message of the recovery of an interrupted earlier install
  std::vector<std::string> installed_;
};

}  // namespace

std::string SilentReportName(const std::string& programFile) { return PackageNameOf(programFile) + "Report.txt"; }

SilentExit RunSilentInstall(const ProgramContext& program, const InstallerCommandLine& commandLine) {
  SilentRun run(program, commandLine);
  Outcome outcome;
  try {
    outcome = run.Install();
  } catch (const std::exception& e) {
    // Only what cannot go on arrives here (out of memory): in the extraction it fails the install as a
    // damaged archive would, before it the install ends with its text.
    if (run.Extracting()) {
      outcome = run.ExtractionFailed(run.TempArchive(), e.what());
      // The archive is deleted here because the exception skipped the deletion in Install.
      if (platform::FileExists(run.TempArchive())) platform::DeleteFileAt(run.TempArchive());
    } else {
      outcome = {SilentExit::ExtractionFailed, texts::kNotCompleted + std::string("\r") + e.what()};
    }
  }
  // The report is written for every outcome, including a caught exception.
  run.WriteReport(outcome);
  return outcome.exit;
}

}  // namespace installer
