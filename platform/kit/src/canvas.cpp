/*
 * Collects drawing in a pixmap with the frame's size in device pels and copies it to the frame on
 * each paint event. Areas drawn within 30 ms are united and repainted together.
 */
#include "canvas.h"

#include <chrono>
#include <utility>

namespace kit {
namespace {

constexpr std::chrono::milliseconds kRepaintDelay{30};

QSize size_in_device_pels(const QWidget& widget) {
  return widget.size() * widget.devicePixelRatio();
}

}  // namespace

Canvas::Canvas(host::Frame& frame) : frame_(frame) {
  repaint_.setSingleShot(true);
  QObject::connect(&repaint_, &QTimer::timeout,
                   [this] { frame_.update(std::exchange(changed_, {})); });
}

void Canvas::draw(const QRect& area, const std::function<void(QPainter&)>& drawing) {
  if (area.isEmpty()) return;
  if (picture_.isNull()) {
    picture_ = QPixmap(size_in_device_pels(frame_));
    picture_.setDevicePixelRatio(frame_.devicePixelRatio());
    picture_.fill(frame_.palette().color(QPalette::Window));
  }
  QPainter painter(&picture_);
  drawing(painter);
  changed_ |= area;
  // A running timer is not started again, so steady drawing cannot put the repaint off for ever.
  if (!repaint_.isActive()) repaint_.start(kRepaintDelay);
}

void Canvas::paint() {
  // A default QSize is -1 by -1, so the first paint differs too.
  if (const QSize size = size_in_device_pels(frame_); size != exposed_size_) {
    exposed_size_ = size;
    picture_ = {};
    frame_.send(WM_PAINT);
  }
  QPainter(&frame_).drawPixmap(0, 0, picture_);
}

}  // namespace kit
