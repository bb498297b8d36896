// Text and bitmaps on the clipboard. Each call opens it for its own duration only.
#pragma once

#include "pm/clipboard.h"

constexpr u32 CO_CLIPBOARD_REFUSED = 501;

extern "C" {

// Replaces what is there. `data` is a bitmap handle when `type` is CF_BITMAP, else the address of a
// text; the clipboard takes a bitmap or a shared-memory object over. Returns 0, or
// CO_CLIPBOARD_REFUSED, and then the data are still the caller's.
u32 co_put_clipboard(std::uintptr_t data, u16 type);

// FALSE also while another program keeps the clipboard open.
BOOL co_query_clipboard_text();
BOOL co_query_clipboard_bitmap();

}  // extern "C"
