#pragma once
#include "platform/ui/control.h"

namespace platform::ui {

// A progress bar from 0 to Max().
class ProgressBar : public Control {
 public:
  ProgressBar(Control* parent, std::string name);
  int Position() const { return position_; }
  void SetPosition(int position);
  int Max() const { return max_; }
  void SetMax(int max);

 private:
  int position_ = 0;
  int max_ = 100;
};

}  // namespace platform::ui
