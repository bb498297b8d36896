#pragma once

#include <QWidget>

#include "host/window.h"

namespace host {

// A window on the desktop. It never closes by itself: the window manager's request is posted to it
// as the system command SC_CLOSE.
class Frame : public QWidget, public Window {
 public:
  explicit Frame(Qt::WindowFlags flags);

  // Null unless the window is a frame of the calling thread.
  static Frame* find(HWND handle);

  // Turns SC_CLOSE into WM_CLOSE, unless a dialog blocks the frame, and looks after its controls.
  MRESULT procedure(const QMSG& message) override;

  // Sends a message to this frame.
  MRESULT send(u32 message, MPARAM mp1 = 0, MPARAM mp2 = 0) {
    return procedure({handle(), message, mp1, mp2});
  }

  // Sees each key before the control that has the focus does, and gives true to keep it.
  virtual bool take_key(const QKeyEvent& key);

  // Sets the canvas's place as near as possible while the whole frame stays on the screen.
  void place_on_screen(QRect canvas);

  // Hides the frame. If it had the keyboard, that goes to the dialog on top, or else to `heir`.
  void withdraw(HWND heir);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* control, QEvent* event) override;

 private:
  bool blocked_ = false;
};

}  // namespace host
