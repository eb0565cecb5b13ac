// BitBtnOKClick, the whole install: check the target, produce the temporary archive, open it, wait for
// the files in use, extract the payload, report, stamp the installation log and close. Each step says
// what it has to say and returns a Step; the work is install_steps.h, this file shows it.
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "installer/file_errors.h"
#include "installer/form1.h"
#include "installer/install_steps.h"
#include "installer/install_target.h"
#include "installer/install_transaction.h"
#include "installer/texts.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "upgrade_layout/suite_names.h"

namespace installer {

using platform::DialogType;
using platform::MessageDlg;

namespace {
// Leaves the busy state however the work in between ends, unless the flow already did.
class BusyGuard {
 public:
  explicit BusyGuard(std::function<void()> leave) : leave_(std::move(leave)) {}
  ~BusyGuard() { Leave(); }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  void Leave() {
    if (leave_) std::exchange(leave_, nullptr)();
  }

 private:
  std::function<void()> leave_;
};

}  // namespace

void TForm1::EnterBusyState() {
  platform::ui::SetScreenCursor(platform::ui::Cursor::HourGlass);
  GroupBox1.SetEnabled(false);
  BitBtnOK.SetEnabled(false);
  BitBtnEsc.SetEnabled(false);
  LabelProbihaZprac.SetVisible(true);
  LabelProbihaZprac.Repaint();
  platform::ProcessMessages();
}

void TForm1::LeaveBusyState() {
  platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
  LabelProbihaZprac.SetVisible(false);
  BitBtnEsc.SetEnabled(true);
}

void TForm1::BitBtnOKClick() {
  const std::string tempArchive = AsFolder(ComboBoxTmp.Text()) + pkgstatus::kTempArchiveName;
  const InstallTarget target = CheckInstallTarget(ComboBoxUmisteni.Text(), LabelProgram.Caption(), DirFromCommandLine);
  if (!MayStartInstall(target)) return;

  EnterBusyState();
  BusyGuard busy([this] { LeaveBusyState(); });
  InstallTransaction transaction;
  InstallRun run;
  Step step = Step::Go;
  try {
    unzip::ListedArchive payload;
    step = MakeTempArchive(tempArchive);
    if (step == Step::Go) step = OpenTempArchive(tempArchive, payload);
    if (step == Step::Go) step = WaitForFilesInUse(payload, target);
    if (step == Step::Go) step = Extract(payload, target, transaction, run);
  } catch (const std::exception& e) {
    // Only what cannot go on arrives here (out of memory, a handler that threw). In the extraction it
    // fails the install as a damaged archive would; before it, the window stays and says what it was.
    if (!run.extracting) {
      UndoInstall(transaction);
      busy.Leave();
      MessageDlg(e.what(), DialogType::Error);
      return;
    }
    step = ArchiveFailed(tempArchive, e.what());
  }
  if (step == Step::Stop) return;
  if (step == Step::Cancelled) {
    // Nothing was written: the window stays open for another try, once the programs are closed.
    platform::DeleteFileAt(tempArchive);
    GroupBox1.SetEnabled(true);
    BitBtnOK.SetEnabled(true);
    return;
  }

  if (platform::FileExists(tempArchive)) platform::DeleteFileAt(tempArchive);
  // A failed install that ran to its end was completed by the user's choice to go on; any other is undone.
  const bool failed = step == Step::Failed;
  std::string undoNote;
  if (failed && !run.ranToEnd)
    undoNote = UndoInstall(transaction);
  else
    transaction.Finish();
  busy.Leave();
  if (failed) {
    MessageDlg(texts::kNotCompleted + run.errorText + undoNote, DialogType::Warning);
  } else {
    if (!WriteInstallStamp(target)) return;
    MessageDlg(texts::kCompleted, DialogType::Information);
  }
  Close();
}

bool TForm1::MayStartInstall(const InstallTarget& target) {
  if (!target.Accepted) {
    MessageDlg(texts::kWrongTarget + target.Folder, DialogType::Error);
    return false;
  }
  if (const std::string refusal = PayloadListRefusal(PayloadList); !refusal.empty()) {
    MessageDlg(refusal, DialogType::Error);
    return false;
  }
  if (!CheckWriteAccess(target)) return false;
  bool blocked = false;
  if (const std::string recovered = RecoverBeforeInstall(target, blocked); !recovered.empty())
    MessageDlg(recovered, blocked ? DialogType::Error : DialogType::Information);
  return !blocked;
}

TForm1::Step TForm1::MakeTempArchive(const std::string& tempArchive) {
  std::string detail;
  switch (ProduceArchive(program_, PartCount, tempArchive, detail)) {
    case ArchiveResult::Ready: return Step::Go;
    case ArchiveResult::MissingPart:
      MessageDlg(texts::kMissingPartsBegin + detail + texts::kMissingPartsMiddle + std::to_string(PartCount) +
                     texts::kMissingPartsEnd,
                 DialogType::Error);
      return Step::Stop;
    case ArchiveResult::JoinFailed: MessageDlg(texts::kJoinFailed + detail, DialogType::Error); return Step::Stop;
    case ArchiveResult::NoResource: MessageDlg(texts::kNoResource, DialogType::Error); return Step::Stop;
    case ArchiveResult::WriteFailed:
      // A temporary archive that cannot even be created is reported like one that cannot be written.
      platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
      MessageDlg(texts::kCreateFileBegin + tempArchive + texts::kFileEnd + detail, DialogType::Error);
      return Step::Failed;
  }
  return Step::Failed;
}

TForm1::Step TForm1::OpenTempArchive(const std::string& tempArchive, unzip::ListedArchive& payload) {
  const std::string failure = OpenPayload(tempArchive, PayloadList, payload);
  return failure.empty() ? Step::Go : ArchiveFailed(tempArchive, failure);
}

TForm1::Step TForm1::ArchiveFailed(const std::string& tempArchive, const std::string& why) {
  platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
  MessageDlg(texts::kUnzipBegin + tempArchive + texts::kFileEnd + why, DialogType::Error);
  return Step::Failed;
}

TForm1::Step TForm1::WaitForFilesInUse(const unzip::ListedArchive& payload, const InstallTarget& target) {
  for (;;) {
    const std::string inUse = FilesInUseText(FilesToReplace(payload, PayloadList, target));
    if (inUse.empty()) return Step::Go;
    platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
    const uint16_t answer = platform::LocalMessageDlg(inUse, DialogType::Warning,
                                                      platform::ButtonBit(platform::mrRetry) | platform::ButtonBit(platform::mrClose),
                                                      0, platform::mrRetry);
    if (answer != platform::mrRetry) return Step::Cancelled;
    platform::ui::SetScreenCursor(platform::ui::Cursor::HourGlass);
  }
}

TForm1::Step TForm1::Extract(unzip::ListedArchive& payload, const InstallTarget& target, InstallTransaction& transaction,
                             InstallRun& run) {
  StartJournal(transaction, target);
  run.extracting = true;
  const PayloadOutcome outcome = ExtractPayload(engine_, payload, PayloadList, target, {}, transaction);
  run.ranToEnd = !outcome.stopped;
  if (outcome.errorCount > 0)
    run.errorText = texts::kErrorCountBegin + std::to_string(outcome.errorCount) + texts::kErrorCountEnd;
  return outcome.stopped || outcome.errorCount > 0 ? Step::Failed : Step::Go;
}

bool TForm1::WriteInstallStamp(const InstallTarget& target) {
  bool folderFailed = false;
  std::string logPath;
  const bool written = StampInstallation(program_.ProgramFile(), target, folderFailed, logPath);
  if (folderFailed)
    MessageDlg(texts::kFolderFailedBegin + InstallLogFolder(program_.ProgramFile(), target) + texts::kFolderFailedEnd,
               DialogType::Error);
  if (!written) MessageDlg(IniWriteErrorText(logPath), DialogType::Error);
  return written;
}

}  // namespace installer
