// A frame in the highlight colour around a control that has the focus.
#pragma once

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

namespace kit {

// For lists and multi-line fields, whose style shows the focus by no more than a caret that blinks
// or a current line that may not be there. The frame is drawn over the widget's own border.
template <typename Area>
class FocusFrame : public Area {
 public:
  using Area::Area;

 protected:
  bool event(QEvent* event) override {
    const bool handled = Area::event(event);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      Area::update();
    } else if (event->type() == QEvent::Paint && Area::hasFocus()) {
      QPainter painter(this);
      painter.setPen(Area::palette().color(QPalette::Highlight));
      for (int inset = 0; inset < kWidth; ++inset) {
        painter.drawRect(Area::rect().adjusted(inset, inset, -inset - 1, -inset - 1));
      }
    }
    return handled;
  }

 private:
  static constexpr int kWidth = 2;  // pels, as much as the border it covers
};

}  // namespace kit
