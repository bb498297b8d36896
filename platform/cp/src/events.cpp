/*
 * Keeps each event as a counter in a table slot, whose lowest bit tells whether the event is
 * posted. Posting sets that bit and wakes the waiters, and resetting adds one to clear it. A
 * waiter compares the counter with the value it first saw, so it notices a post even when a reset
 * follows at once. Opening and closing go through the object table, while posting, resetting and
 * waiting only check that the handle is open.
 */
#include "arena.h"
#include "cp/semaphores.h"
#include "futex.h"
#include "host/sync.h"
#include "semaphores.h"
#include "thread_control.h"

using namespace cp;

namespace {

struct Event {
  std::atomic<u64> phase;  // counts posts and resets, so it is odd while posted
  host::SharedSignal changed;
};

bool is_posted(u64 phase) { return phase % 2 != 0; }

Event& event_at(u32 index) { return table_in<Event[kMaxObjects]>(Region::kEvents)[index]; }

Event* open_event(HEV handle) {
  return is_open(handle, Kind::kEvent) ? &event_at(index_of(handle)) : nullptr;
}

}  // namespace

bool cp::post_event(u32 index) {
  const Unstoppable unstoppable;
  Event& event = event_at(index);
  // Phase 4 becomes 5, while 5 stays 5, so a repeated post leaves the count alone and is told
  // apart only by the earlier value.
  const u64 before = event.phase.fetch_or(1);
  event.changed.notify_all();  // in any case: an earlier poster may have died at this point
  return !is_posted(before);
}

APIRET DosCreateEventSem(const char* name, HEV* event, bool posted) {
  return create_semaphore(Kind::kEvent, name, event,
                          [&](u32 index) { event_at(index).phase = posted ? 1 : 0; });
}

APIRET DosOpenEventSem(const char* name, HEV* event) {
  if (event == nullptr) return ERROR_INVALID_PARAMETER;
  const std::optional<Name> parsed = parse_name(name, kSemaphorePrefix);
  if (!parsed) return ERROR_INVALID_NAME;
  ObjectTable table;
  // Without a name, the handle passed in through event is the one to open.
  if (name == nullptr) {
    return table && table.open(*event, Kind::kEvent) ? NO_ERROR : ERROR_INVALID_HANDLE;
  }
  const Handle found = table ? table.find(*parsed) : 0;
  if (found == 0 || !table.open(found, Kind::kEvent)) return ERROR_SEM_NOT_FOUND;
  *event = found;
  return NO_ERROR;
}

APIRET DosCloseEventSem(HEV event) {
  ObjectTable table;
  Event* open = open_event(event);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  table.close(event);
  open->changed.notify_all();  // this process's waiters have nothing left to wait for
  return NO_ERROR;
}

APIRET DosPostEventSem(HEV event) {
  if (!is_open(event, Kind::kEvent)) return ERROR_INVALID_HANDLE;
  return post_event(index_of(event)) ? NO_ERROR : ERROR_ALREADY_POSTED;
}

APIRET DosResetEventSem(HEV event) {
  Event* open = open_event(event);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  u64 phase = open->phase;
  // An odd phase is changed only by a reset, so a failed exchange means that another caller has
  // just reset the event.
  const bool reset = is_posted(phase) && open->phase.compare_exchange_strong(phase, phase + 1);
  return reset ? NO_ERROR : ERROR_ALREADY_RESET;
}

APIRET DosWaitEventSem(HEV event, u32 timeout) {
  Event* open = open_event(event);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  const u64 phase = open->phase;
  if (is_posted(phase)) return NO_ERROR;
  const Deadline deadline = deadline_after(timeout);
  for (;;) {
    // Read before the checks below, so that a notification arriving after them ends the wait at
    // once instead of being missed.
    const u32 seen = open->changed.state();
    // A waiter that began at phase 4 returns at 5, and also at 6, when the event was posted and
    // reset before it woke.
    if (open->phase > phase) return NO_ERROR;
    if (!is_open(event, Kind::kEvent)) return ERROR_INVALID_HANDLE;
    if (open->changed.wait(seen, timeout_until(deadline)) == host::SharedSignal::Woken::kTimedOut) {
      return ERROR_TIMEOUT;
    }
  }
}
