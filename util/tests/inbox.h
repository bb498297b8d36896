#pragma once

#include <utility>
#include <vector>

#include "support/user.h"

// A window that keeps the messages it gets, and answers each with its mp1.
class Inbox : public host::Window {
 public:
  MRESULT procedure(const QMSG& message) override {
    messages_.push_back(message);
    return message.mp1;
  }

  // Reads the thread's queue up to now, and gives what has come since the last call.
  std::vector<QMSG> take() {
    EXPECT_TRUE(WinPostMsg(handle(), WM_QUIT, 0, 0));
    host::Loop().run();
    return std::exchange(messages_, {});
  }

 private:
  std::vector<QMSG> messages_;
};

inline auto IsMessage(u32 number, MPARAM mp1 = 0, MPARAM mp2 = 0) {
  return testing::FieldsAre(testing::_, number, mp1, mp2);
}
