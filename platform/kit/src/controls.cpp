/*
 * Connects the kit's control objects with the widgets behind them. A control in a dialog is bound
 * to an item that the template has already made, while a push button in a top-level window makes
 * its own widget and pins it at a place. Both hold a Native that refers to window and widget, and
 * their methods act on that widget directly.
 */
#include "kit/controls.h"

#include <QLabel>
#include <stdexcept>

#include "base/text.h"
#include "fields.h"
#include "host/display.h"
#include "native.h"

namespace kit {
namespace {

constexpr i32 kDialogBorder = 4;

std::unique_ptr<Control::Native> bind_item(Window::Native& dialog, u32 id) {
  // add_items names each widget by its id in decimal, which is what is searched for here.
  auto* widget = dialog.frame.findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
  if (widget == nullptr) throw std::invalid_argument(text::format("no dialog item %u", id));
  return std::make_unique<Control::Native>(Control::Native{dialog, *widget});
}

std::unique_ptr<Control::Native> pin_button(Window::Native& window, u32 id, Point position,
                                            Dimension size) {
  auto* button = new host::Button(window.frame, id);
  button->setGeometry(to_rect(window.frame, position, size));
  button->setFocusPolicy(Qt::TabFocus);  // outside a dialog a click leaves the focus where it is
  button->show();
  // The entry also marks the button as one that its Control must delete.
  window.pinned[button] = position;
  return std::make_unique<Control::Native>(Control::Native{window, *button});
}

}  // namespace

Control::Control(DialogWindow& dialog, u32 id) : Control(bind_item(dialog.native(), id)) {}

Control::Control(std::unique_ptr<Native> native) : native_(std::move(native)) {}

// An item of a template stays until its dialog goes.
Control::~Control() {
  // Only what pin_button made is in the map, so erase gives 0 for an item of a template.
  if (native_->window.pinned.erase(&native_->widget) != 0) delete &native_->widget;
}

void Control::SetText(const std::string& text) {
  QWidget* widget = &native_->widget;
  if (auto* button = dynamic_cast<host::Button*>(widget)) {
    button->set_label(text);
  } else if (auto* field = dynamic_cast<Field*>(widget)) {
    field->set_content(host::to_qstring(text));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(host::to_qstring(text));
  }
}

void Control::Enable(bool enabled) { native_->widget.setEnabled(enabled); }

void Control::SetFocus() { native_->widget.setFocus(); }

Point Control::GetPosition() const {
  const QRect area = native_->widget.geometry();
  // Qt counts y downwards, the kit upwards. In a frame 100 pels high, whose bottom is 99, an item
  // with its bottom at 89 gets y = 4 + 99 - 89 = 14.
  return {kDialogBorder + area.left(),
          kDialogBorder + native_->window.frame.rect().bottom() - area.bottom()};
}

Dimension Control::GetSize() const { return {native_->widget.width(), native_->widget.height()}; }

PushButton::PushButton(TopAppWindow& window, u32 id, Point position, Dimension size,
                       const std::string& text)
    : Control(pin_button(window.native(), id, position, size)) {
  SetText(text);
}

bool PushButton::IsDefault() const { return widget_as<host::Button>(*this).isDefault(); }

void PushButton::SetDefault(bool is_default) {
  widget_as<host::Button>(*this).set_preferred(is_default);
}

struct ControlWindow::Native : Control::Native {};

ControlWindow::ControlWindow(Control& control)
    : native_(std::make_unique<Native>(Native{control.native()})) {
  // The map holds one entry for a widget, so a second ControlWindow would take the first one's
  // place.
  native_->window.control_windows[&native_->widget] = this;
}

ControlWindow::~ControlWindow() { native_->window.control_windows.erase(&native_->widget); }

MRESULT ControlWindow::Default(const Event& event) {
  return event.message == WM_HELP ? native_->window.window->Dispatch(event)
                                  : EventContext::Default(event);
}

}  // namespace kit
