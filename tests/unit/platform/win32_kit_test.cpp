// The win32 widget kit as real windows, read and worked through the GUI test driver as a person would.
#include <gtest/gtest.h>

#include "guidriver.h"  // windows.h first
#include <commctrl.h>
#include "platform/app.h"
#include "platform/pump.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/group_box.h"
#include "platform/ui/label.h"
#include "platform/ui/page_control.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

struct KitForm : Window {
  KitForm() : Window("KitForm") {
    SetCaption("Sada ovládacích prvků");
    SetClientSize(300, 200);
    pages.SetBounds({0, 0, 300, 170});
    group.SetBounds({4, 4, 280, 60});
    press.SetBounds({8, 20, 100, 24});
    edit.SetBounds({120, 20, 100, 22});
    box.SetBounds({4, 70, 200, 20});
    box.SetCaptionLeft(true);
    list.SetBounds({4, 4, 200, 100});
    bar.AddPanel(100, true);
    bar.AddPanel(60);
    bar.AddPanel(100);
    Created();
  }
  PageControl pages{this, "pages"};
  TabSheet first{&pages, "first", "První"};
  GroupBox group{&first, "group", "Skupina"};
  Button press{&group, "press", "Stiskni"};
  Edit edit{&group, "edit"};
  CheckBox box{&first, "box", "Zaškrtni"};
  TabSheet second{&pages, "second", "Druhá"};
  CheckListBox list{&second, "list"};
  StatusBar bar{this, "bar"};
};

void Pump() {
  for (int i = 0; i < 5; ++i) {
    ProcessMessages();
    Sleep(10);
  }
}

TEST(Win32Kit, ControlsReadAndWorkedThroughTheDriver) {
  KitForm form;
  int presses = 0;
  form.press.OnClick = [&] { ++presses; };
  form.Show();
  Pump();
  HWND top = static_cast<HWND>(form.Native());
  EXPECT_EQ(guidriver::ClassName(top), "TKitForm");
  EXPECT_EQ(guidriver::WindowText(top), "Sada ovládacích prvků");
  RECT client;
  GetClientRect(top, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);

  // A button: pressed through a posted click, refused while disabled.
  HWND press = guidriver::FindControl(top, "Button", "Stiskni");
  ASSERT_NE(press, nullptr);
  ASSERT_TRUE(guidriver::Click(press));
  Pump();
  EXPECT_EQ(presses, 1);
  form.press.SetEnabled(false);
  EXPECT_FALSE(guidriver::Click(press));
  Pump();
  EXPECT_EQ(presses, 1);

  // Typed text and a ticked box are what the program reads.
  HWND edit = guidriver::FindControl(top, "Edit", "");
  ASSERT_TRUE(guidriver::SetEditText(edit, "Žluťoučký"));
  EXPECT_EQ(form.edit.Text(), "Žluťoučký");
  HWND box = guidriver::FindControl(top, "Button", "Zaškrtni");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(GetWindowLongPtrW(box, GWL_STYLE) & BS_LEFTTEXT);
  form.box.SetChecked(true);
  EXPECT_TRUE(guidriver::Inspect(box).checked);

  // Check list: items with ticks, read through memory in the list's process; only on the shown page.
  form.list.AddItem("Balík 1");
  form.list.AddItem("Balík 2");
  form.list.SetChecked(1, true);
  HWND list = nullptr;
  for (const auto& c : guidriver::ListControls(top))
    if (c.className == "SysListView32") list = c.hwnd;
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(guidriver::SetItemChecked(list, 0, true));  // its page is hidden
  form.pages.SetActivePage(&form.second);
  Pump();
  auto info = guidriver::Inspect(list);
  ASSERT_EQ(info.items.size(), 2u);
  EXPECT_EQ(info.items[0].text, "Balík 1");
  EXPECT_FALSE(info.items[0].checked);
  EXPECT_TRUE(info.items[1].checked);
  ASSERT_TRUE(guidriver::SetItemChecked(list, 0, true));
  ASSERT_TRUE(guidriver::SetItemChecked(list, 1, false));
  EXPECT_TRUE(form.list.Checked(0));
  EXPECT_FALSE(form.list.Checked(1));
  form.list.Clear();
  EXPECT_TRUE(guidriver::Inspect(list).items.empty());

  // Hidden tabs: the tab row goes, the pages stay switchable by the program.
  form.first.SetTabVisible(false);
  form.second.SetTabVisible(false);
  for (const auto& c : guidriver::ListControls(top)) {
    if (c.className == "SysTabControl32") {
      EXPECT_FALSE(c.visible);
    }
  }

  // Status panels, the owner-drawn one carrying no text; the group frame carries the caption.
  form.bar.SetPanelText(1, " 3 z 7");
  form.bar.SetPanelText(2, "Ukončeno");
  HWND bar = static_cast<HWND>(form.bar.Native());
  EXPECT_EQ(guidriver::Inspect(bar).panels, (std::vector<std::string>{"", " 3 z 7", "Ukončeno"}));
  EXPECT_GT(form.bar.ClientHeight(), 0);
  form.group.SetCaption("Nová skupina");
  EXPECT_NE(guidriver::FindControl(top, "Button", "Nová skupina"), nullptr);

  ProgressBar progress(&form.bar, "progress");
  progress.SetMax(10);
  progress.SetPosition(4);
  EXPECT_EQ(SendMessageW(static_cast<HWND>(progress.Native()), PBM_GETPOS, 0, 0), 4);

  // The close box runs OnClose and hides the window.
  bool closed = false;
  form.OnClose = [&] { closed = true; };
  SendMessageW(top, WM_CLOSE, 0, 0);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(form.Closed());
  EXPECT_FALSE(IsWindowVisible(top));
}

TEST(Win32Kit, HookSeesPostedMessagesAndCanSwallowThem) {
  KitForm form;
  form.Show();
  const UINT number = RegisterWindowMessageW(L"ZorvoKitTest");
  int seen = 0;
  SetMessageHook([&](const Message& m, bool& handled) {
    if (m.message == number) {
      ++seen;
      handled = true;
    }
  });
  PostMessageW(static_cast<HWND>(form.Native()), number, 0, 0);
  Pump();
  SetMessageHook(nullptr);
  EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace platform::ui
