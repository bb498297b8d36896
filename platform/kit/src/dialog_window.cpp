/*
 * Builds a modal dialog from a template and runs it. The constructor scales the layout by the
 * dialog's font and adds the items, Show places the dialog and enters its loop, and EndDlg keeps
 * the result and ends that loop. A close that QueryClose allows arrives at Default, which ends the
 * dialog with 0.
 */
#include <QScreen>
#include <stdexcept>

#include "app_resources.h"
#include "base/text.h"
#include "dialog_units.h"
#include "items.h"
#include "native.h"

namespace kit {
namespace {

const DialogTemplate& template_of(u32 id) {
  const DialogTemplate* layout = find_resource(app_resources().dialogs, id);
  if (layout == nullptr) throw std::invalid_argument(text::format("no dialog template %u", id));
  return *layout;
}

host::Dialog& dialog_of(const DialogWindow& window) {
  // The cast holds because the constructor below gives every DialogWindow a host::Dialog as its
  // frame.
  return static_cast<host::Dialog&>(window.native().frame);
}

}  // namespace

DialogWindow::DialogWindow(Window& owner, u32 template_id)
    : DialogWindow(owner.Handle(), template_of(template_id)) {}

DialogWindow::DialogWindow(HWND owner, const DialogTemplate& layout)
    : Window(std::make_unique<NativeFrame<host::Dialog>>(owner)) {
  host::Dialog& dialog = dialog_of(*this);
  const DialogUnits units(dialog.font());
  const Dimension size = units.to_pels(layout.size);
  position_ = units.to_pels(layout.position);
  dialog.setObjectName(QString::number(layout.id));
  // This must come before add_items, which measures each item's place from the dialog's lower
  // edge.
  dialog.setFixedSize(size.width, size.height);
  SetCaption(layout.caption);
  add_items(dialog, layout.items, units);
}

MRESULT DialogWindow::Default(const Event& event) {
  host::Frame* owner = dialog_of(*this).owner();
  if (event.message == WM_HELP && owner != nullptr) return owner->send(WM_HELP, event.mp1);
  if (event.message == WM_CLOSE) EndDlg(0);
  return Window::Default(event);
}

void DialogWindow::Show() {
  host::Dialog& dialog = dialog_of(*this);
  QRect canvas = dialog.rect();
  if (const host::Frame* owner = dialog.owner()) {
    // The template's y counts upwards, so it is negated for Qt.
    canvas.moveBottomLeft(owner->geometry().bottomLeft() + QPoint(position_.x, -position_.y));
  } else {
    canvas.moveCenter(dialog.screen()->geometry().center());
  }
  dialog.place_on_screen(canvas);
  dialog.run();
}

void DialogWindow::EndDlg(i32 result) {
  result_ = result;
  dialog_of(*this).end();
}

}  // namespace kit
