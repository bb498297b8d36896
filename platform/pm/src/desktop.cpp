// The pointer, system values and what the desktop shows of the program.

#include "pm/desktop.h"

#include <QApplication>
#include <QStyle>

#include "host/dialog.h"
#include "host/display.h"
#include "host/frame.h"
#include "last_error.h"

namespace {

constexpr i32 kUsualTitleBarHeight = 22;
constexpr u32 kAlarmHertz = 880;
constexpr u32 kAlarmMilliseconds = 100;

// The host lets a program choose the pointer only over its own windows.
class DesktopPointer {
 public:
  // The wish is kept even while the pointer is hidden, so the wait pointer appears once it is
  // shown again.
  void set_waiting(bool waiting) {
    waiting_ = waiting;
    apply();
  }

  // Calls are counted, and without a mouse the pointer starts hidden.
  void show(bool show) {
    // Shows beyond the first have no effect. Without a mouse the count starts at 1: two shows
    // leave it at 0, and a single hide then brings it to 1 and hides the pointer again.
    hidings_ = std::max(hidings_ + (show ? -1 : 1), 0);
    apply();
  }

 private:
  void apply() const {
    // Qt stacks override cursors. Removing the last one before setting another keeps at most one
    // on the stack; with none there, this does nothing.
    QApplication::restoreOverrideCursor();
    if (hidings_ > 0) {
      QApplication::setOverrideCursor(Qt::BlankCursor);
    } else if (waiting_) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    }
  }

  bool waiting_ = false;
  int hidings_ = host::machine().mouse ? 0 : 1;
};

DesktopPointer& desktop_pointer() {
  // Made at the first call. Both callers check for the display thread first, so its state needs no
  // lock.
  static DesktopPointer pointer;
  return pointer;
}

bool is_system_pointer(u32 which) { return which == SPTR_ARROW || which == SPTR_WAIT; }

}  // namespace

// A system pointer's handle is its number.
HPOINTER WinQuerySysPointer(HWND /*desktop*/, u32 which) {
  return is_system_pointer(which) ? which : pm::fail<HPOINTER>(PMERR_INVALID_PARM);
}

bool WinSetPointer(HWND /*desktop*/, HPOINTER pointer) {
  if (!is_system_pointer(pointer)) return pm::fail(PMERR_INVALID_HPTR);
  if (!host::on_display_thread()) return pm::fail(PMERR_NO_DISPLAY);
  desktop_pointer().set_waiting(pointer == SPTR_WAIT);
  return true;
}

bool WinShowPointer(HWND /*desktop*/, bool show) {
  if (!host::on_display_thread()) return pm::fail(PMERR_NO_DISPLAY);
  desktop_pointer().show(show);
  return true;
}

i32 WinQuerySysValue(HWND /*desktop*/, u32 which) {
  switch (which) {
    case SV_MOUSEPRESENT: return host::machine().mouse ? 1 : 0;
    case SV_CYTITLEBAR:
      // Widget styles belong to the display thread, so other threads get the usual height instead.
      return host::on_display_thread()
                 ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight)
                 : kUsualTitleBarHeight;
    default: return pm::fail<i32>(PMERR_INVALID_PARM);
  }
}

bool WinAlarm(HWND /*desktop*/, u32 /*type*/) {
  if (!host::display_connected()) return DosBeep(kAlarmHertz, kAlarmMilliseconds) == NO_ERROR;
  // Called from another thread, this queues the beep for the display thread, so true does not mean
  // that it has sounded yet.
  return QMetaObject::invokeMethod(QApplication::instance(), &QApplication::beep);
}

bool WinSetProgramIcon(const ImageResource& icon) {
  if (!host::on_display_thread()) return pm::fail(PMERR_NO_DISPLAY);
  const QPixmap picture = host::to_pixmap(icon);
  // Data that does not decode as PNG gives a null picture, and the present icon stays.
  if (picture.isNull()) return pm::fail(PMERR_INVALID_PARM);
  QApplication::setWindowIcon(picture);
  return true;
}

HWND WinQueryOwner(HWND dialog) {
  // A frame that is no dialog is refused like an unknown handle, while a dialog without an owner
  // gives 0.
  const auto* found = dynamic_cast<host::Dialog*>(host::Frame::find(dialog));
  if (found == nullptr) return pm::fail<HWND>(PMERR_INVALID_HWND);
  return found->owner() != nullptr ? found->owner()->handle() : 0;
}

bool WinChangeSwitchEntry(HWND frame, const char* title) {
  host::Frame* found = host::Frame::find(frame);
  if (found == nullptr) return pm::fail(PMERR_INVALID_HWND);
  found->setWindowIconText(host::to_qstring(title));
  return true;
}
