#include "robust_mutex.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "thread_control.h"

namespace cp {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// An owner's death wakes one waiter. Should that one be dying too, the kernel passes the wake-up
// on, provided it knows which word the thread was waiting for.
void tell_kernel_awaited(std::atomic<u32>* word) {
  robust_list_head* head = nullptr;
  std::size_t size = 0;
  if (syscall(SYS_get_robust_list, 0, &head, &size) != 0 || head == nullptr) return;
  head->list_op_pending =
      word ? reinterpret_cast<robust_list*>(reinterpret_cast<char*>(word) - head->futex_offset)
           : nullptr;
}

}  // namespace

RobustMutex::RobustMutex() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&mutex_, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

bool RobustMutex::recover() { return pthread_mutex_consistent(&mutex_) == 0; }

bool RobustMutex::lock(Deadline deadline) {
  if (try_lock()) return true;
  while (sleep_while_owned(deadline)) {
    if (try_lock()) {
      word().fetch_or(FUTEX_WAITERS, kRelaxed);  // others may still sleep
      return true;
    }
  }
  return false;
}

bool RobustMutex::sleep_while_owned(Deadline deadline) {
  u32 seen = word().load(kRelaxed);
  if ((seen & FUTEX_TID_MASK) == 0) return true;
  if (!word().compare_exchange_strong(seen, seen | FUTEX_WAITERS, kRelaxed)) return true;
  allow_stops();
  tell_kernel_awaited(&word());
  const bool in_time = futex_wait(word(), seen | FUTEX_WAITERS, deadline);
  if (!in_time) tell_kernel_awaited(nullptr);  // otherwise try_lock does it
  hold_off_stops();
  return in_time;
}

}  // namespace cp
