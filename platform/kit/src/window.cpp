/*
 * Connects a kit window with its Qt frame: keys and size changes come in, drawing and settings go
 * out. Window owns its Native, and the constructor sets the pointer back, through which the frame
 * dispatches its messages. A message the window does not handle ends in Default, which passes it
 * to the plain frame. Origins count from the lower left corner of the canvas, and to_rect turns
 * them into Qt's rectangles.
 */
#include "kit/window.h"

#include "host/display.h"
#include "keys.h"
#include "native.h"

namespace kit {

// An accelerator wins over everything, then F1, then KeyDown. The window wrapped around the
// focused control comes before the frame's own window; false leaves the key to the base class.
bool Window::Native::offer_key(const QKeyEvent& key) {
  if (const Accelerator* accelerator = find_accelerator(accelerators, key)) {
    frame.send(WM_COMMAND, accelerator->command, CMDSRC_ACCELERATOR);
    return true;
  }

  const QWidget* focus = frame.focusWidget();
  const auto wrapped = control_windows.find(focus);
  EventContext* first = wrapped != control_windows.end() ? wrapped->second : window;
  if (key.key() == Qt::Key_F1) {
    first->Dispatch({WM_HELP, focus != nullptr ? id_of(*focus) : 0, 0});
    return true;
  }
  const Event event{WM_CHAR, 0, key_codes(key)};
  // The comparison keeps the window from getting the same key twice when no control window is in
  // between.
  return first->Dispatch(event) != 0 || (first != window && window->Dispatch(event) != 0);
}

void Window::Native::resized() {
  // Qt counts from the top, so a new height would otherwise shift the controls against the lower
  // edge.
  for (const auto& [control, position] : pinned) {
    control->setGeometry(to_rect(frame, position, {control->width(), control->height()}));
  }
  // Read before WM_SIZE goes out, because its handler may resize the frame. If 200 was given and
  // the handler makes it 260, then 260 becomes the minimum width.
  const QSize given = frame.size();
  frame.send(WM_SIZE, 0, MPFROM2SHORT(given.width(), given.height()));
  // A window manager overrules the program while the user drags, but it does respect a minimum.
  if (frame.width() > given.width()) frame.setMinimumWidth(frame.width());
  if (frame.height() > given.height()) frame.setMinimumHeight(frame.height());
}

Window::Window(std::unique_ptr<Native> native) : native_(std::move(native)) {
  native_->window = this;
}

// Defined here because unique_ptr needs the complete Native to delete it.
Window::~Window() = default;

MRESULT Window::Default(const Event& event) {
  EventContext::Default(event);
  // The qualified call goes past NativeFrame's override, which would dispatch the message to this
  // window again, without end.
  return native_->frame.host::Frame::procedure({Handle(), event.message, event.mp1, event.mp2});
}

HWND Window::Handle() const { return native_->frame.handle(); }

void Window::SetCaption(const std::string& caption) {
  native_->frame.setWindowTitle(host::to_qstring(caption));
}

void Window::SetPointer(const Pointer& pointer) {
  native_->frame.setCursor(pointer.Handle() == SPTR_WAIT ? Qt::WaitCursor : Qt::ArrowCursor);
}

void Window::SetFocus() { native_->frame.activateWindow(); }

void Window::Hide() { native_->frame.hide(); }

Dimension Window::CanvasRect() const { return {native_->frame.width(), native_->frame.height()}; }

Dimension Window::TextSize(const std::string& text) const {
  const QFontMetrics font = native_->frame.fontMetrics();
  return {font.horizontalAdvance(host::to_qstring(text)), font.height()};
}

void Window::Draw(const TextObject& text) {
  const host::Frame& frame = native_->frame;
  const QRect area = to_rect(frame, text.origin, TextSize(text.text));
  native_->canvas.draw(area, [&](QPainter& painter) {
    // TextSize measured with this font, so the area fits only if the painter uses it too.
    painter.setFont(frame.font());
    painter.setPen(frame.palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::TextSingleLine | Qt::TextDontClip, host::to_qstring(text.text));
  });
}

void Window::Draw(const BitmapObject& bitmap) {
  if (bitmap.bitmap.resource() == nullptr) return;
  const QRect area = to_rect(native_->frame, bitmap.origin, bitmap.size);
  native_->canvas.draw(area, [&](QPainter& painter) {
    // The painter's own scaling is coarse when it shrinks a picture.
    const QSize pels = area.size() * native_->frame.devicePixelRatio();
    painter.drawPixmap(area, host::to_pixmap(*bitmap.bitmap.resource())
                                 .scaled(pels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  });
}

void Window::Draw(const RectangleObject& rectangle) {
  const QRect area = to_rect(native_->frame, rectangle.origin, rectangle.size);
  // The active group keeps the colour the same while another window is active.
  const QColor colour = native_->frame.palette().color(
      QPalette::Active,
      rectangle.operation == RasterOp::kBackground ? QPalette::Window : QPalette::Highlight);
  native_->canvas.draw(area, [&](QPainter& painter) { painter.fillRect(area, colour); });
}

}  // namespace kit
