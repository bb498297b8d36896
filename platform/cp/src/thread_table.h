// The threads of this process that have used the layer. A thread's place in the table is its id.
#pragma once

#include <atomic>
#include <span>

#include "cp/threads.h"

namespace cp {

constexpr TID kFirstThread = 1;

struct Thread {
  static constexpr u32 kStarting = ~0U;

  std::atomic<u32> host_id;  // 0 while the place is free
  std::atomic<u32> doomed;   // the host id of the thread here that has been told to end
};

// Enters the calling thread at its first call.
Thread& this_thread();

// The calling thread's host id while it is entered, else 0. Every mutex request reads it.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local u32 entered_host_id;

// Enters the thread like this_thread, and costs no call once it is entered.
inline u32 this_host_id() {
  if (const u32 id = entered_host_id; id != 0) return id;
  this_thread();
  return entered_host_id;
}

// Null for a thread that has not been entered.
Thread* this_thread_if_entered();

// 0 for a thread that has no place.
TID id_of(const Thread& thread);
Thread* find_thread(TID id);
Thread* find_host_thread(u32 host_id);
std::span<Thread> thread_places();

// A place for a thread that is about to start, and that then occupies it. Null when all are taken.
Thread* reserve_place();
void occupy(Thread& place);

// Lets the calling thread use the layer without an id.
void stay_out_of_table();
// Gives up the calling thread's place, mutexes and critical section. Fit for a signal handler.
void leave_table();

}  // namespace cp
