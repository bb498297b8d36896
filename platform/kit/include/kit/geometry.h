// Positions and sizes in pels. The origin is at the bottom left, and y counts upwards.
#pragma once

#include "base/types.h"

namespace kit {

struct Point {
  i32 x = 0;
  i32 y = 0;
};

struct Dimension {
  i32 width = 0;
  i32 height = 0;

  bool operator==(const Dimension&) const = default;
};

}  // namespace kit
