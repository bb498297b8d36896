/*
 * Gives threads numbered places in a fixed array and finds them again by id or by host id. A place
 * is free while its host id is 0, reserved while it is kStarting, and in use once its own thread
 * has written its id there. The thread reaches its place through a thread-local pointer, which a
 * key destructor clears at its end.
 */
#include "thread_table.h"

#include <pthread.h>
#include <unistd.h>

#include "futex.h"
#include "semaphores.h"
#include "thread_control.h"

namespace cp {
namespace {

constexpr TID kMaxThreads = 4095;

// Place 0 is shared by the threads that have none.
constinit Thread places[kMaxThreads + 1];
[[gnu::tls_model("initial-exec")]] constinit thread_local Thread* own_place = nullptr;

// The child of a fork has just the forking thread, under a new host id, so it must enter again.
void keep_only_forking_thread() {
  for (Thread& place : thread_places()) {
    if (place.host_id != 0) place.host_id = 0;
  }
  entered_host_id = 0;
  own_place = nullptr;
}

pthread_key_t make_end_hook() {
  pthread_key_t key{};
  pthread_key_create(&key, [](void*) { leave_table(); });
  pthread_atfork(nullptr, nullptr, keep_only_forking_thread);
  return key;
}

}  // namespace

[[gnu::tls_model("initial-exec")]] constinit thread_local u32 entered_host_id = 0;

Thread& this_thread() {
  if (own_place == nullptr) {
    // The process's first thread has the process id as its thread id, and takes place 1 without
    // reserving it.
    Thread* place = gettid() == getpid() ? &places[kFirstThread] : reserve_place();
    if (place == nullptr) {
      stay_out_of_table();
    } else {
      occupy(*place);
    }
  }
  return *own_place;
}

Thread* this_thread_if_entered() { return own_place; }

TID id_of(const Thread& thread) { return &thread - places; }

Thread* find_thread(TID id) {
  if (id == kFirstThread) places[id].host_id = getpid();  // it need not have used the layer
  if (id == 0 || id > kMaxThreads) return nullptr;
  const u32 host_id = places[id].host_id;
  return host_id != 0 && host_id != Thread::kStarting ? &places[id] : nullptr;
}

Thread* find_host_thread(u32 host_id) {
  for (Thread& place : thread_places()) {
    if (place.host_id == host_id) return &place;
  }
  return nullptr;
}

std::span<Thread> thread_places() { return std::span(places).subspan(kFirstThread); }

Thread* reserve_place() {
  for (Thread& place : std::span(places).subspan(kFirstThread + 1)) {
    // The exchange lets one of several creators win a free place.
    if (u32 free = 0; place.host_id.compare_exchange_strong(free, Thread::kStarting)) {
      place.doomed = 0;
      return &place;
    }
  }
  return nullptr;
}

void occupy(Thread& place) {
  // A stop halfway would leave the place half filled.
  const Unstoppable unstoppable;
  static const pthread_key_t end_hook = make_end_hook();
  pthread_setspecific(end_hook, &place);
  own_place = &place;
  place.host_id = entered_host_id = gettid();
  // Wakes the creator that waits in DosCreateThread for kStarting to go.
  futex_wake_all(place.host_id);
}

void stay_out_of_table() {
  own_place = &places[0];
  entered_host_id = gettid();
}

void leave_table() {
  abandon_mutexes();
  abandon_critical_section();
  // Place 0 is shared, so its host id stays 0.
  if (own_place != nullptr && own_place != &places[0]) own_place->host_id = 0;
  entered_host_id = 0;
  own_place = nullptr;
}

}  // namespace cp
