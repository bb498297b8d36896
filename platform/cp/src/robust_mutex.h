#pragma once

#include <pthread.h>

#include "futex.h"

namespace cp {

// A process-shared mutex that the kernel frees when its owner dies. The C library takes and
// releases it. Waiting is done here, so that it runs on the steady clock and the waiter can be
// suspended or ended.
class RobustMutex {
 public:
  RobustMutex();

  bool try_lock();
  // The caller must be Unstoppable; that is lifted while it sleeps.
  bool lock(Deadline deadline = kNever);
  void unlock();

  // The host's id of the owning thread, or 0.
  u32 owner() const;

 private:
  std::atomic<u32>& word() const;
  bool sleep_while_owned(Deadline deadline);

  mutable pthread_mutex_t mutex_;
};

}  // namespace cp
