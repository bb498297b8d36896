#include "thread_control.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <thread>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "futex.h"
#include "host/sync.h"
#include "host_process.h"
#include "safe_points.h"

namespace cp {
namespace {

using namespace std::chrono_literals;

constexpr int kOrderSignal = SIGPWR;

// A thread that has found no safe point by then is left to obey when it does.
constexpr auto kPatience = 10s;

constinit std::atomic<u32> orders_given;    // suspended threads sleep on it
constinit std::atomic<u32> critical_owner;  // a host id
constinit std::atomic<u32> critical_depth;

// The latest answer to the signal: a thread's host id, with this flag if it could not obey.
constinit std::atomic<u32> answer;
constexpr u32 kNotNow = 1U << 31;

void give_answer(u32 flag) {
  answer = gettid() | flag;
  futex_wake_all(answer);
}

void announce_orders() {
  ++orders_given;
  futex_wake_all(orders_given);
}

void lift_critical_section() {
  critical_owner = 0;
  announce_orders();
}

void on_order_signal(int /*signal*/, siginfo_t* /*details*/, void* context) {
  const int saved_errno = errno;
  if (stops_are_held_off()) stop_guard.signalled = true;
  if (stops_are_held_off() || !is_safe_point(*static_cast<ucontext_t*>(context))) {
    give_answer(kNotNow);
  } else {
    obey_orders();
  }
  errno = saved_errno;
}

// Held while orders are given, by one thread at a time.
host::SharedLock& order_lock() {
  static host::SharedLock lock;
  [[maybe_unused]] static const bool prepared = [] {
    locate_runtime_libraries();
    handle_signal(kOrderSignal, on_order_signal);
    pthread_atfork(nullptr, nullptr, [] {
      new (&lock) host::SharedLock;
      critical_owner = 0;
    });
    return true;
  }();
  return lock;
}

std::unique_lock<host::SharedLock> lock_orders() {
  hold_off_stops();
  host::SharedLock& lock = order_lock();
  allow_stops();
  return std::unique_lock(lock);
}

// Signals the thread until it has obeyed. One that keeps sleeping has the signal blocked.
void enforce_orders(u32 host_id) {
  const Deadline deadline = Clock::now() + kPatience;
  int slept_through = 0;
  do {
    answer = 0;
    if (tgkill(getpid(), static_cast<pid_t>(host_id), kOrderSignal) != 0) return;
    futex_wait(answer, 0, Clock::now() + 1ms);
    if (answer == (host_id | kNotNow)) {
      std::this_thread::sleep_for(50us);
    } else if (answer != host_id && !thread_is_active(host_id) && answer != (host_id | kNotNow)) {
      if (++slept_through == 2) return;
    }
  } while (answer != host_id && Clock::now() < deadline);
}

// What an ended thread's stack points to is not a leak.
void keep_stack_reachable() {
#ifdef __SANITIZE_ADDRESS__
  char* low = static_cast<char*>(__builtin_frame_address(0));
  __lsan_register_root_region(low, reinterpret_cast<char*>(pthread_self()) - low);
#endif
}

}  // namespace

[[gnu::tls_model("initial-exec")]] constinit thread_local StopGuard stop_guard{};

void obey_late_orders() {
  if (stop_guard.signalled.exchange(false)) obey_orders();
}

bool stops_are_held_off() { return stop_guard.depth != 0; }

void obey_orders() {
  const u32 self = gettid();
  for (;;) {
    const u32 seen = orders_given;
    const u32 owner = critical_owner;
    const Thread* place = this_thread_if_entered();
    if (place != nullptr && place->doomed == self) end_this_thread();
    give_answer(0);
    if (owner == 0 || owner == self) return;
    futex_wait(orders_given, seen);
  }
}

void end_thread(Thread& thread) {
  const u32 host_id = thread.host_id;
  if (host_id == 0 || host_id == Thread::kStarting) return;
  const auto lock = lock_orders();
  thread.doomed = host_id;
  announce_orders();
  enforce_orders(host_id);
}

void end_other_threads() {
  const auto lock = lock_orders();
  // Until it is ended, a thread may start others.
  for (bool found = true; found;) {
    found = false;
    for (Thread& thread : thread_places()) {
      const u32 host_id = thread.host_id;
      if (host_id == 0 || host_id == Thread::kStarting || &thread == &this_thread()) continue;
      if (thread.doomed.exchange(host_id) == host_id) continue;
      found = true;
      announce_orders();
      enforce_orders(host_id);
    }
  }
  lift_critical_section();
}

void end_this_thread() {
  hold_off_stops();
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  leave_table();
  const bool is_first = gettid() == getpid();
  if (!is_first) keep_stack_reachable();
  give_answer(0);
  // Without its first thread a process loses most of /proc/self, so that one only sleeps for good.
  if (!is_first) syscall(SYS_exit, 0);
  for (;;) pause();
}

void abandon_critical_section() {
  if (critical_owner == static_cast<u32>(gettid())) lift_critical_section();
}

bool start_helper(void* (*body)(void*), void* argument, pthread_t* joinable) {
  const Unstoppable unstoppable;
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t thread{};
  const bool started = pthread_create(&thread, nullptr, body, argument) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (joinable != nullptr) {
    *joinable = thread;
  } else if (started) {
    pthread_detach(thread);
  }
  return started;
}

void handle_signal(int signal, void (*handler)(int, siginfo_t*, void*), int flags) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = flags | SA_SIGINFO | (kSignalsAreHeldBack ? 0 : SA_RESTART);
  sigfillset(&action.sa_mask);  // a handler within a handler could not see what was interrupted
  sigaction(signal, &action, nullptr);
}

}  // namespace cp

using namespace cp;

APIRET DosEnterCritSec() {
  const u32 self = gettid();
  while (critical_owner != self) {
    obey_orders();  // waits for another thread's critical section to end
    const auto lock = lock_orders();
    if (critical_owner != 0) continue;
    critical_depth = 0;
    critical_owner = self;
    // Until it is suspended, a thread may start others.
    std::set<u32> stopped{self};
    for (std::size_t known = 0; known != stopped.size();) {
      known = stopped.size();
      for (const u32 thread : host_threads()) {
        if (stopped.insert(thread).second) enforce_orders(thread);
      }
    }
  }
  ++critical_depth;
  return NO_ERROR;
}

APIRET DosExitCritSec() {
  if (critical_owner != static_cast<u32>(gettid())) return ERROR_CRITSEC_UNDERFLOW;
  if (--critical_depth == 0) lift_critical_section();
  return NO_ERROR;
}
