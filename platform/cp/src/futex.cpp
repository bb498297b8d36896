/*
 * Wraps the host's futex call for waiting on and waking 32-bit words, and turns timeouts into
 * deadlines and back, so that a repeated wait does not start its time afresh.
 */
#include "futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "cp/semaphores.h"

namespace cp {

using std::chrono::milliseconds;

Deadline deadline_after(u32 timeout) {
  return timeout == SEM_INDEFINITE_WAIT ? kNever : Clock::now() + milliseconds(timeout);
}

u32 timeout_until(Deadline deadline) {
  if (deadline == kNever) return SEM_INDEFINITE_WAIT;
  // Rounded up, so that 0.2 ms left gives 1 and not a wait of 0; a deadline already past gives 0.
  return std::max<i64>(std::chrono::ceil<milliseconds>(deadline - Clock::now()).count(), 0);
}

// False only on a timeout. A changed word or a signal also gives true, so callers must check their
// condition again.
bool futex_wait(const std::atomic<u32>& word, u32 value, Deadline deadline) {
  constexpr i64 kSecond = std::nano::den;
  const i64 nanoseconds = std::chrono::nanoseconds(deadline.time_since_epoch()).count();
  const timespec until{nanoseconds / kSecond, nanoseconds % kSecond};
  const bool timed = deadline != kNever || kSignalsAreHeldBack;  // timed waits are not restarted
  return syscall(SYS_futex, &word, FUTEX_WAIT_BITSET, value, timed ? &until : nullptr, nullptr,
                 FUTEX_BITSET_MATCH_ANY) == 0 ||
         errno != ETIMEDOUT;
}

void futex_wake_all(const std::atomic<u32>& word) {
  syscall(SYS_futex, &word, FUTEX_WAKE, INT_MAX);
}

void futex_clear_and_wake_all(std::atomic<u32>& word, u32 bits) {
  // One call clears the bits and wakes the waiters, leaving no gap between the two in which the
  // thread could be ended.
  syscall(SYS_futex, &word, FUTEX_WAKE_OP, INT_MAX, nullptr, &word,
          FUTEX_OP(FUTEX_OP_ANDN, bits, FUTEX_OP_CMP_EQ, 0));
}

}  // namespace cp
