#pragma once

#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <functional>

#include "host/frame.h"
#include "kit/geometry.h"

namespace kit {

// Where a rectangle whose y counts upwards lies in a widget.
inline QRect to_rect(const QWidget& widget, Point origin, Dimension size) {
  return {origin.x, widget.height() - origin.y - size.height, size.width, size.height};
}

// Keeps what is drawn in a frame, so that drawing is possible at any time and costs no repaint.
class Canvas {
 public:
  explicit Canvas(host::Frame& frame);

  // The area reaches the screen a moment later, with all else that is drawn by then.
  void draw(const QRect& area, const std::function<void(QPainter&)>& drawing);

  // For the frame's paint event. A canvas that is new at this size asks to be drawn first.
  void paint();

 private:
  host::Frame& frame_;
  QPixmap picture_;  // null until something is drawn
  QSize exposed_size_;
  QRect changed_;
  QTimer repaint_;
};

}  // namespace kit
