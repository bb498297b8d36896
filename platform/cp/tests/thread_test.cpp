/*
 * Checks thread ids, priorities, killing, critical sections and timers within one process. The
 * tests pass a local callable to start by address, so they wait with has_ended before it goes out
 * of scope. Shared atomics and events tell the main thread how far another has come, since a kill
 * or an exit takes effect in its own time.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <mutex>
#include <thread>

#include "base/scope_exit.h"
#include "cp/processes.h"
#include "cp/threads.h"
#include "host/sync.h"
#include "support/sandbox.h"

namespace {

constexpr u32 kForever = SEM_INDEFINITE_WAIT;

// The body must outlive the thread's use of it.
template <typename Body>
TID start(Body& body) {
  TID thread = 0;
  const auto call = [](void* argument) { (*static_cast<Body*>(argument))(); };
  EXPECT_EQ(DosCreateThread(&thread, call, &body, 32768), NO_ERROR);
  return thread;
}

TID own_id() {
  TID id = 0;
  DosGetInfoBlocks(&id, nullptr);
  return id;
}

HEV new_event() {
  HEV event = 0;
  EXPECT_EQ(DosCreateEventSem(nullptr, &event, false), NO_ERROR);
  return event;
}

bool has_ended(TID thread) {
  // An empty priority change serves as a probe that fails once the id is free. A new thread could
  // take over the id, so none may be started during the wait.
  return support::eventually([&] { return DosSetPriority(thread, {}) == ERROR_INVALID_THREADID; });
}

TEST(Threads, HaveSmallIdsThatAreUsedAgain) {
  // Joining frees the id, so each of the three threads gets 2 in turn, although DosCreateThread
  // did not make them.
  for (int i = 0; i < 3; ++i) std::thread([] { EXPECT_EQ(own_id(), 2); }).join();
  EXPECT_EQ(own_id(), 1);
  EXPECT_EQ(DosKillThread(2), ERROR_INVALID_THREADID);
}

TEST(Threads, InheritTheirPriorityAndUnwindWhenTheyExit) {
  const bool may_raise = setpriority(PRIO_PROCESS, 0, -20) == 0;
  EXPECT_EQ(DosSetPriority(0, {PRTYC_FOREGROUNDSERVER, 5}), NO_ERROR);
  // The refused change must leave the class and level set above, which the new thread inherits.
  EXPECT_EQ(DosSetPriority(0, {PRTYC_REGULAR, 32}), ERROR_INVALID_PARAMETER);
  std::atomic<int> niceness = 0;
  std::atomic<bool> unwound = false;
  auto body = [&] {
    const std::string on_the_heap(100, 'x');
    const ScopeExit note([&] { unwound = true; });
    niceness = getpriority(PRIO_PROCESS, 0);
    DosExit(EXIT_THREAD, 0);
  };
  const TID thread = start(body);
  ASSERT_TRUE(support::eventually([&] { return unwound.load(); }));
  EXPECT_TRUE(has_ended(thread));
  EXPECT_EQ(niceness, may_raise ? -4 : getpriority(PRIO_PROCESS, 0));
}

TEST(Threads, AreKilledWhateverTheyDoAndLeaveNoLockTaken) {
  HMTX held = 0;
  HMTX taken = 0;
  ASSERT_EQ(DosCreateMutexSem(nullptr, &held, false), NO_ERROR);
  ASSERT_EQ(DosCreateMutexSem(nullptr, &taken, true), NO_ERROR);
  const HEV running = new_event();
  const HEV never = new_event();
  FILE* stream = std::fopen("/dev/null", "w");
  std::fputc('x', stream);  // allocates its buffer, which ThreadSanitizer takes for a safe point
  host::SharedLock lock;
  std::atomic<bool> half_done = false;

  const std::function<void()> occupations[] = {
      [] { DosSleep(1'000'000); },
      [&] { DosWaitEventSem(never, kForever); },
      [&] { DosRequestMutexSem(taken, kForever); },
      [] { std::chrono::steady_clock::now(); },  // often read without a system call
      [&] { std::fprintf(stream, "%s %d", std::string(5000, 'x').c_str(), std::fflush(stream)); },
      [&] {
        const std::scoped_lock locked(lock);
        half_done = true;
        std::this_thread::yield();
        half_done = false;
      },
  };
  for (int round = 0; round < 25; ++round) {
    auto body = [&, occupation = &occupations[round % std::size(occupations)]] {
      const auto* own = occupation;
      DosRequestMutexSem(held, kForever);
      // Posts once, with the mutex already held, then repeats the occupation until killed.
      for (DosPostEventSem(running);;) (*own)();
    };
    const TID thread = start(body);
    DosWaitEventSem(running, kForever);
    DosResetEventSem(running);
    ASSERT_EQ(DosKillThread(thread), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(held, kForever), NO_ERROR);
    EXPECT_TRUE(has_ended(thread));
    // The kill must not have struck between the two assignments, where the lock was held; likewise
    // the flush below would hang if the stream's lock had stayed taken.
    EXPECT_FALSE(half_done);
    std::fflush(stream);
    DosReleaseMutexSem(held);
  }
  std::fclose(stream);
}

TEST(CriticalSections, NestAndSuspendEveryOtherThread) {
  std::atomic<u64> turns = 0;
  std::atomic<bool> done = false;
  const auto work = [&](bool competes) {
    while (!done) {
      if (competes) DosEnterCritSec();
      // The string is too long to be kept inside the object, so this allocates, and a thread may
      // be suspended in the midst of it.
      turns += std::string(100, 'x').size();
      if (competes) DosExitCritSec();
      std::this_thread::sleep_for(std::chrono::microseconds(competes ? 2000 : 0));
    }
  };
  const std::jthread plain(work, false), rival(work, true);
  for (int round = 0; round < 10; ++round) {
    EXPECT_EQ(DosEnterCritSec(), NO_ERROR);
    const u64 before = turns;
    EXPECT_EQ(DosEnterCritSec(), NO_ERROR);
    EXPECT_EQ(DosExitCritSec(), NO_ERROR);
    DosSleep(5);
    // The inner exit must not have let the others go on; only the outer one does.
    EXPECT_EQ(turns, before);
    EXPECT_EQ(DosExitCritSec(), NO_ERROR);
    EXPECT_TRUE(support::eventually([&] { return turns != before; }));
  }
  EXPECT_EQ(DosExitCritSec(), ERROR_CRITSEC_UNDERFLOW);
  std::thread(DosEnterCritSec).join();  // ends with its thread
  // Has to be set before the jthreads are joined at the end of the scope.
  done = true;
}

TEST(Timers, PostOnceOrUntilStopped) {
  const HEV event = new_event();
  HTIMER distant = 0;
  HTIMER timer = 0;
  EXPECT_EQ(DosAsyncTimer(1, event + 1, &timer), ERROR_TS_SEMHANDLE);
  ASSERT_EQ(DosAsyncTimer(1'000'000, event, &distant), NO_ERROR);

  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(DosAsyncTimer(30, event, &timer), NO_ERROR);
  EXPECT_EQ(DosWaitEventSem(event, kForever), NO_ERROR);
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(30));
  // A timer that posts once is gone by the time its waiter wakes.
  EXPECT_EQ(DosStopTimer(timer), ERROR_TS_HANDLE);

  ASSERT_EQ(DosStartTimer(5, event, &timer), NO_ERROR);
  for (int i = 0; i < 3; ++i) {
    DosResetEventSem(event);
    EXPECT_EQ(DosWaitEventSem(event, kForever), NO_ERROR);
  }
  EXPECT_EQ(DosStopTimer(timer), NO_ERROR);
  // Clears a post made before the stop; the wait then spans six periods of 5 ms without another.
  DosResetEventSem(event);
  EXPECT_EQ(DosWaitEventSem(event, 30), ERROR_TIMEOUT);
}

}  // namespace
