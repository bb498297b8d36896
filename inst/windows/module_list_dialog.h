#pragma once

#include <vector>

#include "config/support_modules.h"
#include "requests.h"
#include "windows/dialog.h"
#include "windows/list_box.h"

class SYS;

// The list of a SYS dialog, in which Enter presses the dialog's default button.
class SLBX : public QLB {
 public:
  SLBX(SYS& dialog, u32 id);

  void KeyDown(const kit::Event& event) override;

 private:
  SYS& dialog_;
};

// Lists what the support modules offer, and runs their own dialogs to configure it. It ends with
// IDC_OK or IDC_STOP.
class SYS : public DLG {
 public:
  // The elements stay their owner's.
  SYS(kit::Window& parent, u32 template_id, config_element* first, ModuleType type, u32 help_panel);

  void ButtonClick(u32 id) override;
  void ListBoxClk(u32 /*id*/) override { configure_item(); }

  void press_default_button();

 private:
  void continue_pressed();
  void configure_item();
  CfgResult run_module_dialog(config_element& element);
  void add_line(config_element& element, const std::string& line);
  void show_as_configured(i32 index, bool enabled);

  SLBX list_{*this, IDC_MODULES};
  std::vector<config_element*> elements_;  // that of each line, in the list's order
  ModuleType type_;
  kit::PushButton configure_{*this, IDC_CONFIGURE};
  kit::PushButton continue_{*this, IDC_OK};
  kit::PushButton stop_{*this, IDC_STOP};
};
