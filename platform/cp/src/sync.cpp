#include "host/sync.h"

#include <algorithm>
#include <new>
#include <optional>

#include "process_watch.h"
#include "robust_mutex.h"
#include "thread_control.h"
#include "thread_table.h"

namespace host {
namespace {

// A signal's word counts notifications above this flag.
constexpr u32 kAwaited = 1;
constexpr u32 kNotification = 2;

// Most answers come sooner than this, and then cost no ProcessWatch.
constexpr u32 kUnwatchedWait = 20;

cp::RobustMutex& mutex_in(std::byte* storage) {
  return *std::launder(reinterpret_cast<cp::RobustMutex*>(storage));
}

// Sleeps at most once; false when the deadline is past.
bool sleep(std::atomic<u32>& word, u32 seen, cp::Deadline deadline) {
  u32 expected = seen;
  word.compare_exchange_strong(expected, seen | kAwaited);
  return cp::futex_wait(word, seen | kAwaited, deadline);
}

}  // namespace

SharedLock::SharedLock() {
  static_assert(sizeof(cp::RobustMutex) <= sizeof mutex_);
  new (mutex_) cp::RobustMutex;
}

void SharedLock::lock() {
  cp::this_thread();  // from now on it is ended before exit lists run
  cp::hold_off_stops();
  mutex_in(mutex_).lock();
}

void SharedLock::unlock() {
  mutex_in(mutex_).unlock();
  cp::allow_stops();
}

u32 SharedSignal::state() const { return word_ & ~kAwaited; }

void SharedSignal::notify_all() {
  if ((word_.fetch_add(kNotification) & kAwaited) != 0) {
    cp::futex_clear_and_wake_all(word_, kAwaited);
  }
}

SharedSignal::Woken SharedSignal::wait(u32 seen, u32 timeout, cp::ProcessKey watched) {
  cp::this_thread();
  const bool watching = watched != cp::kNoProcess;
  const cp::Deadline deadline = cp::deadline_after(timeout);
  const auto soon = [&] { return std::min(deadline, cp::deadline_after(kUnwatchedWait)); };

  const cp::Deadline first = watching ? soon() : deadline;
  while (timeout != 0 && state() == seen && sleep(word_, seen, first)) continue;
  if (state() != seen) return Woken::kSignalled;
  if (!watching) return Woken::kTimedOut;

  std::optional<cp::ProcessWatch> watch;
  for (;;) {
    const bool lives = cp::process_lives(watched);
    if (state() != seen) return Woken::kSignalled;  // it may have answered with its last breath
    if (!lives) return Woken::kProcessEnded;
    if (cp::Clock::now() >= deadline) return Woken::kTimedOut;
    if (!watch) watch.emplace(watched, word_);
    sleep(word_, seen, watch->started() ? deadline : soon());
  }
}

}  // namespace host
