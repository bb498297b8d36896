// At exit the routines run on the thread that exits. A signal may interrupt anything, so its
// handler only wakes a helper thread, which ends the others at safe points and runs the routines.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "cp/processes.h"
#include "futex.h"
#include "host/sync.h"
#include "thread_control.h"

using namespace cp;

namespace {

using namespace std::chrono_literals;

struct Ending {
  int signal;
  u32 reason;
};

constexpr Ending kEndings[] = {
    {SIGTERM, TC_KILLPROCESS}, {SIGINT, TC_KILLPROCESS}, {SIGHUP, TC_KILLPROCESS},
    {SIGSEGV, TC_TRAP},        {SIGBUS, TC_TRAP},        {SIGFPE, TC_TRAP},
    {SIGILL, TC_TRAP},         {SIGABRT, TC_EXCEPTION},
};

// A thread that faults may hold a lock that the routines need.
constexpr auto kLongestWaitAfterFault = 10s;

// Why the process ends: nothing yet, a signal's number, or this.
constexpr u32 kExit = NSIG;

struct ExitList {
  const pid_t process = getpid();
  host::SharedLock lock;
  std::multimap<u32, PFNEXITLIST> routines;  // by order
  bool armed = false;
  std::atomic<u32> cause = 0;
  std::atomic<u32> runner = 0;  // a host id
  std::atomic<u32> finished = 0;
};

// Null until a routine is added, and again in a forked child: the routines are its parent's.
constinit std::atomic<ExitList*> exit_list;
struct sigaction earlier_actions[NSIG];
constinit std::atomic<bool> handled[NSIG];

u32 reason_for(u32 cause) {
  for (const Ending& ending : kEndings) {
    if (static_cast<u32>(ending.signal) == cause) return ending.reason;
  }
  return TC_EXIT;
}

void restore_signals() {
  for (const auto& [signal, reason] : kEndings) {
    if (handled[signal].exchange(false)) sigaction(signal, &earlier_actions[signal], nullptr);
  }
}

bool is_runner(const ExitList& list) { return list.runner == static_cast<u32>(gettid()); }

// Only the first cause counts.
bool begin_ending(ExitList& list, u32 cause) {
  u32 none = 0;
  if (!list.cause.compare_exchange_strong(none, cause)) return false;
  futex_wake_all(list.cause);
  return true;
}

PFNEXITLIST take_next_routine(ExitList& list) {
  const std::scoped_lock lock(list.lock);
  return list.routines.empty() ? nullptr : list.routines.extract(list.routines.begin()).mapped();
}

void run_routines(ExitList& list) {
  list.runner = gettid();
  while (const PFNEXITLIST routine = take_next_routine(list)) {
    end_other_threads();
    routine(reason_for(list.cause));
  }
  restore_signals();
  list.finished = 1;
  futex_wake_all(list.finished);
}

void run_at_exit() {
  ExitList* list = exit_list;
  if (list == nullptr) return;
  if (!begin_ending(*list, kExit) && !is_runner(*list)) end_this_thread();
  run_routines(*list);
}

void* await_signal(void* argument) {
  ExitList& list = *static_cast<ExitList*>(argument);
  while (list.cause == 0) futex_wait(list.cause, 0);
  const u32 cause = list.cause;
  if (cause == kExit) return nullptr;
  run_routines(list);
  if (reason_for(cause) == TC_KILLPROCESS) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, static_cast<int>(cause));
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(static_cast<int>(cause));
    _exit(128 + static_cast<int>(cause));  // the first process of a container outlives its signal
  }
  return nullptr;
}

void on_termination(int signal, siginfo_t* /*details*/, void* /*context*/) {
  ExitList* list = exit_list;
  if (list != nullptr && list->process == getpid()) {
    begin_ending(*list, signal);
    return;
  }
  // A child that has only just been forked has no helper thread to wake.
  restore_signals();
  raise(signal);
}

void on_fault(int signal, siginfo_t* details, void* /*context*/) {
  ExitList* list = exit_list;
  // After a fault under one of the layer's own locks, the survivors clean up as after SIGKILL.
  if (list != nullptr && !is_runner(*list) && !stops_are_held_off()) {
    leave_table();
    begin_ending(*list, signal);
    const Deadline deadline = Clock::now() + kLongestWaitAfterFault;
    while (list->finished == 0 && futex_wait(list->finished, 0, deadline)) continue;
  }
  restore_signals();
  if (details->si_code <= 0) raise(signal);  // a real fault comes again by itself
}

void handle_signals() {
  for (const auto& [signal, reason] : kEndings) {
    sigaction(signal, nullptr, &earlier_actions[signal]);
    const auto earlier = earlier_actions[signal].sa_handler;
    const bool is_fault = reason != TC_KILLPROCESS;
    // A request to end that the program ignores or handles itself does not end the process.
    if (is_fault ? earlier == SIG_IGN : earlier != SIG_DFL) continue;
    handled[signal] = true;
    handle_signal(signal, is_fault ? on_fault : on_termination, SA_ONSTACK);
  }
}

// Lets the handler run when the calling thread has overflowed its stack.
void provide_signal_stack() {
  static char room[64 << 10];
  stack_t stack{};
  sigaltstack(nullptr, &stack);
  if ((stack.ss_flags & SS_DISABLE) == 0) return;
  stack = {.ss_sp = room, .ss_size = sizeof room};
  sigaltstack(&stack, nullptr);
}

ExitList& own_list() {
  const Unstoppable unstoppable;
  if (ExitList* list = exit_list) return *list;
  auto fresh = std::make_unique<ExitList>();
  ExitList* other = nullptr;
  return exit_list.compare_exchange_strong(other, fresh.get()) ? *fresh.release() : *other;
}

bool arm(ExitList& list) {
  if (!start_helper(await_signal, &list)) return false;
  provide_signal_stack();
  handle_signals();
  std::atexit(run_at_exit);
  pthread_atfork(nullptr, nullptr, [] {
    restore_signals();
    exit_list = nullptr;
  });
  return true;
}

bool remove(ExitList& list, PFNEXITLIST routine) {
  return std::erase_if(list.routines, [&](const auto& entry) { return entry.second == routine; });
}

}  // namespace

APIRET DosExitList(u32 function, PFNEXITLIST routine) {
  const u32 action = function % 256;
  const u32 order = function / 256;
  ExitList& list = own_list();
  const std::scoped_lock lock(list.lock);
  switch (action) {
    case EXLST_ADD:
      if (routine == nullptr) return ERROR_INVALID_PARAMETER;
      list.armed = list.armed || arm(list);
      if (!list.armed) return ERROR_NOT_ENOUGH_MEMORY;
      remove(list, routine);
      list.routines.emplace(order, routine);
      return NO_ERROR;
    case EXLST_REMOVE: return remove(list, routine) ? NO_ERROR : ERROR_INVALID_PARAMETER;
    case EXLST_EXIT: return is_runner(list) ? NO_ERROR : ERROR_INVALID_FUNCTION;
    default: return ERROR_INVALID_FUNCTION;
  }
}

void DosExit(ExitAction action, u32 result) {
  if (action == EXIT_THREAD && gettid() != getpid()) pthread_exit(nullptr);
  run_at_exit();  // now, while nothing that the other threads use has been destroyed
  std::exit(static_cast<int>(result));
}
