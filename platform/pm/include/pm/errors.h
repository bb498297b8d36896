// Why a call failed. A Win, Gpi or Dev call that fails gives 0 or false, unless it names another
// result, and leaves one of these, or PMERR_INVALID_PARM, for the thread's WinGetLastError.
#pragma once

#include "profile/profile.h"

enum : u32 {
  // Windows and queues.
  PMERR_INVALID_HWND = 0x1001,
  PMERR_INVALID_HMQ = 0x1002,
  PMERR_INVALID_HAB = 0x1003,
  PMERR_INVALID_HPTR = 0x1004,
  PMERR_NO_DISPLAY = 0x1010,  // or the caller is not the thread that shows windows
  PMERR_QUEUE_EXISTS = 0x1011,
  PMERR_QUEUE_FULL = 0x1012,
  PMERR_NO_RESOURCES = 0x1013,  // a table is full, or the root cannot be used

  // The clipboard.
  PMERR_CLIPBOARD_BUSY = 0x1401,
  PMERR_CLIPBOARD_NOT_OPEN = 0x1402,

  // The desktop.
  PMERR_OBJECT_NOT_CREATED = 0x1701,

  // Graphics and printing.
  PMERR_INVALID_DRIVER_DATA = 0x2067,
  PMERR_INVALID_DRIVER_NAME = 0x2068,
  PMERR_INVALID_HBITMAP = 0x207B,
  PMERR_INVALID_HDC = 0x207C,
  PMERR_INVALID_HPS = 0x207F,
  PMERR_INVALID_QUEUE_NAME = 0x2097,
  PMERR_STARTDOC_NOT_ISSUED = 0x2104,
  PMERR_JOB_NOT_SPOOLED = 0x4012,
};
