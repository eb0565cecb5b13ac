// BitBtnOKClick, the whole install: check the target, produce the temporary archive, extract the payload,
// report, stamp the installation log and close.
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "upgrade_layout/pkgstatus.h"
#include "installer/file_errors.h"
#include "installer/form1.h"
#include "installer/install_transaction.h"
#include "installer/payload_list.h"
#include "installer/split_join.h"
#include "installer/texts.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "unzip/directory.h"
#include "unzip/errors.h"
#include "unzip/extract_archive.h"
#include "unzip/messages_cs.h"

namespace installer {

using platform::DialogType;
using platform::MessageDlg;

namespace {
std::string AsFolder(const std::string& text) {
  std::string folder = platform::Trim(text);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// Undoes an incomplete install; the sentence for the final warning that says how that went.
std::string UndoInstall(InstallTransaction& transaction) {
  InstallTransaction::Unrestored unrestored;
  if (transaction.RollBack(unrestored)) return texts::kFolderRestored;
  std::string note = texts::kFolderNotRestoredBegin + unrestored.target;
  if (!unrestored.keptAs.empty()) note += texts::kKeptAsBegin + unrestored.keptAs + texts::kKeptAsEnd;
  return note;
}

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
  bool failed = false;
  std::string errorText;
  const std::string tempFolder = AsFolder(ComboBoxTmp.Text());
  const std::string installTarget = AsFolder(ComboBoxUmisteni.Text());
  const std::string upperTarget = platform::UpperAscii(installTarget);
  const std::string tempArchive = tempFolder + kTempArchiveName;
  const bool inUpgradeFolder =
      upperTarget.find("\\UPGRADE\\") != std::string::npos && platform::FileExists(installTarget + "PkgMover.exe");

  const bool accepted =
      inUpgradeFolder || LabelProgram.Caption() == "Presence" || DirFromCommandLine ||
      (upperTarget.find("\\PRG\\") != std::string::npos &&
       (platform::FileExists(installTarget + "..\\Set\\Kelm.dat") || platform::FileExists(installTarget + "..\\Set_\\Kelm.dat")));
  if (!accepted) {
    MessageDlg(texts::kWrongTarget + installTarget, DialogType::Error);
    return;
  }
  if (!CheckWriteAccess(installTarget, inUpgradeFolder)) return;

  EnterBusyState();
  BusyGuard busy([this] { LeaveBusyState(); });
  InstallTransaction transaction;
  // Set once every payload entry has been offered to the engine; a failed install that got there was
  // completed by the user's choice to go on, any other failed install is undone.
  bool ranToEnd = false;
  try {
    if (platform::FileExists(tempArchive)) platform::DeleteFileAt(tempArchive);

    if (PartCount >= 1) {
      const std::string fullPath = program_.ProgramFile();
      const std::string partBase = fullPath.substr(0, fullPath.size() >= 4 ? fullPath.size() - 4 : 0);
      for (int number = 1; number <= PartCount; ++number) {
        if (!FindPartFile(partBase, number).empty()) continue;
        MessageDlg(texts::kMissingPartsBegin + partBase + texts::kMissingPartsMiddle + std::to_string(PartCount) +
                       texts::kMissingPartsEnd,
                   DialogType::Error);
        return;  // ending early: the busy state is left, the window stays open
      }
      if (!JoinArchiveParts(tempArchive, partBase)) return;
    } else {
      std::string archive;
      if (!program_.Archive(archive)) {
        MessageDlg(texts::kNoResource, DialogType::Error);
        return;
      }
      // A temporary archive that cannot even be created is reported like one that cannot be written.
      platform::SystemError error;
      if (!platform::WriteWholeFile(tempArchive, archive, &error)) {
        platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
        MessageDlg(texts::kCreateFileBegin + tempFolder + kTempArchiveName + texts::kFileEnd + error.text,
                   DialogType::Error);
        failed = true;
      }
    }

    if (!failed) {
      bool stop = false;
      int32_t errorCount = 0;
      try {
        // The engine lists a file that is no ZIP archive as empty, which would report success with
        // nothing installed; such a file fails as an archive without an end record.
        if (!unzip::IsZipArchive(tempArchive)) throw unzip::ArchiveError(-1, unzip::ArchiveErrorText(-1));
        if (PayloadList.empty()) {
          unzip::ExtractArchive(engine_, tempArchive, "*.*", installTarget, stop, errorCount, {}, &transaction);
        } else {
          for (const PayloadEntry& entry : ParsePayloadList(PayloadList)) {
            std::string destination = installTarget;
            if (!inUpgradeFolder && !entry.SubFolder.empty()) {
              destination += entry.SubFolder;
              if (destination.back() != '\\') destination += '\\';
            }
            unzip::ExtractArchive(engine_, tempArchive, entry.Mask, destination, stop, errorCount, {}, &transaction);
            if (stop) break;
          }
        }
        ranToEnd = !stop;
        failed = stop || errorCount > 0;
        if (errorCount > 0) errorText = texts::kErrorCountBegin + std::to_string(errorCount) + texts::kErrorCountEnd;
      } catch (const std::exception& e) {
        platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
        MessageDlg(texts::kUnzipBegin + tempFolder + kTempArchiveName + texts::kFileEnd + e.what(), DialogType::Error);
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
    if (!WriteInstallStamp(installTarget, inUpgradeFolder)) return;
    MessageDlg(texts::kCompleted, DialogType::Information);
  }
  Close();
}

std::string TForm1::InstallLogFolder(const std::string& target, bool inUpgradeFolder) const {
  if (inUpgradeFolder) return std::string();
  const std::string packageName = platform::Trim(pkgstatus::InstallationLogKey(FileNameOf(program_.ProgramFile())));
  const std::string indexName = pkgstatus::LeadingNonDigits(packageName);
  if (!platform::SameTextAscii(std::string_view(indexName).substr(0, 7), "UpgKelm")) return std::string();
  return target + "..\\Upgrade\\";
}

bool TForm1::WriteInstallStamp(const std::string& target, bool inUpgradeFolder) {
  const std::string folder = InstallLogFolder(target, inUpgradeFolder);
  if (folder.empty()) return true;
  const std::string packageName = platform::Trim(pkgstatus::InstallationLogKey(FileNameOf(program_.ProgramFile())));
  const std::string indexName = pkgstatus::LeadingNonDigits(packageName);
  if (!platform::ForceFolders(folder))
    MessageDlg(texts::kFolderFailedBegin + folder + texts::kFolderFailedEnd, DialogType::Error);
  const std::string logPath = pkgstatus::InstallationLogPath(folder, indexName);
  platform::SystemError error;
  if (!pkgstatus::WriteInstallationLog(logPath, packageName, platform::Now(), error)) {
    MessageDlg(IniWriteErrorText(logPath), DialogType::Error);
    return false;
  }
  return true;
}

}  // namespace installer
