// Messages whose sender waits for the answer.

#include <mutex>

#include "host/window.h"
#include "last_error.h"
#include "queues.h"
#include "registry.h"

namespace pm {
namespace {

// The answer, or 0 once none can come; nothing while it still may.
std::optional<MRESULT> collect_answer(Registry& all, const Sending& sending) {
  const std::scoped_lock lock(all.lock);
  const bool answered = sending.state == Sending::State::kAnswered;
  // The window is looked up anew at each check, so the wait also ends when the window is destroyed
  // or its process dies.
  if (!answered && all.queue_of(sending.message.hwnd) != nullptr) return std::nullopt;
  all.sendings.remove(sending.handle);
  return answered ? sending.answer : fail<MRESULT>(PMERR_INVALID_HWND);
}

// Serves what is sent to this thread while it waits, because the receiver may send a message back
// before it answers. Otherwise both would wait for each other.
MRESULT await_answer(Registry& all, const Sending& sending, cp::ProcessKey receiver) {
  for (;;) {
    // Taken before the checks, so that a notification between them and the wait still counts as
    // new.
    const u32 seen = all.senders.state();
    if (const std::optional<MRESULT> answer = collect_answer(all, sending)) return *answer;
    if (!serve_sent_message()) all.senders.wait(seen, SEM_INDEFINITE_WAIT, receiver);
  }
}

MRESULT send(Registry& all, const QMSG& message) {
  std::unique_lock lock(all.lock);
  Queue* queue = all.queue_of(message.hwnd);
  if (queue == nullptr) return fail<MRESULT>(PMERR_INVALID_HWND);
  // The thread cannot wait for itself, so it calls the procedure directly. The lock goes first,
  // since the procedure may send messages or destroy windows, which takes it again.
  if (queue->handle == this_queue()) {
    lock.unlock();
    return host::Window::deliver(message);
  }

  Sending* sending =
      all.sendings.add([](const Sending& old) { return !cp::process_lives(old.sender); });
  if (sending == nullptr) return fail<MRESULT>(PMERR_NO_RESOURCES);
  sending->sender = cp::this_process();
  sending->message = message;
  sending->queue = queue->handle;
  const cp::ProcessKey receiver = queue->process;

  // The receiver is in its loop, or waits for an answer itself.
  unlock_and_wake(lock, *queue);
  all.senders.notify_all();
  return await_answer(all, *sending, receiver);
}

}  // namespace

bool serve_sent_message() {
  if (this_queue() == 0) return false;
  Registry& all = *registry();
  std::unique_lock lock(all.lock);
  Sending* waiting = all.sendings.find_if([](const Sending& each) {
    return each.queue == this_queue() && each.state == Sending::State::kWaiting;
  });
  if (waiting == nullptr) return false;
  // Keeps a nested call, made while the procedure runs, from serving the same message twice.
  waiting->state = Sending::State::kBeingServed;
  // A copy, because without the lock the sender may remove the entry and another may take its
  // slot. The old handle then finds nothing and the answer is dropped.
  const Sending served = *waiting;

  lock.unlock();
  const MRESULT answer = host::Window::deliver(served.message);
  lock.lock();

  // The sender may have left meanwhile.
  if (Sending* sending = all.sendings.find(served.handle)) {
    sending->answer = answer;
    sending->state = Sending::State::kAnswered;
    all.senders.notify_all();
  }
  return true;
}

}  // namespace pm

MRESULT WinSendMsg(HWND window, u32 message, MPARAM mp1, MPARAM mp2) {
  pm::Registry* all = pm::registry();
  return all != nullptr ? pm::send(*all, {window, message, mp1, mp2}) : 0;
}
