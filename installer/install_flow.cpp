/*
 * Runs one install from the window. Run checks the request, enters the busy state, then chains
 * MakeTempArchive, OpenTempArchive, WaitForFilesInUse and Extract, each running only while the one
 * before returned Step::Go. Every step shows its own dialog and hands back a Step, which Run turns
 * into one of three endings. On Stop the window stays. On Cancelled it is made ready again.
 * Otherwise the transaction is finished or rolled back, the outcome is reported, and the window
 * closes unless the installation log could not be written. BusyGuard makes every path leave the
 * busy state, including exceptions.
 */
#include "installer/install_flow.h"

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "installer/engine_wiring.h"
#include "installer/file_errors.h"
#include "installer/install_steps.h"
#include "installer/texts.h"
#include "installer/write_access.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/ui/control.h"

namespace installer {

using platform::DialogType;
using platform::MessageDlg;

namespace {
// Leaves the busy state however the work in between ends, unless the flow already did.
class BusyGuard {
 public:
  // Takes the window's LeaveBusy callback; an empty function makes the guard do nothing.
  explicit BusyGuard(std::function<void()> leave) : leave_(std::move(leave)) {}
  ~BusyGuard() { Leave(); }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  // std::exchange empties leave_ before calling it, so the callback runs at most once whether Run
  // calls Leave early, the destructor does, or both.
  void Leave() {
    if (leave_) std::exchange(leave_, nullptr)();
  }

 private:
  std::function<void()> leave_;
};

}  // namespace

// The engine is built once with the window's callbacks and is reused by every Run of this flow.
InstallFlow::InstallFlow(const ProgramContext& program, InstallWindow window)
    : program_(program), window_(std::move(window)), engine_(EngineCallbacksForWindows()) {}

void InstallFlow::Run(const InstallRequest& request) {
  const std::string& tempArchive = request.tempArchive;
  const InstallTarget& target = request.target;
  // Refusals here come before EnterBusy, so the window is left as it was.
  if (!MayStartInstall(request)) return;

  window_.EnterBusy();
  // Built right after EnterBusy: from here any return or exception unwinding leaves the busy state
  // again.
  BusyGuard busy(window_.LeaveBusy);
  InstallTransaction transaction;
  InstallRun run;
  Step step = Step::Go;
  try {
    unzip::ListedArchive payload;
    platform::File pinned;  // the archive as produced, until the install ends
    // Each step runs only while the last one returned Go; the first other Step falls through to
    // the endings below.
    step = MakeTempArchive(request, pinned);
    if (step == Step::Go) step = OpenTempArchive(request, payload);
    if (step == Step::Go) step = WaitForFilesInUse(request, payload);
    if (step == Step::Go) step = Extract(request, payload, transaction, run);
  } catch (const std::exception& e) {
    // Only what cannot go on arrives here (out of memory, a handler that threw). In the extraction it
    // fails the install as a damaged archive would; before it, the window stays and says what it was.
    if (!run.extracting) {
      // StartJournal may already have begun the journal, so it is rolled back before the busy
      // state is left and the error shown.
      UndoInstall(transaction);
      busy.Leave();
      MessageDlg(e.what(), DialogType::Error);
      return;
    }
    // An exception inside the extraction is reported as an unzip failure, then ends like any
    // Failed step, undo included.
    step = ArchiveFailed(tempArchive, e.what());
  }
  // The step has already shown its message; the guard leaves the busy state on return and the
  // window stays.
  if (step == Step::Stop) return;
  if (step == Step::Cancelled) {
    // Nothing was written: the window stays open for another try, once the programs are closed.
    platform::DeleteFileAt(tempArchive);
    window_.ReadyAgain();
    return;
  }

  // Every ending from here deletes the temporary archive; pinned went out of scope with the try
  // block.
  if (platform::FileExists(tempArchive)) platform::DeleteFileAt(tempArchive);
  // A failed install that ran to its end was completed by the user's choice to go on; any other is undone.
  bool failed = step == Step::Failed;
  std::string undoNote;
  // Example: two entries fail and the user goes on, so stopped is false and errorCount is 2;
  // Extract returns Failed with ranToEnd true, Finish commits what was written, and the warning
  // shows the count with an empty undoNote.
  if (failed && !run.ranToEnd) {
    undoNote = UndoInstall(transaction);
  } else if (!transaction.Finish()) {
    // Not complete without its commit record on the disk: undone like any failed install.
    failed = true;
    run.errorText += "\r" + CommitFailureText(transaction);
    undoNote = UndoInstall(transaction);
  }
  busy.Leave();
  if (failed) {
    MessageDlg(texts::kNotCompleted + run.errorText + undoNote, DialogType::Warning);
  } else {
    // The stamp's error has been shown; the completion message and Close are skipped, so the
    // window stays open.
    if (!WriteInstallStamp(target)) return;
    MessageDlg(texts::kCompleted, DialogType::Information);
  }
  window_.Close();
}

bool InstallFlow::MayStartInstall(const InstallRequest& request) {
  const InstallTarget& target = request.target;
  if (!target.Accepted) {
    MessageDlg(texts::kWrongTarget + target.Folder, DialogType::Error);
    return false;
  }
  if (const std::string refusal = PayloadListRefusal(request.payloadList); !refusal.empty()) {
    MessageDlg(refusal, DialogType::Error);
    return false;
  }
  switch (CheckWriteAccess(program_.ProgramFile(), target)) {
    case WriteAccess::Granted: break;
    case WriteAccess::Refused: return false;
    // The window closes and nothing is installed by this run.
    case WriteAccess::RestartedElevated: window_.Close(); return false;
  }
  bool blocked = false;
  // blocked decides both the dialog type and the result: an information message still lets the
  // install start.
  if (const std::string recovered = RecoverBeforeInstall(target, blocked); !recovered.empty())
    MessageDlg(recovered, blocked ? DialogType::Error : DialogType::Information);
  return !blocked;
}

InstallFlow::Step InstallFlow::MakeTempArchive(const InstallRequest& request, platform::File& pinned) {
  const std::string& tempArchive = request.tempArchive;
  std::string detail;
  // Every result except WriteFailed ends as Stop; WriteFailed ends as Failed, so Run deletes any
  // partial archive and goes through undo and the warning.
  switch (ProduceArchive(program_, request.partCount, tempArchive, pinned, detail)) {
    case ArchiveResult::Ready: return Step::Go;
    case ArchiveResult::MissingPart:
      MessageDlg(texts::kMissingPartsBegin + detail + texts::kMissingPartsMiddle + std::to_string(request.partCount) +
                     texts::kMissingPartsEnd,
                 DialogType::Error);
      return Step::Stop;
    case ArchiveResult::JoinFailed: MessageDlg(texts::kJoinFailed + detail, DialogType::Error); return Step::Stop;
    case ArchiveResult::PartsChanged:
      MessageDlg(texts::kPartsChangedBegin + detail + texts::kPartsChangedEnd, DialogType::Error);
      return Step::Stop;
    case ArchiveResult::NoResource: MessageDlg(texts::kNoResource, DialogType::Error); return Step::Stop;
    case ArchiveResult::WriteFailed:
      // A temporary archive that cannot even be created is reported like one that cannot be written.
      platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
      MessageDlg(texts::kCreateFileBegin + tempArchive + texts::kFileEnd + detail, DialogType::Error);
      return Step::Failed;
  }
  // Reached only for a value outside the enumeration.
  return Step::Failed;
}

InstallFlow::Step InstallFlow::OpenTempArchive(const InstallRequest& request, unzip::ListedArchive& payload) {
  const std::string failure = OpenPayload(request.tempArchive, request.payloadList, payload);
  return failure.empty() ? Step::Go : ArchiveFailed(request.tempArchive, failure);
}

InstallFlow::Step InstallFlow::ArchiveFailed(const std::string& tempArchive, const std::string& why) {
  platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
  MessageDlg(texts::kUnzipBegin + tempArchive + texts::kFileEnd + why, DialogType::Error);
  return Step::Failed;
}

InstallFlow::Step InstallFlow::WaitForFilesInUse(const InstallRequest& request, const unzip::ListedArchive& payload) {
  for (;;) {
    // The list is rebuilt on every pass, so a retry sees programs the user has closed meanwhile.
    const std::string inUse = FilesInUseText(FilesToReplace(payload, request.payloadList, request.target));
    if (inUse.empty()) return Step::Go;
    platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
    const uint16_t answer = platform::LocalMessageDlg(inUse, DialogType::Warning,
                                                      platform::ButtonBit(platform::mrRetry) | platform::ButtonBit(platform::mrClose),
                                                      0, platform::mrRetry);
    // Retry and Close are the only buttons and Retry is the default; any other answer, closing the
    // dialog included, cancels.
    if (answer != platform::mrRetry) return Step::Cancelled;
    platform::ui::SetScreenCursor(platform::ui::Cursor::HourGlass);
  }
}

InstallFlow::Step InstallFlow::Extract(const InstallRequest& request, unzip::ListedArchive& payload,
                                       InstallTransaction& transaction, InstallRun& run) {
  std::string journalFolder;
  platform::SystemError journalError;
  if (!StartJournal(transaction, request.target, journalFolder, journalError)) {
    // Nothing is written unjournalled: refused as a folder without rights is, before anything changes.
    platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
    MessageDlg(JournalRefusal(journalFolder, journalError), DialogType::Error);
    return Step::Cancelled;
  }
  // Set before ExtractPayload so that Run treats an exception thrown inside it as a failed
  // archive, not as an early error.
  run.extracting = true;
  const PayloadOutcome outcome =
      ExtractPayload(engine_, payload, request.payloadList, request.target, {}, transaction);
  run.ranToEnd = !outcome.stopped;
  if (outcome.errorCount > 0)
    run.errorText = texts::kErrorCountBegin + std::to_string(outcome.errorCount) + texts::kErrorCountEnd;
  // A stop or any failed entry makes the install Failed; ranToEnd then tells Run whether to commit
  // or undo.
  return outcome.stopped || outcome.errorCount > 0 ? Step::Failed : Step::Go;
}

bool InstallFlow::WriteInstallStamp(const InstallTarget& target) {
  bool folderFailed = false;
  std::string logPath;
  const bool written = StampInstallation(program_.ProgramFile(), target, folderFailed, logPath);
  // A log folder that could not be made is reported, but the write was still tried and its result
  // decides.
  if (folderFailed)
    MessageDlg(texts::kFolderFailedBegin + InstallLogFolder(program_.ProgramFile(), target) + texts::kFolderFailedEnd,
               DialogType::Error);
  if (!written) MessageDlg(IniWriteErrorText(logPath), DialogType::Error);
  return written;
}

}  // namespace installer
