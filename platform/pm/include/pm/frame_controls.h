// The min/max control and the system menu of a frame. The host's window manager draws those, so
// here they are menus that hold only the items that programs add. The frame shows each item as a
// small button in its upper right or left corner, and a click posts its id as a system command.
#pragma once

#include "pm/messages.h"

enum FrameControlId : u32 { FID_SYSMENU = 0x8002, FID_MINMAX = 0x8004 };

// Asks the frame, which may be another process's. 0 when it has no such control.
HWND WinWindowFromID(HWND frame, FrameControlId id);

enum : u32 {
  // To a frame.
  WM_UPDATEFRAME = 0x0042,        // show the controls' items as they are now
  WM_QUERYFRAMECONTROL = 0x005F,  // mp1: the control's id; answers its handle

  // To a control. Positions count from 0.
  MM_INSERTITEM = 0x0180,          // mp1: a MENUITEM of the control's process; answers its position
  MM_REMOVEITEM = 0x0188,          // mp1: the item's id; answers how many items are left
  MM_ITEMPOSITIONFROMID = 0x018C,  // mp1: the item's id
};

constexpr i16 MIT_END = -1;   // the position behind the last item
constexpr i16 MIT_NONE = -1;  // the answer when there is no such item, or it was refused

// An item must have both styles.
enum : u16 { MIS_BITMAP = 0x02, MIS_SYSCOMMAND = 0x40 };

struct MENUITEM {
  i16 iPosition;
  u16 afStyle;
  u16 id;
  u32 hItem;  // the bitmap
};
