// What shared tables are guarded and waited for with. Both lie in shared memory and cost no system
// call when nobody waits.
#pragma once

#include <atomic>
#include <cstddef>

#include "cp/processes.h"
#include "cp/semaphores.h"

namespace host {

// A lock for short changes, for use with std::scoped_lock. It is free again when its holder dies,
// and a thread is never suspended or ended by this layer while it holds one. That makes it the
// lock for a process's private data too, where an exit-list routine may need that data.
class SharedLock {
 public:
  SharedLock();
  void lock();
  void unlock();

 private:
  alignas(8) std::byte mutex_[48];
};

// Tells waiters that something has changed: read `state`, look at the thing, then `wait`.
class SharedSignal {
 public:
  enum class Woken { kSignalled, kTimedOut, kProcessEnded };

  u32 state() const;
  void notify_all();

  // Returns once notify_all has been called since `seen` was read, or `watched` has ended.
  Woken wait(u32 seen, u32 timeout = SEM_INDEFINITE_WAIT, cp::ProcessKey watched = cp::kNoProcess);

 private:
  std::atomic<u32> word_{0};
};

}  // namespace host
