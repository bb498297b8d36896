#pragma once

#include "windows/dialog.h"

// A question with two answers. It ends with IDC_YES, IDC_NO or IDC_STOP.
class YNQ : public DLG {
 public:
  YNQ(kit::Window& parent, u32 template_id, u32 help_panel);

  void ButtonClick(u32 id) override;

 private:
  kit::PushButton no_{*this, IDC_NO};
};
