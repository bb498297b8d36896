/*
 * Runs modal dialogs with their own keyboard handling: Tab order, arrow keys within groups,
 * mnemonics, and a default button that follows the focus. Controls are added before run(), which
 * sets the first focus, shows the dialog over its owner and stays in its loop until end(). Running
 * dialogs form a chain from outer to inner, which end() walks to give dialogs that are still open
 * a new owner. Keys arrive through Frame's event handling, and take_key() tells whether the dialog
 * used them up.
 */
#include "host/dialog.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionButton>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "base/scope_exit.h"
#include "host/display.h"

namespace host {
namespace {

Dialog* innermost = nullptr;  // of those whose loops run

constexpr int kFocusInset = 1;  // pels between a button's contents and its focus frame

// A handle that names no frame falls back to the active modal window, then to the active window.
// The result is 0 when that one is not a Frame.
HWND choose_owner(HWND asked) {
  if (Frame::find(asked) != nullptr) return asked;
  QWidget* front = QApplication::activeModalWidget();
  const auto* frame = dynamic_cast<Frame*>(front != nullptr ? front : QApplication::activeWindow());
  return frame != nullptr ? frame->handle() : 0;
}

bool is_usable(const QWidget* control) {
  // Asks whether the control would show if its window did, so this also works before the dialog is
  // up.
  return control->isEnabled() && control->isVisibleTo(control->window());
}

bool takes_focus(const QWidget* control) {
  return is_usable(control) && (control->focusPolicy() & Qt::TabFocus) != 0;
}

// A list or a multi-line field, which has its own use for Enter.
bool has_lines(const QWidget* control) {
  return qobject_cast<const QAbstractScrollArea*>(control) != nullptr;
}

// A list or a field, which has its own use for letters and arrows.
bool takes_typing(const QWidget* control) {
  return has_lines(control) || qobject_cast<const QLineEdit*>(control) != nullptr;
}

template <typename Predicate>
bool press_first(const std::vector<Button*>& buttons, Predicate matches) {
  const auto found = std::find_if(buttons.begin(), buttons.end(), [&](const Button* button) {
    return is_usable(button) && matches(*button);
  });
  if (found == buttons.end()) return false;
  (*found)->click();
  return true;
}

}  // namespace

QString with_mnemonic(std::string_view text) {
  // The ampersands must be doubled first, or the one that replaces a tilde would be doubled too:
  // ~Save & exit becomes &Save && exit.
  return to_qstring(text).replace('&', "&&").replace('~', '&');
}

Button::Button(Frame& frame, u32 id) : QPushButton(&frame) {
  setObjectName(QString::number(id));
  connect(this, &QPushButton::clicked,
          [&frame, id] { frame.send(WM_COMMAND, id, CMDSRC_PUSHBUTTON); });
}

void Button::set_label(std::string_view text) {
  setText(with_mnemonic(text));
  // Qt would press the button only after a delay, and by then a box may block it.
  mnemonic_ = QKeySequence::mnemonic(QPushButton::text());
  // Must follow setText(), which sets a shortcut from the text again.
  setShortcut({});
}

bool Button::has_mnemonic(int key) const {
  // Compares the key alone; Dialog::press_mnemonic() has already judged the modifiers.
  return !mnemonic_.isEmpty() && mnemonic_[0].key() == key;
}

void Button::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!hasFocus()) return;
  QStyleOptionButton option;
  initStyleOption(&option);
  const QRect label = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
  // An outline one pel wide reaches one pel beyond the rectangle's width, hence the extra 1:
  // contents 20 wide give a rectangle of 17 and an outline of 18, one pel in from either side.
  painter.drawRect(label.adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1));
}

void Button::set_preferred(bool preferred) {
  // Remembered apart from Qt's default flag, which moves with the focus and returns here when no
  // button has it.
  preferred_ = preferred;
  setDefault(preferred);
}

Dialog::Dialog(HWND owner)
    : Frame(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
            Qt::WindowCloseButtonHint),
      owner_(choose_owner(owner)) {
  setWindowModality(Qt::WindowModal);
}

// The order of calls is the Tab order. The first control opens a group even when it does not ask
// for one. The tab stop matters to Tab only; arrow keys ignore it.
void Dialog::add_control(QWidget& control, bool starts_group, bool tab_stop) {
  if (starts_group || groups_.empty()) groups_.emplace_back();
  groups_.back().push_back(&control);
  tab_order_.emplace_back(&control, tab_stop);
  if (auto* button = dynamic_cast<Button*>(&control)) buttons_.push_back(button);
}

void Dialog::run() {
  // The dialog may have been ended before it ran.
  if (loop_.ended()) return;
  Dialog* const outer = std::exchange(innermost, this);
  if (outer != nullptr) outer->inner_ = this;
  const ScopeExit leave([outer] {
    innermost = outer;
    if (outer != nullptr) outer->inner_ = nullptr;
  });

  give_first_focus();
  // Derives the default button from the focus, so it must come after the first focus is given.
  let_default_follow_focus();
  show_over_owner();
  loop_.run();
  end();
}

void Dialog::end() {
  loop_.end();
  // run() calls this again after its loop; by then an earlier call has hidden the dialog, and the
  // rest is skipped.
  if (!isVisible()) return;
  // Dialogs that outlast their owner pass to its owner, or they could get lost behind that. The
  // window manager learns of it only from a new window.
  for (Dialog* inner = inner_; inner != nullptr; inner = inner->inner_) {
    // If frame F owns A and A owns B, ending A leaves B owned by F.
    if (inner->owner_ == handle()) inner->owner_ = owner_;
    if (!inner->isVisible()) continue;
    inner->hide();
    inner->destroy();
    inner->show_over_owner();
  }
  withdraw(owner_);
}

void Dialog::show_over_owner() {
  // The owner is not made the parent, which would delete the dialog along with itself.
  if (const Frame* above = owner()) {
    setWindowIcon(above->windowIcon());
    // windowHandle() is null until the native window exists, and the transient parent should be
    // known before the window is shown.
    create();
    windowHandle()->setTransientParent(above->windowHandle());
  }
  show();
  activateWindow();
}

bool Dialog::take_key(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Escape: send(WM_CLOSE); return true;
    case Qt::Key_Tab: return move_to_tab_stop(key.modifiers() & Qt::ShiftModifier ? -1 : 1);
    case Qt::Key_Backtab: return move_to_tab_stop(-1);
    case Qt::Key_Return:
    // Without a focused control the cast in has_lines() gives null, so Enter still reaches the
    // default button.
    case Qt::Key_Enter: return !has_lines(focusWidget()) && press_default_button();
    case Qt::Key_Left:
    case Qt::Key_Up: return move_in_group(-1);
    case Qt::Key_Right:
    case Qt::Key_Down: return move_in_group(1);
    default: return press_mnemonic(key);
  }
}

bool Dialog::press_default_button() {
  return press_first(buttons_, [](const Button& button) { return button.isDefault(); });
}

bool Dialog::eventFilter(QObject* control, QEvent* event) {
  if (event->type() == QEvent::FocusIn) let_default_follow_focus();
  return Frame::eventFilter(control, event);
}

bool Dialog::press_mnemonic(const QKeyEvent& key) {
  const Qt::KeyboardModifiers held = key.modifiers() & (Qt::AltModifier | Qt::ControlModifier);
  // Alt+S presses the button marked S from anywhere, a bare S only where the focused control does
  // not take typing. With Ctrl held, neither does.
  const bool means_mnemonic = held == Qt::AltModifier || (!held && !takes_typing(focusWidget()));
  return means_mnemonic && press_first(buttons_, [&](const Button& button) {
           return button.has_mnemonic(key.key());
         });
}

bool Dialog::move_in_group(int step) {
  // False leaves the arrow to the field or list. Otherwise the key is used up, even when the group
  // has nowhere to go.
  if (takes_typing(focusWidget())) return false;
  for (const std::vector<QWidget*>& group : groups_) {
    const auto size = std::ssize(group);
    const auto from = std::find(group.begin(), group.end(), focusWidget()) - group.begin();
    if (from == size) continue;
    for (int distance = 1; distance < size; ++distance) {
      // Adding the size keeps the index from going negative: in a group of three, a step back from
      // 0 gives (0 + 3 - 1) % 3 = 2.
      QWidget* next = group[(from + size + distance * step) % size];
      if (!takes_focus(next)) continue;
      next->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return true;
}

// From a control without a tab stop too, such as one that an arrow key reached.
bool Dialog::move_to_tab_stop(int step) {
  const auto size = std::ssize(tab_order_);
  const auto found =
      std::ranges::find(tab_order_, focusWidget(), &std::pair<QWidget*, bool>::first);
  // Without a known start, the search begins just outside the list. With four controls, forward
  // gives (-1 + 4 + 1) % 4 = 0, the first, and backward (4 + 4 - 1) % 4 = 3, the last.
  const auto from = found == tab_order_.end() ? (step > 0 ? -1 : size) : found - tab_order_.begin();
  for (int distance = 1; distance <= size; ++distance) {
    const auto& [next, tab_stop] = tab_order_[(from + size + distance * step) % size];
    if (!tab_stop || !takes_focus(next)) continue;
    next->setFocus(Qt::TabFocusReason);
    return true;
  }
  return true;
}

void Dialog::give_first_focus() {
  const auto offer_focus = [this](QWidget* control) {
    // The first control to accept wins, as later offers find the focus taken. Fields and lists are
    // offered it before the preferred button.
    if (focusWidget() == nullptr && takes_focus(control)) control->setFocus();
  };
  for (const std::vector<QWidget*>& group : groups_) {
    for (QWidget* control : group) {
      if (takes_typing(control)) offer_focus(control);
    }
  }
  for (Button* button : buttons_) {
    if (button->preferred()) offer_focus(button);
  }
  // As after Tab, typing replaces what the field proposes.
  auto* field = qobject_cast<QLineEdit*>(focusWidget());
  if (field != nullptr && !field->hasSelectedText()) field->selectAll();
}

void Dialog::let_default_follow_focus() {
  const auto* focused = dynamic_cast<Button*>(focusWidget());
  for (Button* button : buttons_) {
    button->setDefault(focused != nullptr ? button == focused : button->preferred());
  }
}

}  // namespace host
