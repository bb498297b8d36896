#pragma once

#include "kit/controls.h"
#include "kit/window.h"
#include "resources/ids.h"

// What every dialog of the installer shares: its help panel, and that Stop Install and the system
// menu's Close ask before they end it.
class DLG : public kit::DialogWindow {
 public:
  // Help panel 0 stands for the panel that has the template's id.
  DLG(kit::Window& parent, u32 template_id, u32 help_panel = 0);

  MRESULT Dispatch(const kit::Event& event) override;
  void HelpRequest(const kit::Event& /*event*/) override { help_pressed(); }
  bool QueryClose() override;

  void help_pressed() const;
  // Asks the user, and stops only on Yes.
  virtual void quit_pressed();

 protected:
  // Serves Stop Install and Help; false for any other button.
  bool common_button(u32 id);

  // Ends the dialog after the user has confirmed.
  virtual void stop() { EndDlg(IDC_STOP); }

 private:
  u32 help_panel_;
};
