// What the two sample modules share.
#pragma once

#include <string>

#include "pm/messages.h"

struct Setting {
  std::string caption;
  std::string label;
  std::string value;
  u32 max_length;
  u32 help_panel;  // of KVXLSM.HLP
  bool may_delete;
};

enum Choice : i32 { kCancel, kEnable, kDisable, kDelete };

// Lets the user change the setting's value.
Choice edit_setting(HWND owner, Setting& setting);

// Answers a query: always with the text's length, and with the text when it fits. 0 when it does.
u32 deliver(std::string_view answer, char* buffer, u32* length);
