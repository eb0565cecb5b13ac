#pragma once
// A page control with pages (tab sheets); the program can hide each page's tab and switch pages itself.
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace platform::ui {

class PageControl;

class TabSheet : public Control {
 public:
  TabSheet(PageControl* owner, std::string name, std::string caption);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool visible);
  PageControl* Owner() const { return owner_; }

 private:
  PageControl* owner_;
  std::string caption_;
  bool tabVisible_ = true;
};

class PageControl : public Control {
 public:
  PageControl(Control* parent, std::string name);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TabSheet* Pages(int index) const { return pages_.at(static_cast<size_t>(index)); }
  TabSheet* ActivePage() const { return active_; }
  void SetActivePage(TabSheet* page);
  // Lays the pages and the row of visible tabs out again (after a tab was hidden or shown).
  void UpdateTabs();

 private:
  friend class TabSheet;
  std::vector<TabSheet*> pages_;
  TabSheet* active_ = nullptr;
};

}  // namespace platform::ui
