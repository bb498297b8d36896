// The widgets behind the kit's windows and controls.
#pragma once

#include <map>
#include <memory>
#include <span>

#include "canvas.h"
#include "host/dialog.h"
#include "kit/controls.h"

namespace kit {

struct Window::Native {
  explicit Native(host::Frame& own_frame) : frame(own_frame), canvas(own_frame) {}
  virtual ~Native() = default;

  // Offers a key as an accelerator, as a call for help, and to the KeyDown handlers.
  bool offer_key(const QKeyEvent& key);

  // Keeps the pinned controls in place and tells the window its new size.
  void resized();

  host::Frame& frame;
  Window* window = nullptr;
  Canvas canvas;
  std::span<const Accelerator> accelerators;
  std::map<const QWidget*, EventContext*> control_windows;
  std::map<QWidget*, Point> pinned;  // to the canvas's lower left corner
};

// A frame or a dialog whose messages and keys go to a window of the kit.
template <typename Base>
class NativeFrame final : public Base, public Window::Native {
 public:
  template <typename Argument>
  explicit NativeFrame(Argument argument)
      : Base(argument), Native(static_cast<host::Frame&>(*this)) {}

  MRESULT procedure(const QMSG& message) override {
    return Native::window->Dispatch({message.msg, message.mp1, message.mp2});
  }

  bool take_key(const QKeyEvent& key) override { return offer_key(key) || Base::take_key(key); }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override { canvas.paint(); }
  void resizeEvent(QResizeEvent* /*event*/) override { resized(); }
};

struct Control::Native {
  Window::Native& window;
  QWidget& widget;
};

// Throws when a control's class does not suit the kind of its template item.
template <typename Widget>
Widget& widget_as(const Control& control) {
  return dynamic_cast<Widget&>(control.native().widget);
}

// A control's id is its widget's name.
inline u32 id_of(const QWidget& widget) { return widget.objectName().toUInt(); }

}  // namespace kit
