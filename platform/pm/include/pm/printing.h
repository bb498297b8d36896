// The spooler and its device contexts. There is one queue, PDF; each of its jobs becomes a file in
// the root's spool/. Any thread may print, with or without a display.
#pragma once

#include "cp/errors.h"
#include "pm/graphics.h"

// The settings of a job: the size of what can be printed on, in pels, 300 to the inch.
struct DRIVDATA {
  u32 cb;  // the size of this record
  i32 cx;
  i32 cy;
};

// What the pointers name lies behind the record, in the same buffer.
struct PRQINFO3 {
  char* pszName;
  char* pszDriverName;  // the driver, a dot and the device
  DRIVDATA* pDriverData;
};

enum : APIRET { NERR_BufTooSmall = 2123, NERR_QNotFound = 2150 };

// *needed is the size of the whole answer, also when `size` is less.
APIRET SplQueryQueue(const char* queue, PRQINFO3* buffer, u32 size, u32* needed);

struct DEVOPENSTRUC {
  const char* pszLogAddress;  // the queue
  const char* pszDriverName;  // without the device
  const DRIVDATA* pdriv;      // null for the queue's own
};

// Opens a queued device context, or gives 0.
HDC DevOpenDC(const DEVOPENSTRUC& request);
// Drops a job that has not been ended, and the presentation spaces that are left.
bool DevCloseDC(HDC device);

enum : u32 { CAPS_HEIGHT = 5, CAPS_WIDTH_IN_CHARS = 6, CAPS_GRAPHICS_CHAR_HEIGHT = 36 };
bool DevQueryCaps(HDC device, u32 capability, i32* value);

enum : u32 {
  DEVESC_STARTDOC = 8150,   // takes the document's name, or null
  DEVESC_ENDDOC = 8151,     // ends a page that has been drawn on, too; no file stays when it fails
  DEVESC_NEWFRAME = 16300,  // ends the page
};
enum : i32 { DEV_OK = 1, DEVESC_ERROR = -1 };
i32 DevEscape(HDC device, u32 escape, const char* name = nullptr);

// Draw text of the code page on the job's page, one cell for each byte, from a point on the base
// line or from where the last text ended. A control character leaves its cell empty.
bool GpiCharStringAt(HPS space, POINTL start, i32 count, const char* characters);
bool GpiCharString(HPS space, i32 count, const char* characters);
