// Message loops of the display's thread. They nest: a handler may run one of its own.
#pragma once

namespace host {

// Handles the thread's sent and posted messages and Qt's events.
class Loop {
 public:
  // Returns once `end` or `quit_loops` has been called, even if that was before.
  void run();
  // The loop takes no further message; those that wait are left to the loop around it.
  void end();
  bool ended() const { return ended_; }

 private:
  bool ended_ = false;
};

// Ends every loop when the handlers that run inside it have returned. It holds for new loops too,
// until the outermost has ended.
void quit_loops();

// Makes a loop that sleeps look at the queue. Any thread may call it.
void wake_loop();

}  // namespace host
