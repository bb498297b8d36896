#include "queues.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "host/display.h"
#include "host/loop.h"
#include "last_error.h"
#include "registry.h"

namespace pm {
namespace {

constexpr u32 kDefaultQueueSize = 64;

// Other processes cannot wake Qt's event loop, so a thread listens for the queue's bell and does.
class BellListener {
 public:
  explicit BellListener(host::SharedSignal& bell)
      : bell_(bell), thread_(&BellListener::listen, this) {}

  ~BellListener() {
    stopping_ = true;
    bell_.notify_all();
    thread_.join();
  }

 private:
  void listen() {
    for (u32 seen = bell_.state(); !stopping_; seen = bell_.state()) {
      host::wake_loop();
      bell_.wait(seen);
    }
  }

  host::SharedSignal& bell_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

std::atomic<HAB> last_anchor = 0;
thread_local HAB own_anchor = 0;
thread_local HMQ own_queue = 0;
BellListener* listener = nullptr;  // while the display's thread has a queue

Queue* add_queue(Registry& all, u32 size) {
  const std::scoped_lock lock(all.lock);
  Queue* queue = all.queues.add([](const Queue& old) { return !cp::process_lives(old.process); });
  if (queue == nullptr) return nullptr;
  queue->process = cp::this_process();
  queue->size = size == 0 ? kDefaultQueueSize : std::min(size, Queue::kMaxSize);
  return queue;
}

}  // namespace

HAB this_anchor() { return own_anchor; }

HMQ this_queue() { return own_queue; }

std::optional<QMSG> take_posted_message() {
  if (own_queue == 0) return std::nullopt;
  const std::scoped_lock lock(registry()->lock);
  Queue& queue = *registry()->queues.find(own_queue);
  if (queue.taken == queue.posted) return std::nullopt;
  return queue.messages[queue.taken++ % Queue::kMaxSize];
}

}  // namespace pm

HAB WinInitialize(u32 /*options*/) {
  if (pm::own_anchor == 0) pm::own_anchor = ++pm::last_anchor;
  return pm::own_anchor;
}

bool WinTerminate(HAB anchor) {
  if (anchor == 0 || anchor != pm::own_anchor) return pm::fail(PMERR_INVALID_HAB);
  if (pm::own_queue != 0) WinDestroyMsgQueue(pm::own_queue);
  pm::own_anchor = 0;
  return true;
}

HMQ WinCreateMsgQueue(HAB anchor, u32 size) {
  if (anchor == 0 || anchor != pm::own_anchor) return pm::fail<HMQ>(PMERR_INVALID_HAB);
  if (pm::own_queue != 0) return pm::fail<HMQ>(PMERR_QUEUE_EXISTS);
  if (!host::connect_display()) {
    std::fprintf(stderr, "%s: cannot open the display\n", program_invocation_short_name);
    return pm::fail<HMQ>(PMERR_NO_DISPLAY);
  }
  pm::Queue* queue = pm::registry() != nullptr ? pm::add_queue(*pm::registry(), size) : nullptr;
  if (queue == nullptr) return pm::fail<HMQ>(PMERR_NO_RESOURCES);
  if (host::on_display_thread()) pm::listener = new pm::BellListener(queue->bell);
  pm::own_queue = queue->handle;
  return pm::own_queue;
}

bool WinDestroyMsgQueue(HMQ queue) {
  if (queue == 0 || queue != pm::own_queue) return pm::fail(PMERR_INVALID_HMQ);
  if (host::on_display_thread()) delete std::exchange(pm::listener, nullptr);
  pm::own_queue = 0;

  pm::Registry& all = *pm::registry();
  const std::scoped_lock lock(all.lock);
  all.queues.remove(queue);
  all.senders.notify_all();
  return true;
}

u32 WinQueryWindowULong(HWND window, WindowWord /*which*/) {
  pm::Registry* all = pm::registry();
  if (all == nullptr) return 0;
  const std::scoped_lock lock(all->lock);
  const pm::Queue* queue = all->queue_of(window);
  return queue != nullptr ? queue->handle : pm::fail<HMQ>(PMERR_INVALID_HWND);
}

bool WinPostMsg(HWND window, u32 message, MPARAM mp1, MPARAM mp2) {
  pm::Registry* all = pm::registry();
  if (all == nullptr) return false;
  std::unique_lock lock(all->lock);
  pm::Queue* queue = all->queue_of(window);
  if (queue == nullptr) return pm::fail(PMERR_INVALID_HWND);
  if (queue->posted - queue->taken == queue->size) return pm::fail(PMERR_QUEUE_FULL);
  queue->messages[queue->posted % pm::Queue::kMaxSize] = {window, message, mp1, mp2};
  ++queue->posted;
  pm::unlock_and_wake(lock, *queue);
  return true;
}
