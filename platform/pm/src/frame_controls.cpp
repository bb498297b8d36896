/*
 * Puts rows of bitmap buttons over the upper corners of a frame, driven by menu messages.
 * query_frame_control() finds a row or makes it on first request, MM_INSERTITEM and MM_REMOVEITEM
 * change its buttons, and a click posts WM_SYSCOMMAND to the frame. Inserting and removing do not
 * arrange the row: that waits for WM_UPDATEFRAME or a resize of the frame.
 */
#include "frame_controls.h"

#include <QEvent>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "graphics_tables.h"
#include "pm/frame_controls.h"

namespace pm {
namespace {

// A row of buttons that lies over an upper corner of the frame that owns it.
class FrameControl : public QWidget, public host::Window {
 public:
  FrameControl(host::Frame& frame, u32 id) : QWidget(&frame), frame_(frame.handle()), id_(id) {
    hide();
    // Lets the row follow the frame's width, on which the place of a right-hand row depends.
    frame.installEventFilter(this);
  }

  u32 id() const { return id_; }

  MRESULT procedure(const QMSG& message) override {
    switch (message.msg) {
      case MM_INSERTITEM: return insert(*reinterpret_cast<const MENUITEM*>(message.mp1));
      case MM_REMOVEITEM: return remove(SHORT1FROMMP(message.mp1));
      case MM_ITEMPOSITIONFROMID: return position_of(SHORT1FROMMP(message.mp1));
      default: return 0;
    }
  }

  void lay_out() {
    QSize row(0, 0);
    for (const Item& item : items_) {
      item.button->move(row.width(), 0);
      item.button->show();
      row = {row.width() + item.button->width(), std::max(row.height(), item.button->height())};
    }
    // In a frame 400 wide, two buttons of 24 put the FID_MINMAX row at 400 - 48 = 352; the other
    // row starts at 0.
    setGeometry({{id_ == FID_MINMAX ? parentWidget()->width() - row.width() : 0, 0}, row});
    setVisible(!items_.empty());
    raise();
  }

 protected:
  bool eventFilter(QObject* /*frame*/, QEvent* event) override {
    if (event->type() == QEvent::Resize) lay_out();
    // The frame must still get its own events.
    return false;
  }

 private:
  struct Item {
    u16 id;
    QToolButton* button;
  };

  int insert(const MENUITEM& item) {
    const std::shared_ptr<const QImage> bitmap = bitmaps().find(item.hItem);
    // The style must be exactly these two flags; a text item or one with further flags is refused.
    if (!bitmap || item.afStyle != (MIS_BITMAP | MIS_SYSCOMMAND)) return MIT_NONE;

    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    // A click must not take the keyboard from the frame's controls.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QPixmap::fromImage(*bitmap));
    button->setIconSize(bitmap->size());
    button->adjustSize();
    connect(button, &QToolButton::clicked,
            [this, id = item.id] { WinPostMsg(frame_, WM_SYSCOMMAND, id, 0); });

    const int count = static_cast<int>(items_.size());
    // A negative position appends and one too large is cut to the end: with two buttons, both -1
    // and 9 give 2.
    const int position = item.iPosition < 0 ? count : std::min<int>(item.iPosition, count);
    items_.insert(items_.begin() + position, {item.id, button});
    return position;
  }

  std::size_t remove(u16 id) {
    // An unknown id changes nothing, and the count of remaining buttons is returned either way.
    if (const int position = position_of(id); position != MIT_NONE) {
      delete items_[position].button;
      items_.erase(items_.begin() + position);
    }
    return items_.size();
  }

  int position_of(u16 id) const {
    // With duplicate ids the first from the left is found.
    const auto found = std::ranges::find(items_, id, &Item::id);
    return found != items_.end() ? static_cast<int>(found - items_.begin()) : MIT_NONE;
  }

  const HWND frame_;
  const u32 id_;
  std::vector<Item> items_;
};

// The frame's child list is the only record of its rows, so there is nothing else to keep in step.
std::vector<FrameControl*> controls_of(const host::Frame& frame) {
  std::vector<FrameControl*> controls;
  for (QObject* child : frame.children()) {
    if (auto* control = dynamic_cast<FrameControl*>(child)) controls.push_back(control);
  }
  return controls;
}

bool has_control(const host::Frame& frame, u32 id) {
  switch (id) {
    // A row exists only where the window flags provide for it. A Dialog sets the system menu flag
    // but neither size button flag, so it can have only the left row.
    case FID_MINMAX: return frame.windowFlags().testAnyFlags(Qt::WindowMinMaxButtonsHint);
    case FID_SYSMENU: return frame.windowFlags().testFlag(Qt::WindowSystemMenuHint);
    default: return false;
  }
}

}  // namespace

HWND query_frame_control(host::Frame& frame, u32 id) {
  for (const FrameControl* control : controls_of(frame)) {
    if (control->id() == id) return control->handle();
  }
  // The frame owns the new row as its parent, and the next query finds it among the children.
  return has_control(frame, id) ? (new FrameControl(frame, id))->handle() : 0;
}

void lay_out_frame_controls(const host::Frame& frame) {
  for (FrameControl* control : controls_of(frame)) control->lay_out();
}

}  // namespace pm

HWND WinWindowFromID(HWND frame, FrameControlId id) {
  return static_cast<HWND>(WinSendMsg(frame, WM_QUERYFRAMECONTROL, id, 0));
}
