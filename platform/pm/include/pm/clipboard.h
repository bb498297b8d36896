// The host's clipboard. Any thread may use it, and what is put there outlives the program.
#pragma once

#include <cstdint>

#include "pm/errors.h"

enum : u32 { CF_TEXT = 1, CF_BITMAP = 2 };

// One thread of the root has the clipboard open at a time, until it closes it or ends. Opening
// waits a moment for its turn. The other calls are for that thread only.
bool WinOpenClipbrd();
bool WinCloseClipbrd();

bool WinEmptyClipbrd();

// `data` is the address of a text in the code page, or a bitmap handle. On success the clipboard
// has taken it over: a shared-memory object is freed, a bitmap deleted.
bool WinSetClipbrdData(std::uintptr_t data, u32 format);

// The format on offer that follows `previous`; 0 comes before the first and after the last.
u32 WinEnumClipbrdFmts(u32 previous);
