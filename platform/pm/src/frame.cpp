/*
 * Gives top-level windows their common behaviour: closing by message, staying on the screen,
 * passing the keyboard on, and offering keys to take_key(). A request to close becomes a posted
 * WM_SYSCOMMAND, which procedure() turns into WM_CLOSE unless a modal dialog blocks the frame.
 * Keys are seen through an event filter on each child, or directly when no child has the focus.
 */
#include "host/frame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#include "frame_controls.h"
#include "pm/frame_controls.h"

namespace host {

Frame::Frame(Qt::WindowFlags flags) : QWidget(nullptr, flags) {}

Frame* Frame::find(HWND handle) { return dynamic_cast<Frame*>(Window::find(handle)); }

MRESULT Frame::procedure(const QMSG& message) {
  if (message.msg == WM_QUERYFRAMECONTROL) return pm::query_frame_control(*this, message.mp1);
  if (message.msg == WM_UPDATEFRAME) pm::lay_out_frame_controls(*this);
  const bool closes = message.msg == WM_SYSCOMMAND && SHORT1FROMMP(message.mp1) == SC_CLOSE;
  return closes && !blocked_ ? send(WM_CLOSE) : 0;
}

bool Frame::take_key(const QKeyEvent& /*key*/) { return false; }

void Frame::place_on_screen(QRect canvas) {
  // The window manager tells the border's true size only once the frame is up.
  constexpr int kBorder = 4;
  const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const QScreen* under = QApplication::screenAt(canvas.center());
  const QRect room = (under != nullptr ? under : screen())->availableGeometry() -
                     QMargins(kBorder, kBorder + title, kBorder, kBorder);
  // Right and bottom go first so that left and top win when the canvas is too large. With room
  // from 4 to 1019, a canvas 1100 wide moves to -80 and then to 4, and only its right end is cut
  // off.
  canvas.moveRight(std::min(canvas.right(), room.right()));
  canvas.moveBottom(std::min(canvas.bottom(), room.bottom()));
  canvas.moveTo(std::max(canvas.left(), room.left()), std::max(canvas.top(), room.top()));
  setGeometry(canvas);
}

void Frame::withdraw(HWND heir) {
  hide();
  // Read after hide(), so this window no longer counts as the active one. If the user is in
  // another program, the keyboard stays there.
  const bool keyboard_is_free = QApplication::applicationState() == Qt::ApplicationActive &&
                                QApplication::activeWindow() == nullptr;
  QWidget* next = QApplication::activeModalWidget();
  if (next == nullptr) next = find(heir);
  if (keyboard_is_free && next != nullptr && next->isVisible()) next->activateWindow();
}

bool Frame::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Close:
      // Keeps Qt from hiding the frame by itself; what happens is decided when the posted message
      // is handled.
      event->ignore();
      WinPostMsg(handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
      return true;
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked:
      blocked_ = event->type() == QEvent::WindowBlocked;
      // Or a click on the blocked frame would take the keyboard from the dialog.
      if (QWindow* shown = windowHandle()) shown->setFlag(Qt::WindowDoesNotAcceptFocus, blocked_);
      break;
    case QEvent::ChildAdded:
      // The child may still be under construction here, but the filter needs only its QObject
      // part.
      static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
      break;
    case QEvent::KeyPress:
      // A key that comes up from a control has been seen.
      if (focusWidget() == nullptr && take_key(*static_cast<QKeyEvent*>(event))) return true;
      break;
    default: break;
  }
  return QWidget::event(event);
}

bool Frame::eventFilter(QObject* control, QEvent* event) {
  // True keeps the key from the control, so it must be returned only for keys that take_key()
  // used.
  return event->type() == QEvent::KeyPress && control == focusWidget() &&
         take_key(*static_cast<QKeyEvent*>(event));
}

}  // namespace host
