// Anchor blocks, message queues and messages. A call that fails sets the thread's last error.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "profile/profile.h"  // WinGetLastError

using HAB = u32;
using HMQ = u32;
using HWND = u32;  // the same in every process of the root; a stale one never names a newer window
using MPARAM = std::uintptr_t;
using MRESULT = std::uintptr_t;

constexpr HWND HWND_DESKTOP = 1;

enum : u32 {
  WM_COMMAND = 0x0020,     // mp1: the command id
  WM_SYSCOMMAND = 0x0021,  // mp1: the command id
  WM_HELP = 0x0022,        // mp1: the id of the control that has the focus, or a command id
  WM_CLOSE = 0x0029,
  WM_QUIT = 0x002A,
  WM_CHAR = 0x007A,  // the high 16 bits of mp2: the virtual key
  WM_USER = 0x1000,

  // The help manager's messages.
  HM_MSG_FIRST = 0x0220,
  HM_MSG_LAST = 0x023D,
};

constexpr u32 SC_CLOSE = 0x8004;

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

// Any thread of any process may post; it fails when the window is gone or its queue is full. Posted
// messages are handled by whichever loop runs on the window's thread, modal loops included.
bool WinPostMsg(HWND window, u32 message, MPARAM mp1, MPARAM mp2);

// Waits for the window's answer, serving messages sent to the caller meanwhile. The answer is 0
// when the window is gone, or goes.
MRESULT WinSendMsg(HWND window, u32 message, MPARAM mp1, MPARAM mp2);
