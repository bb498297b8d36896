// What Window::Draw draws, in the coordinates of the window's canvas.
#pragma once

#include <string>

#include "kit/geometry.h"
#include "kit/resources.h"

namespace kit {

// In the window's font, with its lower left corner at the origin.
struct TextObject {
  Point origin;
  std::string text;
};

// Scaled to the size.
struct BitmapObject {
  Point origin;
  Dimension size;
  const Bitmap& bitmap;
};

enum class RasterOp {
  kNormal,      // with the window's pen and brush
  kBackground,  // in the window's background colour
};

struct RectangleObject {
  Point origin;
  Dimension size;
  RasterOp operation = RasterOp::kNormal;
};

}  // namespace kit
