#pragma once

#include <QFont>

#include "kit/geometry.h"

namespace kit {

// Converts dialog units to pels: about four make a character's width, and eight a line.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  Point to_pels(Point point) const;
  Dimension to_pels(Dimension size) const;

 private:
  qreal across_;
  qreal up_;
};

}  // namespace kit
