// Plain lines of text on the default printer: one document at a time in a process, from one thread.
//
// Open the device context, start the document, print data and end lines, end the document, close
// the device context. Each function returns 0 or CO_PRINT_FAILED, and traces the reason.
#pragma once

#include "pm/printing.h"

constexpr u32 CO_PRINT_FAILED = 7;

// Remembers the queue between jobs. It starts zeroed, and the first open fills it.
struct CO_PRINT_INFO {
  u32 set_up;
  u8 reserved[64];
  char queue_name[64];
  char driver_name[64];
  u32 driver_data_length;  // 0 when there is none
  DRIVDATA* driver_data;   // the caller's to release, with co_release_mem
};

extern "C" {

u32 co_print_open_dc(HDC* device, CO_PRINT_INFO* printer);
u32 co_print_close_dc(HDC device);
u32 co_print_chars_per_line(HDC device, i32* characters);

// `name` may be null. After a failure the device context is still the caller's to close.
u32 co_print_startdoc(HDC device, HPS* space, const char* name);
// Continues the line. Control characters are not interpreted.
u32 co_print_data(HDC device, HPS space, const char* characters, i32 count);
// Ends the line, and the page when that is full.
u32 co_print_crlf(HDC device);
u32 co_print_enddoc(HDC device, HPS space);

}  // extern "C"
