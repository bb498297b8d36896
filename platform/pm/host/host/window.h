#pragma once

#include "pm/messages.h"

namespace host {

// Something that has a window handle, and so gets messages. It is made, used and destroyed on the
// display's thread; its handle is 0 when that has no queue or the root no room for another window.
class Window {
 public:
  Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND handle() const { return handle_; }

  virtual MRESULT procedure(const QMSG& message) = 0;

  // Null unless the window is one of the calling thread's.
  static Window* find(HWND handle);

  // Calls the procedure of the message's window; 0 when that is gone.
  static MRESULT deliver(const QMSG& message);

 private:
  HWND handle_;
};

}  // namespace host
