// Message boxes, the pointer, system values, what the desktop shows of a program, and the walk over
// double-byte text.
#pragma once

#include "cp/system.h"
#include "pm/messages.h"
#include "pm/resources.h"

// A box's style is one set of buttons, at most one icon, and options.
enum : u32 {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_ABORTRETRYIGNORE = 0x0003,
  MB_YESNO = 0x0004,

  MB_QUERY = 0x0010,
  MB_WARNING = 0x0020,
  MB_INFORMATION = 0x0030,
  MB_ERROR = 0x0040,

  MB_DEFBUTTON2 = 0x0100,  // the second button is the default, not the first
  MB_HELP = 0x2000,
  MB_MOVEABLE = 0x4000,
};

enum : u32 {
  MBID_OK = 1,
  MBID_CANCEL = 2,
  MBID_ABORT = 3,
  MBID_RETRY = 4,
  MBID_IGNORE = 5,
  MBID_YES = 6,
  MBID_NO = 7,
  MBID_ERROR = 0xFFFF,
};

// Shows a modal box and gives the button pressed; a carriage return in the text starts a new line.
// F1, and the Help button, send the help manager's message to the frame that owns the box.
u32 WinMessageBox(HWND parent, HWND owner, const char* text, const char* caption, u32 help_id,
                  u32 style);

using HPOINTER = u32;
enum : u32 { SPTR_ARROW = 1, SPTR_WAIT = 3 };
HPOINTER WinQuerySysPointer(HWND desktop, u32 which);
bool WinSetPointer(HWND desktop, HPOINTER pointer);
bool WinShowPointer(HWND desktop, bool show);

enum : u32 { SV_CYTITLEBAR = 30, SV_MOUSEPRESENT = 48 };
i32 WinQuerySysValue(HWND desktop, u32 which);

constexpr u32 WA_WARNING = 0;
bool WinAlarm(HWND desktop, u32 type);

// The icon of the program's windows that have none of their own.
bool WinSetProgramIcon(const ImageResource& icon);

// The window that owns a dialog of the calling thread; 0 when there is none.
HWND WinQueryOwner(HWND dialog);

// The title under which the desktop lists the frame.
bool WinChangeSwitchEntry(HWND frame, const char* title);

// Step over one character, of one byte or two, stopping at the text's end or start. They need no
// display.
const char* WinNextChar(HAB anchor, u32 code_page, u32 country, const char* at);
const char* WinPrevChar(HAB anchor, u32 code_page, u32 country, const char* start, const char* at);
