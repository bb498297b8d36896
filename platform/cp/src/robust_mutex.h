#pragma once

#include <linux/futex.h>
#include <pthread.h>

#include <cerrno>

#include "futex.h"

namespace cp {

// A process-shared mutex that the kernel frees when its owner dies. The C library takes and
// releases it. Waiting is done here, so that it runs on the steady clock and the waiter can be
// suspended or ended. Taking a free mutex and releasing an unawaited one are inline, as every
// mutex request does both.
class RobustMutex {
 public:
  RobustMutex();

  bool try_lock() {
    const int result = pthread_mutex_trylock(&mutex_);
    return result == 0 || (result == EOWNERDEAD && recover());
  }
  // The caller must be Unstoppable; that is lifted while it sleeps.
  bool lock(Deadline deadline = kNever);
  void unlock() {
    const bool awaited = (word().load(std::memory_order_relaxed) & FUTEX_WAITERS) != 0;
    pthread_mutex_unlock(&mutex_);
    // That woke one waiter, which may be stopped before it takes its turn.
    if (awaited) futex_wake_all(word());
  }

  // The host's id of the owning thread, or 0.
  u32 owner() const { return word().load(std::memory_order_relaxed) & FUTEX_TID_MASK; }

 private:
  // The layout of this word is the kernel's: the owner's id and two flags.
  std::atomic<u32>& word() const {
    return reinterpret_cast<std::atomic<u32>&>(mutex_.__data.__lock);
  }
  // Takes over from an owner that died.
  bool recover();
  bool sleep_while_owned(Deadline deadline);

  mutable pthread_mutex_t mutex_;
};

}  // namespace cp
