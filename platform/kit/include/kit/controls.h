// Controls. One made from a dialog and an id is bound to that item of the dialog's template.
// Lengths count bytes of the code page, and a field accepts nothing that the code page cannot hold.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/window.h"

namespace kit {

class Control {
 public:
  Control(DialogWindow& dialog, u32 id);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  ~Control();

  void SetText(const std::string& text);
  void Enable(bool enabled = true);
  void Disable() { Enable(false); }
  void SetFocus();

  // The position counts from the outer corner of a dialog's border, which lies 4 pels to the left
  // of its canvas and 4 below.
  Point GetPosition() const;
  Dimension GetSize() const;

  struct Native;
  Native& native() const { return *native_; }

 protected:
  explicit Control(std::unique_ptr<Native> native);

 private:
  std::unique_ptr<Native> native_;
};

class FixedText : public Control {
 public:
  using Control::Control;
};

class PushButton : public Control {
 public:
  using Control::Control;
  // A new button, which keeps its place from the canvas's lower left corner.
  PushButton(TopAppWindow& window, u32 id, Point position, Dimension size, const std::string& text);

  // Whether the button has the style BS_DEFAULT.
  bool IsDefault() const;
  void SetDefault(bool is_default);
};

class Edit : public Control {
 public:
  using Control::Control;

  // Lines end in CR LF.
  std::string GetText() const;
  // Also cuts the text that the field holds.
  void SetTextLimit(u32 length);
};

class SingleLineEdit : public Edit {
 public:
  using Edit::Edit;

  // Selects that many characters from the start, or all there are.
  void Select(u32 count);
};

// Wraps words, and leaves Tab to the dialog.
class MultiLineEdit : public Edit {
 public:
  using Edit::Edit;
};

class ListBox : public Control {
 public:
  using Control::Control;

  static constexpr i32 kEnd = -1;   // as a position
  static constexpr i32 kNone = -1;  // as an index

  enum Style : u32 { kUnsorted = 0, kSortAscending = 1 };
  // In a sorted list every new line finds its own position.
  void SetStdStyle(Style style);

  // Gives the index of the new line.
  i32 AddString(const std::string& text, i32 position = kEnd);
  void DelString(i32 index);
  i32 GetCount() const;

  i32 GetCurrentIndex() const;
  std::string GetCurrentString() const;
  void ChangeCurrentIndex(i32 index);
};

// A click, or the space bar, selects or deselects a line.
class MultiSelListBox : public ListBox {
 public:
  using ListBox::ListBox;

  // In ascending order.
  std::vector<i32> GetSelection() const;
  void ClearSelection();
  void Select(i32 index);
};

// Takes the key and help events of one control, which must outlive it.
class ControlWindow : public EventContext {
 public:
  explicit ControlWindow(Control& control);
  ~ControlWindow() override;

  MRESULT Default(const Event& event) override;

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace kit
