#pragma once

#include <string>

#include "kit/resources.h"
#include "pm/messages.h"

namespace kit {

// The one application object of a process. It lives on the thread that owns the message queue.
class App {
 public:
  App(HAB anchor, HMQ queue, const Resources& resources);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  virtual ~App();

  // The program's body.
  virtual void Start() = 0;

  // Runs the message loop until Quit is called or the last top-level window is closed.
  void Exec();

  // Ends the message loop, and the loops of the dialogs inside it, once their handlers return.
  static void Quit();

  HAB anchor() const { return anchor_; }

 private:
  HAB anchor_;
};

// A moveable message box without an owner; `type` and the result are those of WinMessageBox.
u32 MessBox(const std::string& caption, const std::string& text, u32 type);

}  // namespace kit
