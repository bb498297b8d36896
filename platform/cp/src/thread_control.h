// Suspending and ending other threads. A signal makes a thread look at its orders, and it obeys
// them itself, at a point where it holds no short lock of this layer or of the C library.
#pragma once

#include <pthread.h>

#include <atomic>
#include <csignal>

#include "thread_table.h"

namespace cp {

// How deep the calling thread holds off stops, and whether an order came meanwhile. Only the
// thread and its own signal handler touch it, so compiler fences order it.
struct StopGuard {
  std::atomic<u32> depth;
  std::atomic<bool> signalled;  // while the depth was not 0
};
[[gnu::tls_model("initial-exec")]] extern constinit thread_local StopGuard stop_guard;

// Obeys an order that came while stops were held off.
void obey_late_orders();

// Between these the calling thread is neither suspended nor ended. Calls nest. Inline, as every
// mutex request makes both.
inline void hold_off_stops() {
  stop_guard.depth.store(stop_guard.depth.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

inline void allow_stops() {
  const u32 depth = stop_guard.depth.load(std::memory_order_relaxed) - 1;
  stop_guard.depth.store(depth, std::memory_order_release);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (depth == 0 && stop_guard.signalled) obey_late_orders();
}

bool stops_are_held_off();

class [[nodiscard]] Unstoppable {
 public:
  Unstoppable() { hold_off_stops(); }
  Unstoppable(const Unstoppable&) = delete;
  Unstoppable& operator=(const Unstoppable&) = delete;
  ~Unstoppable() { allow_stops(); }
};

// Ends or suspends the calling thread if its orders say so.
void obey_orders();

// An ended thread's stack is not unwound, but its mutexes come free.
void end_thread(Thread& thread);
// All that have used the layer, but for the caller.
void end_other_threads();
[[noreturn]] void end_this_thread();

void abandon_critical_section();

// Starts a thread for the layer's own needs, which takes no signal and is never stopped. It is
// detached unless `joinable` is given.
bool start_helper(void* (*body)(void*), void* argument, pthread_t* joinable = nullptr);

void handle_signal(int signal, void (*handler)(int, siginfo_t*, void*), int flags = 0);

}  // namespace cp
