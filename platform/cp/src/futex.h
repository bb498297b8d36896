// Sleeping on a word of memory, in this process or in the arena.
#pragma once

#include <atomic>
#include <chrono>

#include "base/types.h"

namespace cp {

// ThreadSanitizer holds a signal back until the thread next calls into it, so under it no
// interrupted system call may be restarted behind the caller's back.
#ifdef __SANITIZE_THREAD__
constexpr bool kSignalsAreHeldBack = true;
#else
constexpr bool kSignalsAreHeldBack = false;
#endif

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;
constexpr Deadline kNever = Deadline::max();

// `timeout` is in milliseconds, or SEM_INDEFINITE_WAIT.
Deadline deadline_after(u32 timeout);
u32 timeout_until(Deadline deadline);

// Sleeps if the word holds `value`. It may return for no reason; false once the deadline is past.
bool futex_wait(const std::atomic<u32>& word, u32 value, Deadline deadline = kNever);
void futex_wake_all(const std::atomic<u32>& word);
// Does both in one step, which the caller's death cannot split.
void futex_clear_and_wake_all(std::atomic<u32>& word, u32 bits);

}  // namespace cp
