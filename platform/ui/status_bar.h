#pragma once
// A status bar along the bottom of its window, with panels of fixed widths.
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace platform::ui {

class StatusBar : public Control {
 public:
  StatusBar(Control* parent, std::string name);
  // An owner-drawn panel with no drawing handler shows nothing of its own (a child control shows there).
  int AddPanel(int width, bool ownerDrawn = false);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  int PanelWidth(int index) const { return panels_.at(static_cast<size_t>(index)).width; }
  std::string PanelText(int index) const { return panels_.at(static_cast<size_t>(index)).text; }
  void SetPanelText(int index, const std::string& text);
  // Height of the bar's client area.
  int ClientHeight() const;

 private:
  struct Panel {
    int width = 0;
    bool ownerDrawn = false;
    std::string text;
  };
  void ApplyPanels();
  std::vector<Panel> panels_;
};

}  // namespace platform::ui
