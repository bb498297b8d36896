// The widget behind the ListBox controls.
#pragma once

#include "host/dialog.h"

namespace kit {

// It tells the dialog what the user does to it, by WM_CONTROL.
QWidget* make_list(host::Dialog& dialog, u32 style);

}  // namespace kit
