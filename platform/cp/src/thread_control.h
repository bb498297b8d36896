// Suspending and ending other threads. A signal makes a thread look at its orders, and it obeys
// them itself, at a point where it holds no short lock of this layer or of the C library.
#pragma once

#include <pthread.h>

#include <csignal>

#include "thread_table.h"

namespace cp {

// Between these the calling thread is neither suspended nor ended. Calls nest.
void hold_off_stops();
void allow_stops();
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
