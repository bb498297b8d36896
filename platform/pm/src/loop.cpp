#include "host/loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>

#include "base/scope_exit.h"
#include "hooks.h"
#include "host/window.h"
#include "queues.h"

namespace host {
namespace {

// How long a stream of messages may keep input and painting waiting.
constexpr std::chrono::milliseconds kTimeSlice{10};

int depth = 0;
bool quitting = false;

// False when the queue is empty.
bool handle_posted_message() {
  std::optional<QMSG> message = pm::take_posted_message();
  if (!message) return false;
  if (pm::run_input_hooks(&*message)) return true;
  if (message->msg == WM_QUIT) {
    quit_loops();
  } else {
    Window::deliver(*message);
  }
  return true;
}

}  // namespace

void Loop::run() {
  ++depth;
  const ScopeExit leave([] {
    if (--depth == 0) quitting = false;
    // This loop may have used up a wake-up whose message is left to the one around it.
    wake_loop();
  });

  QDeadlineTimer slice(kTimeSlice);
  while (!ended_ && !quitting) {
    const bool overdue = slice.hasExpired();
    if (!overdue && (pm::serve_sent_message() || handle_posted_message())) continue;
    QCoreApplication::processEvents(overdue ? QEventLoop::AllEvents
                                            : QEventLoop::WaitForMoreEvents);
    slice.setRemainingTime(kTimeSlice);
  }
}

void Loop::end() {
  ended_ = true;
  wake_loop();
}

void quit_loops() {
  quitting = true;
  wake_loop();
}

void wake_loop() { QCoreApplication::eventDispatcher()->wakeUp(); }

}  // namespace host
