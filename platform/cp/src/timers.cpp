// One helper thread, started with the first timer, serves all the timers of the process.

#include <algorithm>
#include <map>
#include <mutex>

#include "cp/threads.h"
#include "futex.h"
#include "host/sync.h"
#include "object_table.h"
#include "thread_control.h"

using namespace cp;

namespace {

using Milliseconds = std::chrono::milliseconds;

struct Timer {
  HEV event;
  Deadline due;
  Milliseconds period;  // 0 for a timer that posts once
};

struct Timers {
  host::SharedLock lock;
  host::SharedSignal changed;
  std::map<HTIMER, Timer> running;
  HTIMER last_handle = 0;
  bool served = false;
};

Timers& timers() {
  static Timers* const all = [] {
    // In a forked child the helper thread is gone and the lock may have been held by a lost
    // thread, so the state is built anew over the old.
    pthread_atfork(nullptr, nullptr, [] { new (&timers()) Timers; });
    return new Timers;
  }();
  return *all;
}

// Posts the timers that are due, and tells when the next one is.
Deadline post_due_timers() {
  const std::scoped_lock lock(timers().lock);
  const Deadline now = Clock::now();
  Deadline next = kNever;
  std::erase_if(timers().running, [&](const auto& entry) {
    const Timer& timer = entry.second;
    if (timer.due > now) return false;
    DosPostEventSem(timer.event);
    return timer.period.count() == 0;
  });
  for (auto& [handle, timer] : timers().running) {
    // Skips missed turns: due at 100 with period 30, at 170 it moves by 30 * (70 / 30 + 1) = 90 to
    // 190. The period is not 0 here, as single timers that were due have just been erased.
    if (timer.due <= now) timer.due += timer.period * ((now - timer.due) / timer.period + 1);
    next = std::min(next, timer.due);
  }
  return next;
}

void* serve(void* /*unused*/) {
  stay_out_of_table();
  for (;;) {
    // Read before the due times are worked out, so that a timer added in between is noticed as a
    // change and not slept through.
    const u32 seen = timers().changed.state();
    timers().changed.wait(seen, timeout_until(post_due_timers()));
  }
}

APIRET start(u32 delay, u32 period, HEV event, HTIMER* timer) {
  if (timer == nullptr) return ERROR_INVALID_PARAMETER;
  if (!is_open(event, Kind::kEvent)) return ERROR_TS_SEMHANDLE;
  Timers& all = timers();
  const std::scoped_lock lock(all.lock);
  // A failed start leaves this false, and the next request tries again.
  all.served = all.served || start_helper(serve, nullptr);
  if (!all.served) return ERROR_NOT_ENOUGH_MEMORY;
  *timer = ++all.last_handle;
  all.running[*timer] = {event, Clock::now() + Milliseconds(delay), Milliseconds(period)};
  all.changed.notify_all();
  return NO_ERROR;
}

}  // namespace

APIRET DosAsyncTimer(u32 milliseconds, HEV event, HTIMER* timer) {
  return start(milliseconds, 0, event, timer);
}

APIRET DosStartTimer(u32 milliseconds, HEV event, HTIMER* timer) {
  // A period of 0 would mark a timer that posts once, so it is raised to 1.
  return start(milliseconds, std::max(milliseconds, 1U), event, timer);
}

APIRET DosStopTimer(HTIMER timer) {
  // Posting happens under this lock too, so a stopped timer posts no more once this returns.
  const std::scoped_lock lock(timers().lock);
  return timers().running.erase(timer) != 0 ? NO_ERROR : ERROR_TS_HANDLE;
}
