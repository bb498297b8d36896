// What dialogs and message boxes share: the modal loop and the keyboard.
#pragma once

#include <QPushButton>
#include <string_view>
#include <utility>
#include <vector>

#include "host/frame.h"
#include "host/loop.h"

namespace host {

// A text in which ~ marks the mnemonic, in the form that Qt's buttons and labels take.
QString with_mnemonic(std::string_view text);

// A push button that sends its frame WM_COMMAND. Its mnemonic is left to the frame. While it has
// the focus a dotted frame lies around its text, so that a focused button never looks merely
// default.
class Button : public QPushButton {
 public:
  Button(Frame& frame, u32 id);

  void set_label(std::string_view text);
  bool has_mnemonic(int key) const;

  // The preferred button is the default one while no button of a dialog has the focus.
  void set_preferred(bool preferred);
  bool preferred() const { return preferred_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool preferred_ = false;
  QKeySequence mnemonic_;
};

// A frame that blocks its owner, and the owner's other dialogs, while it is up.
class Dialog : public Frame {
 public:
  // Without an owner among this thread's frames it belongs to the dialog or frame in front.
  explicit Dialog(HWND owner);

  // Null when it has none.
  Frame* owner() const { return find(owner_); }

  // Tab visits the tab stops in the order of their making; the arrow keys stay inside a group and
  // reach every control in it.
  void add_control(QWidget& control, bool starts_group, bool tab_stop);

  // Shows the dialog and runs its loop.
  void run();
  // Takes the dialog off the screen at once. Its loop handles no further message.
  void end();

  // Esc is WM_CLOSE, Enter the default button; mnemonics press buttons, and arrows leave them.
  bool take_key(const QKeyEvent& key) override;
  bool press_default_button();

 protected:
  bool eventFilter(QObject* control, QEvent* event) override;

 private:
  void show_over_owner();
  bool press_mnemonic(const QKeyEvent& key);
  bool move_in_group(int step);
  bool move_to_tab_stop(int step);
  void give_first_focus();
  void let_default_follow_focus();

  HWND owner_;
  Loop loop_;
  Dialog* inner_ = nullptr;  // whose loop runs inside this one's
  std::vector<std::vector<QWidget*>> groups_;
  std::vector<std::pair<QWidget*, bool>> tab_order_;  // every control, and whether it is a tab stop
  std::vector<Button*> buttons_;
};

}  // namespace host
