// Anchor blocks, message queues and messages.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "pm/errors.h"

using HAB = u32;
using HMQ = u32;
using HWND = u32;  // the same in every process of the root; a stale one never names a newer window
using MPARAM = std::uintptr_t;
using MRESULT = std::uintptr_t;

constexpr HWND HWND_DESKTOP = 1;

enum : u32 {
  WM_NULL = 0x0000,
  WM_SIZE = 0x0007,        // mp2: the canvas's width, and its height in the high 16 bits
  WM_COMMAND = 0x0020,     // mp1: the command id; mp2: its source
  WM_SYSCOMMAND = 0x0021,  // mp1: the command id
  WM_HELP = 0x0022,        // mp1: the id of the control that has the focus, or a command id
  WM_PAINT = 0x0023,
  WM_CLOSE = 0x0029,
  WM_QUIT = 0x002A,
  WM_CONTROL = 0x0030,  // mp1: the control's id, and what happened in the high 16 bits
  WM_CHAR = 0x007A,     // the high 16 bits of mp2: the virtual key
  WM_USER = 0x1000,

  // The help manager's messages.
  HM_MSG_FIRST = 0x0220,
  HM_HELPSUBITEM_NOT_FOUND = 0x022F,  // the window is to choose the panel; mp1: a box's help id
  HM_MSG_LAST = 0x023D,
};

constexpr u32 SC_CLOSE = 0x8004;
enum : u32 { CMDSRC_PUSHBUTTON = 1, CMDSRC_ACCELERATOR = 3 };
enum : u32 { LN_SELECT = 1, LN_ENTER = 5 };

// Two 16-bit values in one parameter.
constexpr MPARAM MPFROM2SHORT(u32 low, u32 high) { return (low & 0xFFFF) | high << 16; }
constexpr u16 SHORT1FROMMP(MPARAM parameter) { return static_cast<u16>(parameter); }
constexpr u16 SHORT2FROMMP(MPARAM parameter) { return static_cast<u16>(parameter >> 16); }

struct QMSG {
  HWND hwnd;
  u32 msg;
  MPARAM mp1;
  MPARAM mp2;
};

// Gives the calling thread an anchor block, or 0. It needs no display.
HAB WinInitialize(u32 options);
bool WinTerminate(HAB anchor);

// Gives the calling thread a queue of at most `size` posted messages, 0 for the default. The first
// queue of a process connects it to the display, and only that queue's thread shows windows. When
// there is no display it says so in one line on the standard error and gives 0.
HMQ WinCreateMsgQueue(HAB anchor, u32 size);
bool WinDestroyMsgQueue(HMQ queue);

// The one window word is the handle of the window's queue. 0 when the window is gone.
enum WindowWord : u32 { QWL_HMQ };
u32 WinQueryWindowULong(HWND window, WindowWord which);

// Any thread of any process may post; it fails when the window is gone or its queue is full. Posted
// messages are handled by whichever loop runs on the window's thread, modal loops included.
bool WinPostMsg(HWND window, u32 message, MPARAM mp1, MPARAM mp2);

// Waits for the window's answer, serving messages sent to the caller meanwhile. The answer is 0
// when the window is gone, or goes.
MRESULT WinSendMsg(HWND window, u32 message, MPARAM mp1, MPARAM mp2);
