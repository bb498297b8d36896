// Windows and their events. All of the kit is used on the application's thread only.
#pragma once

#include <memory>
#include <string>

#include "kit/drawing.h"
#include "kit/geometry.h"
#include "kit/resources.h"
#include "pm/desktop.h"
#include "pm/messages.h"

namespace kit {

class HelpDisplay;

struct Event {
  u32 message;
  MPARAM mp1;
  MPARAM mp2;
};

// Turns a window's messages into calls of its handlers.
class EventContext {
 public:
  EventContext(const EventContext&) = delete;
  EventContext& operator=(const EventContext&) = delete;
  virtual ~EventContext() = default;

  // Every message of the window passes here first. For a key or a list's event the result is TRUE
  // unless it was handed on to Default.
  virtual MRESULT Dispatch(const Event& event);
  // What happens to a message that no handler takes.
  virtual MRESULT Default(const Event& event);

  // A key that is not handed on to Default goes no further.
  virtual void KeyDown(const Event& event);
  // A width or height that this handler puts up again is the window's least from then on.
  virtual void ReSize(Dimension canvas);
  // The canvas is empty and must be drawn anew.
  virtual void Expose();
  // The user asks to close the window, which happens only when this gives true.
  virtual bool QueryClose();
  // An accelerator was pressed.
  virtual void MenuCommand(u32 command);
  virtual void ButtonClick(u32 id);
  // A line was double-clicked, or Enter pressed on it. Unless this is overridden, Enter presses the
  // default button.
  virtual void ListBoxClk(u32 id);
  // The user changed the selection.
  virtual void ListBoxSel(u32 id);
  // F1 was pressed. Unless this is overridden a control asks its dialog, and a dialog its owner.
  virtual void HelpRequest(const Event& event);

 protected:
  EventContext() = default;

 private:
  // Calls a handler, and tells whether it kept the event from Default.
  template <typename Handler>
  bool keeps_event(Handler handler);

  bool handed_on_ = false;
};

// A system mouse pointer.
class Pointer {
 public:
  constexpr explicit Pointer(u32 which) : which_(which) {}
  HPOINTER Handle() const { return WinQuerySysPointer(HWND_DESKTOP, which_); }

 private:
  u32 which_;
};

// A window with a frame, and a canvas inside it.
class Window : public EventContext {
 public:
  ~Window() override;

  MRESULT Default(const Event& event) override;

  // The frame's handle; what is posted or sent to it arrives at Dispatch.
  HWND Handle() const;

  void SetCaption(const std::string& caption);
  void SetPointer(const Pointer& pointer);
  void SetFocus();
  void Hide();

  Dimension CanvasRect() const;
  // The room that a text takes in the window's font.
  Dimension TextSize(const std::string& text) const;

  // What is drawn stays until the next Expose, and may be drawn at any time.
  void Draw(const TextObject& text);
  void Draw(const BitmapObject& bitmap);
  void Draw(const RectangleObject& rectangle);

  struct Native;
  Native& native() const { return *native_; }

 protected:
  explicit Window(std::unique_ptr<Native> native);

 private:
  std::unique_ptr<Native> native_;
};

// The controls that a top-level window's frame may have.
enum : u32 {
  FCF_SYSMENU = 0x02,
  FCF_SIZEBORDER = 0x08,
  FCF_MINBUTTON = 0x10,
  FCF_MAXBUTTON = 0x20
};

class TopAppWindow : public Window {
 public:
  TopAppWindow();

  MRESULT Default(const Event& event) override;

  // Before Show.
  void EnableFrameControls(u32 controls);
  // Makes this the help instance's active window.
  void EnableHelp(HelpDisplay& help);
  void SetIcon(u32 image_id);
  // The table's keys arrive at MenuCommand, whichever control has the focus.
  void SetAccel(u32 table_id);

  // The frame's place on the screen. A new size leaves the lower left corner where it is.
  Point GetPosition() const;
  Dimension GetSize() const;
  void ChangePosition(Point position);
  void ChangeSize(Dimension size);
  bool IsMinimized() const;

  void Show();

 private:
  u32 frame_controls_ = 0;
};

// A modal dialog. Esc asks to close it, as the system menu's Close does.
class DialogWindow : public Window {
 public:
  // From a template of the application's table.
  DialogWindow(Window& owner, u32 template_id);
  // From a library's own template.
  DialogWindow(HWND owner, const DialogTemplate& layout);

  MRESULT Default(const Event& event) override;

  // Shows the dialog and runs its loop until it is ended.
  void Show();
  // Takes the dialog off the screen at once. Its loop handles no further message.
  void EndDlg(i32 result);
  // The end value; 0 when the dialog was closed or the application told to quit.
  i32 Result() const { return result_; }

 private:
  Point position_;
  i32 result_ = 0;
};

}  // namespace kit
