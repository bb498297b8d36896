/*
 * Looks up queues and windows in the shared tables, treats a queue whose process has died as gone,
 * and wakes a queue's thread in its own process or another.
 */
#include "registry.h"

#include "cp/memory.h"
#include "host/loop.h"
#include "last_error.h"

namespace pm {

Queue* Registry::live_queue(HMQ handle) {
  Queue* queue = queues.find(handle);
  return queue != nullptr && cp::process_lives(queue->process) ? queue : nullptr;
}

Queue* Registry::queue_of(HWND window) {
  const WindowEntry* entry = windows.find(window);
  return entry != nullptr ? live_queue(entry->queue) : nullptr;
}

Registry* registry() {
  static auto* const shared = cp::shared_data<Registry>("PLATPM");
  return shared != nullptr ? shared : fail<Registry*>(PMERR_NO_RESOURCES);
}

// Ownership is read before the unlock, because afterwards the queue's entry may change.
void unlock_and_wake(std::unique_lock<host::SharedLock>& lock, Queue& queue) {
  const bool is_own = queue.process == cp::this_process();
  lock.unlock();
  if (is_own) {
    host::wake_loop();
  } else {
    queue.bell.notify_all();
  }
}

}  // namespace pm
