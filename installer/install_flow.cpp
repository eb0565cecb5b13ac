// BitBtnOKClick, the whole install: check the target, produce the temporary archive, extract the payload,
// report, stamp the installation log and close. The steps are install_steps.h; this file shows them.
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

// Asks until the files the package would replace are free: true to go on, false when the user cancels.
bool WaitForFilesInUse(const std::string& archive, const std::string& payloadList, const InstallTarget& target) {
  for (;;) {
    std::string inUse;
    try {
      inUse = FilesInUseText(FilesToReplace(archive, payloadList, target));
    } catch (const std::exception&) {
      return true;  // a damaged archive is reported by the extraction, as always
    }
    if (inUse.empty()) return true;
    platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
    const uint16_t answer = platform::LocalMessageDlg(inUse, DialogType::Warning,
                                                      platform::ButtonBit(platform::mrRetry) | platform::ButtonBit(platform::mrClose),
                                                      0, platform::mrRetry);
    if (answer != platform::mrRetry) return false;
    platform::ui::SetScreenCursor(platform::ui::Cursor::HourGlass);
  }
}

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
  bool failed = false;
  std::string errorText;
  const std::string tempFolder = AsFolder(ComboBoxTmp.Text());
  const std::string tempArchive = tempFolder + pkgstatus::kTempArchiveName;
  const InstallTarget target = CheckInstallTarget(ComboBoxUmisteni.Text(), LabelProgram.Caption(), DirFromCommandLine);
  if (!target.Accepted) {
    MessageDlg(texts::kWrongTarget + target.Folder, DialogType::Error);
    return;
  }
  if (const std::string refusal = PayloadListRefusal(PayloadList); !refusal.empty()) {
    MessageDlg(refusal, DialogType::Error);
    return;
  }
  if (!CheckWriteAccess(target)) return;
  bool blocked = false;
  if (const std::string recovered = RecoverBeforeInstall(target, blocked); !recovered.empty())
    MessageDlg(recovered, blocked ? DialogType::Error : DialogType::Information);
  if (blocked) return;

  EnterBusyState();
  BusyGuard busy([this] { LeaveBusyState(); });
  InstallTransaction transaction;
  // Set once every payload entry has been offered to the engine; a failed install that got there was
  // completed by the user's choice to go on, any other failed install is undone.
  bool ranToEnd = false;
  try {
    std::string detail;
    switch (ProduceArchive(program_, PartCount, tempArchive, detail)) {
      case ArchiveResult::Ready: break;
      // Ending early: the busy state is left, the window stays open.
      case ArchiveResult::MissingPart:
        MessageDlg(texts::kMissingPartsBegin + detail + texts::kMissingPartsMiddle + std::to_string(PartCount) +
                       texts::kMissingPartsEnd,
                   DialogType::Error);
        return;
      case ArchiveResult::JoinFailed: MessageDlg(texts::kJoinFailed + detail, DialogType::Error); return;
      case ArchiveResult::NoResource: MessageDlg(texts::kNoResource, DialogType::Error); return;
      // A temporary archive that cannot even be created is reported like one that cannot be written.
      case ArchiveResult::WriteFailed:
        platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
        MessageDlg(texts::kCreateFileBegin + tempArchive + texts::kFileEnd + detail, DialogType::Error);
        failed = true;
        break;
    }

    if (!failed && !WaitForFilesInUse(tempArchive, PayloadList, target)) {
      // Nothing was written: the window stays open for another try, once the programs are closed.
      platform::DeleteFileAt(tempArchive);
      GroupBox1.SetEnabled(true);
      BitBtnOK.SetEnabled(true);
      return;
    }
    if (!failed) StartJournal(transaction, target);
    if (!failed) {
      bool stop = false;
      int32_t errorCount = 0;
      try {
        ExtractPayload(engine_, tempArchive, PayloadList, target, stop, errorCount, {}, transaction);
        ranToEnd = !stop;
        failed = stop || errorCount > 0;
        if (errorCount > 0) errorText = texts::kErrorCountBegin + std::to_string(errorCount) + texts::kErrorCountEnd;
      } catch (const std::exception& e) {
        platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
        MessageDlg(texts::kUnzipBegin + tempArchive + texts::kFileEnd + e.what(), DialogType::Error);
        failed = true;
      }
    }

    if (platform::FileExists(tempArchive)) platform::DeleteFileAt(tempArchive);
  } catch (const std::exception& e) {
    // Nothing above throws by design; should anything, it is reported here and the window stays open.
    UndoInstall(transaction);
    busy.Leave();
    MessageDlg(e.what(), DialogType::Error);
    return;
  }
  std::string undoNote;
  if (failed && !ranToEnd)
    undoNote = UndoInstall(transaction);
  else
    transaction.Finish();
  busy.Leave();

  if (failed) {
    MessageDlg(texts::kNotCompleted + errorText + undoNote, DialogType::Warning);
  } else {
    if (!WriteInstallStamp(target)) return;
    MessageDlg(texts::kCompleted, DialogType::Information);
  }
  Close();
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
