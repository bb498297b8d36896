#pragma once

#include "kit/controls.h"

// A dialog's list box that takes its own key and help events.
class QLB : public kit::ListBox, public kit::ControlWindow {
 public:
  QLB(kit::DialogWindow& owner, u32 id);
  ~QLB() override;

  void KeyDown(const kit::Event& event) override { Default(event); }
  void HelpRequest(const kit::Event& event) override { owner_.HelpRequest(event); }

 private:
  kit::DialogWindow& owner_;
};
