#pragma once
// TForm1, the installer's only window, written once against the widget kit.
//
// Where its members live:
//   form1.cpp         controls, FormCreate, FormShow, BitBtnEscClick, SpeedButton1Click (start-up)
//   install_flow.cpp  BitBtnOKClick with its steps, WriteInstallStamp (over the steps of install_steps.h)
//   write_access.cpp  CheckWriteAccess (rights to the folders the install writes)
//   split_mode.cpp    SplitArchive (split mode)
#include <cstdint>
#include <string>

#include "installer/configuration.h"
#include "installer/install_target.h"
#include "installer/install_transaction.h"
#include "unzip/directory.h"
#include "unzip/extractor.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/flat_button.h"
#include "platform/ui/glyph_button.h"
#include "platform/ui/group_box.h"
#include "platform/ui/styled_label.h"
#include "platform/ui/window.h"

namespace installer {

// Bitmap resources of the two buttons' pictures.
inline constexpr int kInstallGlyph = 101;
inline constexpr int kBackGlyph = 102;

class TForm1 : public platform::ui::Window {
 public:
  explicit TForm1(const ProgramContext& program);

  // Controls, in the order of the window's design (which is also the tab order).
  platform::ui::GroupBox GroupBox1;
  platform::ui::StyledLabel LabelProgram;
  platform::ui::StyledLabel LabelUpgrade;
  platform::ui::StyledLabel LabelVerze;
  platform::ui::StyledLabel LabelProbihaZprac;
  platform::ui::StyledLabel Label1;
  platform::ui::ComboBox ComboBoxUmisteni;
  platform::ui::FlatButton SpeedButton1;
  platform::ui::StyledLabel Label2;
  platform::ui::ComboBox ComboBoxTmp;
  platform::ui::GlyphButton BitBtnOK;
  platform::ui::GlyphButton BitBtnEsc;

  int32_t PartCount = 0;
  bool SplitMode = false;
  int32_t PartSize = 0;
  std::string PayloadList;
  bool DirFromCommandLine = false;

  void FormCreate();
  void FormShow();
  void BitBtnOKClick();
  void BitBtnEscClick();
  void SpeedButton1Click();

  void SplitArchive();
  // False when the installation log could not be written (the error has been shown).
  bool WriteInstallStamp(const InstallTarget& target);
  // True when the target and the log's folder can take files; otherwise says which cannot, offers a
  // start with elevation where that could help (and closes the window once it started) and is false.
  bool CheckWriteAccess(const InstallTarget& target);

 private:
  // How a step of the install ended; the step has shown what it had to say.
  enum class Step {
    Go,         // the next step follows
    Stop,       // ended before anything was written; the window stays, only "Zpět" usable
    Cancelled,  // the user cancelled before anything was written; the window is ready for another try
    Failed,     // not completed: undone (unless it ran to its end), the warning, the window closes
  };
  // What the extraction left for the end of the install.
  struct InstallRun {
    bool extracting = false;  // the extraction has begun
    bool ranToEnd = false;    // every payload entry was offered to the engine
    std::string errorText;    // the count of failed entries, for the warning
  };
  void EnterBusyState();
  void LeaveBusyState();
  // The checks before the busy state: target, payload list, rights, an interrupted earlier install.
  bool MayStartInstall(const InstallTarget& target);
  Step MakeTempArchive(const std::string& tempArchive);
  Step OpenTempArchive(const std::string& tempArchive, unzip::ListedArchive& payload);
  Step ArchiveFailed(const std::string& tempArchive, const std::string& why);
  // Asks until the files the package would replace are free: Go, or Cancelled by the user.
  Step WaitForFilesInUse(const unzip::ListedArchive& payload, const InstallTarget& target);
  Step Extract(unzip::ListedArchive& payload, const InstallTarget& target, InstallTransaction& transaction,
               InstallRun& run);

  const ProgramContext& program_;
  bool focusSet_ = false;
  // One engine for the window's life: an install started again from a pumped message gets "in use".
  unzip::Extractor engine_;
};

}  // namespace installer
