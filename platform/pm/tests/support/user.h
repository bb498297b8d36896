// Plays the user of a test's own windows, with real key and mouse events.
#pragma once

#include <gmock/gmock.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <deque>
#include <functional>

#include "host/frame.h"
#include "host/loop.h"

namespace support {

// Gives the calling thread an anchor block and a queue.
struct MessageQueue {
  explicit MessageQueue(u32 size = 0) : queue(WinCreateMsgQueue(anchor, size)) {}
  MessageQueue(const MessageQueue&) = delete;
  ~MessageQueue() { WinTerminate(anchor); }

  HAB anchor = WinInitialize(0);
  HMQ queue;
};

// Takes its steps one by one inside whichever loop runs, each when the one before has had its
// effect. A step that opens a modal window ends with that; the next one runs in the window's loop.
class User : public host::Window {
 public:
  User(std::initializer_list<std::function<void()>> steps) : steps_(steps) { post(kSettle); }
  ~User() override { EXPECT_EQ(steps_.size(), 0) << "steps were left when the loop ended"; }

  MRESULT procedure(const QMSG& message) override {
    if (message.msg == kSettle) {
      QApplication::processEvents();
      post(kStep);
    } else if (!steps_.empty()) {
      const std::function<void()> step = std::move(steps_.front());
      steps_.pop_front();
      post(kSettle);
      QApplication::processEvents();
      step();
    }
    return 0;
  }

 private:
  enum : u32 { kSettle = WM_USER, kStep };

  void post(u32 message) { WinPostMsg(handle(), message, 0, 0); }

  std::deque<std::function<void()>> steps_;
};

// The name of the window that has the keyboard, and of its control that has the focus.
inline std::string active_window() {
  const QWidget* window = QApplication::activeWindow();
  return window == nullptr ? "none" : window->objectName().toStdString();
}
inline u32 focused_id() { return QApplication::focusWidget()->objectName().toUInt(); }

// A control of the active window.
template <typename Widget = QWidget>
Widget& control(u32 id) {
  return *QApplication::activeWindow()->findChild<Widget*>(QString::number(id));
}

// These go through the platform's window, so a window that is blocked does not get them.
template <typename Key>
void press(Key key, Qt::KeyboardModifiers modifiers = {}) {
  QTest::keyClick(QApplication::focusWindow(), key, modifiers);
}
inline void type(const QString& text) {
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWindow(), Qt::Key_unknown, c, {});
  }
}
inline void click(const QWidget& widget, QPoint at = {5, 5}) {
  const QWidget* window = widget.window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget.mapTo(window, at));
}

// As the window manager does it, but whether the window is blocked or not.
inline void close(HWND frame) { host::Frame::find(frame)->close(); }

}  // namespace support
