// Presentation spaces and bitmaps. Their handles belong to the process, and they need no display. A
// call that fails gives 0 or false and sets the thread's last error.
#pragma once

#include <span>

#include "pm/messages.h"
#include "pm/resources.h"

using HDC = u32;
using HPS = u32;
using HBITMAP = u32;

enum : u32 {
  PMERR_INV_HBITMAP = 0x207B,
  PMERR_INV_HDC = 0x207C,
  PMERR_INV_HPS = 0x207F,
  PMERR_INV_LENGTH_OR_COUNT = 0x2092,
};

// In pels from the lower left corner.
struct POINTL {
  i32 x;
  i32 y;
};

// A presentation space that draws on the device context, in pels and at the device's size.
HPS GpiCreatePS(HDC device);
bool GpiDestroyPS(HPS space);

// A presentation space of a window, in which to load bitmaps for it.
HPS WinGetPS(HWND window);
bool WinReleasePS(HPS space);

// `pels` holds whole rows of `width` colours 0xRRGGBB, the lowest row first.
HBITMAP GpiCreateBitmap(u32 width, std::span<const u32> pels);

// A picture of a module's table, stretched to the size given.
HBITMAP GpiLoadBitmap(HPS space, std::span<const ImageResource> module, u32 id, i32 width,
                      i32 height);
