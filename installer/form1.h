#pragma once
// TForm1, the installer's only window, written once against the widget kit: its controls and handlers,
// which hand the work to the units beside it, the install (install_flow.h) and split mode (split_mode.h).
#include <cstdint>
#include <string>

#include "installer/configuration.h"
#include "installer/install_flow.h"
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
  std::string PayloadList;
  bool DirFromCommandLine = false;

  void FormCreate();
  void FormShow();
  void BitBtnOKClick();
  void BitBtnEscClick();
  void SpeedButton1Click();

 private:
  void EnterBusyState();
  void LeaveBusyState();

  const ProgramContext& program_;
  bool focusSet_ = false;
  InstallFlow install_;
};

}  // namespace installer
