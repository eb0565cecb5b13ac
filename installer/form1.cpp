/*
 * The installer's main window. The constructor lays out a group of labels, two folder combo boxes
 * and two buttons, and wires their events. FormCreate fills the labels from the program's string
 * table and fills the folder lists from the command line or from probing. The install button hands
 * the archive path, the checked target, the part count and the payload list to the install runner,
 * whose callbacks switch the window into and out of its busy state. In split mode, the window
 * splits its own file when shown and closes.
 */
#include "installer/form1.h"

#include "installer/candidates.h"
#include "installer/command_line.h"
#include "installer/install_target.h"
#include "installer/split_mode.h"
#include "installer/texts.h"
#include "platform/process.h"
#include "platform/pump.h"
#include "platform/query_dialogs.h"
#include "platform/text.h"
#include "upgrade_layout/suite_names.h"

namespace installer {

using platform::ui::Alignment;
using platform::ui::ComboBox;
using platform::ui::Font;

namespace {
const Font kFormFont{"Arial", 13, false, false, platform::ui::kBlack};
const Font kProgramFont{"Arial", 27, true, true, platform::ui::kNavy};
const Font kLabelFont{"Arial", 15, true, true, platform::ui::kNavy};
const Font kProcessingFont{"Arial", 19, false, false, platform::ui::kRed};
const Font kButtonFont{"Arial", 11, true, false, platform::ui::kBlack};
}  // namespace

TForm1::TForm1(const ProgramContext& program)
    : Window("Form1"),
      GroupBox1(this, "GroupBox1", ""),
      LabelProgram(&GroupBox1, "LabelProgram", "", kProgramFont, Alignment::Center),
      LabelUpgrade(&GroupBox1, "LabelUpgrade", "", kLabelFont),
      LabelVerze(&GroupBox1, "LabelVerze", "", kLabelFont, Alignment::Right),
      LabelProbihaZprac(&GroupBox1, "LabelProbihaZprac", texts::kProcessing, kProcessingFont, Alignment::Center),
      Label1(&GroupBox1, "Label1", texts::kTargetCaption, kFormFont),
      ComboBoxUmisteni(&GroupBox1, "ComboBoxUmisteni", ComboBox::Style::DropDown, kFormFont),
      SpeedButton1(&GroupBox1, "SpeedButton1", texts::kBrowse, kFormFont),
      Label2(&GroupBox1, "Label2", texts::kTempCaption, kFormFont),
      ComboBoxTmp(&GroupBox1, "ComboBoxTmp", ComboBox::Style::DropDownList, kFormFont),
      BitBtnOK(this, "BitBtnOK", texts::kInstall, kInstallGlyph, kButtonFont),
      BitBtnEsc(this, "BitBtnEsc", texts::kBack, kBackGlyph, kButtonFont),
      program_(program),
      install_(program, {[this] { EnterBusyState(); }, [this] { LeaveBusyState(); },
                         [this] {
                           // This runner callback re-enables the folder group and the install
                           // button, which LeaveBusyState leaves disabled.
                           GroupBox1.SetEnabled(true);
                           BitBtnOK.SetEnabled(true);
                         },
                         [this] { Close(); }}) {
  SetDialogFrame(true);
  SetClientSize(536, 236);
  SetCentered(true);
  GroupBox1.SetBounds({8, 11, 392, 209});
  LabelProgram.SetBounds({18, 10, 343, 32});
  LabelUpgrade.SetBounds({16, 42, 300, 17});
  LabelVerze.SetBounds({325, 42, 53, 17});
  LabelProbihaZprac.SetBounds({16, 65, 341, 22});
  Label1.SetBounds({16, 92, 200, 16});
  ComboBoxUmisteni.SetBounds({16, 108, 287, 24});
  SpeedButton1.SetBounds({310, 108, 71, 23});
  Label2.SetBounds({16, 156, 150, 16});
  ComboBoxTmp.SetBounds({16, 172, 278, 24});
  BitBtnOK.SetBounds({416, 34, 105, 29});
  BitBtnEsc.SetBounds({416, 76, 105, 29});
  Label1.SetFocusControl(&ComboBoxUmisteni);
  Label2.SetFocusControl(&ComboBoxTmp);
  ComboBoxTmp.SetTabStop(false);
  BitBtnOK.SetDefault(true);
  BitBtnEsc.SetCancel(true);

  BitBtnOK.OnClick = [this] { BitBtnOKClick(); };
  BitBtnEsc.OnClick = [this] { BitBtnEscClick(); };
  SpeedButton1.OnClick = [this] { SpeedButton1Click(); };
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnActivate = [this] {
    // The window's first activation puts the focus on the install button.
    if (focusSet_) return;
    focusSet_ = true;
    BitBtnOK.SetFocus();
  };
  Created();
}

void TForm1::FormCreate() {
  LabelProbihaZprac.SetVisible(false);
  LabelProgram.SetCaption(texts::kUnknownLabel);
  LabelUpgrade.SetCaption(texts::kUnknownLabel);
  LabelVerze.SetCaption(texts::kUnknownLabel);
  PayloadList.clear();
  DirFromCommandLine = false;

  const InstallerCommandLine commandLine = ParseInstallerCommandLine(platform::CommandLineArguments());
  SplitMode = commandLine.SplitMode;

  ComboBoxUmisteni.Clear();
  // A folder from /DIR= replaces all proposals, and the flag records this so the target check is
  // told where the folder came from.
  if (!commandLine.Dir.empty()) {
    ComboBoxUmisteni.AddItem(commandLine.Dir);
    DirFromCommandLine = true;
  } else {
    for (const std::string& folder : ProposedTargetFolders()) ComboBoxUmisteni.AddItem(folder);
  }
  // No item is selected, but the text shows the first entry: the leading proposal or the /DIR=
  // folder. With no entries the text is empty.
  ComboBoxUmisteni.SetItemIndex(-1);
  ComboBoxUmisteni.SetText(ComboBoxUmisteni.Count() > 0 ? ComboBoxUmisteni.Item(0) : std::string());

  ComboBoxTmp.Clear();
  for (const std::string& folder : TempFolderCandidates(program_.ProgramFile())) ComboBoxTmp.AddItem(folder);
  // The temp list always holds at least the system temporary folder, so index 0 exists; the
  // program's own folder comes first when it is offered.
  ComboBoxTmp.SetItemIndex(0);

  SetCaption(texts::kCaption);

  LabelProgram.SetCaption(program_.String(kProgramLabel));
  LabelUpgrade.SetCaption(program_.String(kUpgradeLabel) + " ");
  LabelVerze.SetCaption(program_.String(kVersionLabel) + " ");
  int parts = 0;
  // A missing or non-numeric part count gives 0.
  PartCount = platform::TryParseInt(program_.String(kPartCountText), parts) ? parts : 0;
  PayloadList = platform::Trim(program_.String(kPayloadListText));
}

void TForm1::FormShow() {
  // Split mode never installs: the program file is split and the window closes at once.
  if (!SplitMode) return;
  SplitArchive(program_.ProgramFile());
  Close();
}

void TForm1::BitBtnOKClick() {
  // The archive path is the chosen temp folder passed through AsFolder, plus the suite's temporary
  // archive name. The target text is checked with the program label and with whether /DIR= gave
  // it.
  install_.Run({AsFolder(ComboBoxTmp.Text()) + pkgstatus::kTempArchiveName,
                CheckInstallTarget(ComboBoxUmisteni.Text(), LabelProgram.Caption(), DirFromCommandLine), PartCount,
                PayloadList});
}

void TForm1::BitBtnEscClick() { Close(); }

void TForm1::SpeedButton1Click() {
  const std::string text = ComboBoxUmisteni.Text();
  // Only a text that sorts after a single blank names a start folder.
  const std::string start = text > " " ? text : std::string();
  std::string chosen;
  if (!platform::SelectDirectory(texts::kBrowseInstruction, start, chosen)) return;
  // The chosen folder is added and shown; a cancelled dialog leaves the box unchanged.
  ComboBoxUmisteni.AddItem(chosen);
  ComboBoxUmisteni.SetText(chosen);
}

void TForm1::EnterBusyState() {
  platform::ui::SetScreenCursor(platform::ui::Cursor::HourGlass);
  GroupBox1.SetEnabled(false);
  BitBtnOK.SetEnabled(false);
  BitBtnEsc.SetEnabled(false);
  LabelProbihaZprac.SetVisible(true);
  LabelProbihaZprac.Repaint();
  // Pumping messages lets the hourglass, the disabled controls and the processing label appear
  // before control returns to the runner.
  platform::ProcessMessages();
}

void TForm1::LeaveBusyState() {
  platform::ui::SetScreenCursor(platform::ui::Cursor::Default);
  LabelProbihaZprac.SetVisible(false);
  // Only the back button is re-enabled here; the folder group and the install button wait for the
  // runner's third callback.
  BitBtnEsc.SetEnabled(true);
}

}  // namespace installer
