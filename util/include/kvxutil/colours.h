// Reduces true-colour bitmaps to the 16 VGA colours or to a cube of 6 x 6 x 6 colours.
//
// A source pixel is three bytes: blue, green, red. A VGA pixel is four bits, the left one of a pair
// in the high half of the byte; a cube pixel is one byte. Every row is padded to a multiple of four
// bytes, and the padding is left alone. A width or height of zero or less writes nothing.
#pragma once

#include "base/types.h"

struct GBM_SIZE {
  i32 width;
  i32 height;
};

struct RGB2 {
  u8 bBlue;
  u8 bGreen;
  u8 bRed;
  u8 fcOptions;
};

extern "C" {

// Fill the palette and return the number of colours: 16, and 216 with black behind them.
i32 gbm_pal_VGA(RGB2 palette[16]);
i32 gbm_pal_666(RGB2 palette[256]);

// These carry a pixel's error to the next pixel of its row.
void gbm_quick_VGA(const GBM_SIZE* size, const u8* source, u8* result);
void gbm_quick_666(const GBM_SIZE* size, const u8* source, u8* result);

// These spread it over the next pixel and the next row. FALSE, with nothing written, when there is
// no memory for the work.
BOOL gbm_errdiff_VGA(const GBM_SIZE* size, const u8* source, u8* result);
BOOL gbm_errdiff_666(const GBM_SIZE* size, const u8* source, u8* result);

}  // extern "C"
