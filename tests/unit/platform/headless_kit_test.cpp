// What the headless backend promises tests: a person's actions reach only what a person could reach,
// posted actions run at the pump they were meant for, dialogs are recorded and answered.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/process.h"
#include "platform/pump.h"
#include "platform/ui/button.h"
#include "platform/ui/check_list_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/group_box.h"
#include "platform/ui/page_control.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/window.h"

namespace platform {
namespace {

namespace hl = headless;

struct Form : ui::Window {
  Form() : Window("Form") {}
  ui::PageControl pages{this, "pages"};
  ui::TabSheet first{&pages, "first", "First"};
  ui::GroupBox group{&first, "group", "Group"};
  ui::Button button{&group, "button", "Press"};
  ui::Edit edit{&group, "edit"};
  ui::TabSheet second{&pages, "second", "Second"};
  ui::CheckListBox list{&second, "list"};
};

class HeadlessKit : public ::testing::Test {
 protected:
  void SetUp() override { hl::Reset(); }
  void TearDown() override { hl::Reset(); }
};

TEST_F(HeadlessKit, PersonReachesOnlyVisibleEnabledControlsOnTheActivePage) {
  Form form;
  int presses = 0;
  form.button.OnClick = [&] { ++presses; };
  form.list.AddItem("a");
  EXPECT_FALSE(hl::Press(form.button));  // the window is not shown yet
  form.Show();
  EXPECT_TRUE(hl::Press(form.button));
  form.button.SetEnabled(false);
  EXPECT_FALSE(hl::Press(form.button));
  form.button.SetEnabled(true);
  form.group.SetEnabled(false);  // a disabled parent
  EXPECT_FALSE(hl::Press(form.button));
  EXPECT_FALSE(hl::Type(form.edit, "x"));
  form.group.SetEnabled(true);
  form.group.SetVisible(false);
  EXPECT_FALSE(hl::Press(form.button));
  form.group.SetVisible(true);
  EXPECT_FALSE(hl::Tick(form.list, 0, true));  // not the active page
  form.pages.SetActivePage(&form.second);
  EXPECT_FALSE(hl::Press(form.button));
  EXPECT_TRUE(hl::Tick(form.list, 0, true));
  EXPECT_FALSE(hl::Tick(form.list, 1, true));  // no such item
  EXPECT_TRUE(form.list.Checked(0));
  EXPECT_EQ(presses, 1);
  form.button.Click();  // the program itself may click a disabled button
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(form.FindControl("list"), &form.list);
  EXPECT_EQ(form.FindControl("nothing"), nullptr);
}

TEST_F(HeadlessKit, ActionsRunAtTheirPump) {
  std::vector<int> ran;
  hl::PostActionAtPump(3, [&] { ran.push_back(3); });
  hl::PostAction([&] {
    ran.push_back(1);
    hl::PostAction([&] { ran.push_back(2); });  // posted by a handler: next pump
  });
  ProcessMessages();
  EXPECT_EQ(ran, (std::vector<int>{1}));
  ProcessMessages();
  ProcessMessages();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(hl::PumpCount(), 3);
}

TEST_F(HeadlessKit, DialogsAreRecordedAndAnswered) {
  MessageDlg("a\rb", DialogType::Warning);
  hl::SetDialogResponder([](const hl::DialogRecord& r) -> uint16_t { return r.kind == "question" ? mrNo : mrOk; });
  EXPECT_EQ(LocalMessageDlg("?", DialogType::Confirmation, ButtonBit(mrYes) | ButtonBit(mrNo), 0, mrYes), mrNo);
  ASSERT_EQ(hl::Dialogs().size(), 2u);
  EXPECT_EQ(hl::Dialogs()[0].title, "Upozornění");
  EXPECT_EQ(hl::Dialogs()[0].text, "a\rb");
}

TEST_F(HeadlessKit, WindowEventsInOrder) {
  Form form;
  std::vector<std::string> events;
  form.OnShow = [&] { events.push_back("show"); };
  form.OnActivate = [&] { events.push_back("activate"); };
  form.OnClose = [&] { events.push_back("close"); };
  form.OnDestroy = [&] { events.push_back("destroy"); };
  form.Show();
  form.Show();  // already showing
  hl::CloseWindow(form);
  form.Close();
  form.Destroy();
  form.Destroy();
  EXPECT_EQ(events, (std::vector<std::string>{"show", "activate", "close", "destroy"}));
}

TEST_F(HeadlessKit, ProgressPositionStaysInRange) {
  ui::ProgressBar bar(nullptr, "bar");
  bar.SetMax(10);
  bar.SetPosition(12);
  EXPECT_EQ(bar.Position(), 10);
  bar.SetPosition(-1);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetMax(0);
  bar.SetPosition(5);
  EXPECT_EQ(bar.Position(), 0);
}

TEST_F(HeadlessKit, MutexAndRegisteredMessages) {
  NamedMutex a, b;
  ASSERT_TRUE(a.Create("Name"));
  EXPECT_FALSE(a.AlreadyExisted());
  ASSERT_TRUE(b.Create("NAME"));
  EXPECT_TRUE(b.AlreadyExisted());
  EXPECT_FALSE(b.Release());
  EXPECT_TRUE(a.Release());
  EXPECT_FALSE(a.Release());
  EXPECT_EQ(RegisterMessage("x"), RegisterMessage("X"));
  EXPECT_NE(RegisterMessage("x"), RegisterMessage("y"));
}

}  // namespace
}  // namespace platform
