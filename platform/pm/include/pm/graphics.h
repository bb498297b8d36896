// Presentation spaces and bitmaps. Their handles belong to the process, and they need no display.
#pragma once

#include <span>

#include "pm/messages.h"
#include "pm/resources.h"

using HDC = u32;
using HPS = u32;
using HBITMAP = u32;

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

// A picture of the program's own, as for the clipboard. `pels` holds whole rows of `width` colours
// 0xRRGGBB, the lowest row first.
HBITMAP GpiCreateBitmap(u32 width, std::span<const u32> pels);

// A picture of a module's table, stretched to the size given.
HBITMAP GpiLoadBitmap(HPS space, std::span<const ImageResource> module, u32 id, i32 width,
                      i32 height);
