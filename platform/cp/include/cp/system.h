// What the machine is: its boot drive, country, code page and devices.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cp/errors.h"

enum SysInfo : u32 { QSV_BOOT_DRIVE };
u32 DosQuerySysInfo(SysInfo which);

// Zeros stand for the current country and code page.
struct COUNTRYCODE {
  u32 country;
  u32 codepage;
};

struct COUNTRYINFO {
  u32 fsDateFmt;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char szDateSeparator[2];
  char szTimeSeparator[2];
};
APIRET DosQueryCtryInfo(const COUNTRYCODE& code, COUNTRYINFO* info);

// The ranges of lead bytes as pairs (first, last), closed by the pair (0, 0).
APIRET DosQueryDBCSEnv(const COUNTRYCODE& code, std::span<u8> ranges);

// Sounds the tone as well as the host can, without waiting for it.
APIRET DosBeep(u32 frequency, u32 milliseconds);

// The one device is TESTCFG$; its request of category 0x80, function 0x60 answers the bus type.
using HFILE = u32;
APIRET DosOpen(const char* device, HFILE* handle);
APIRET DosDevIOCtl(HFILE handle, u32 category, u32 function, std::span<const u32> parameters,
                   std::span<u32> answer);
APIRET DosClose(HFILE handle);

// Looks a message up in a bound message segment and, when that lacks the number, in a message file
// of the same layout, and replaces %1 to %9 by the inserts. A message that does not fit is cut and
// gives ERROR_MR_MSG_TOO_LONG; one that is missing leaves a text that says so and gives
// ERROR_MR_MID_NOT_FOUND.
//
// A segment, little-endian: the component code (3 characters), a u16 count, a u16 offset from the
// segment's start for each message; at each offset a u16 number, a u16 length and the text. A text
// begins with its type letter; type E comes back behind a head such as "KVX1051: ".
APIRET DosGetMessage(std::span<const u8> segment, const char* file, u32 number,
                     std::span<const std::string_view> inserts, u32 limit, std::string* message);
