// The marker of a mirrored frame: an item of its min/max control or, lacking that, its system menu.
#pragma once

#include "pm/messages.h"

namespace util {

// Gives the item's id, which is the system command that it posts; 0 when there is no place for it.
// Only the frame's own process may call it.
u16 frm_add_marker(HWND frame);

void frm_remove_marker(HWND frame, u16 id);

}  // namespace util
