/*
 * Checks mutexes, RAM semaphores and events between threads and between processes, above all what
 * becomes of them when a holder or opener dies. Child processes that must keep something held or
 * open report through send and then block in receive until told or killed. Where a test needs a
 * child to be blocked on a semaphore already, it calls await_sleep after the child's message,
 * because that message is sent before the blocking call.
 */
#include <gtest/gtest.h>

#include <list>
#include <thread>

#include "cp/memory.h"
#include "cp/semaphores.h"
#include "support/process.h"
#include "thread_states.h"

namespace {

constexpr u32 kForever = SEM_INDEFINITE_WAIT;

HMTX new_mutex(bool owned = false) {
  HMTX mutex = 0;
  EXPECT_EQ(DosCreateMutexSem(nullptr, &mutex, owned), NO_ERROR);
  return mutex;
}

TEST(Mutexes, NestAndBelongToOneThread) {
  const HMTX mutex = new_mutex(true);
  u32 held = 0;
  // Creation as owner counts as the first request, so one more makes 2, and the loop below can
  // release twice before it fails.
  EXPECT_EQ(DosRequestMutexSem(mutex, 0), NO_ERROR);
  EXPECT_EQ(DosQueryMutexSem(mutex, &held), NO_ERROR);
  EXPECT_EQ(held, 2);
  std::thread([&] {
    EXPECT_EQ(DosRequestMutexSem(mutex, 20), ERROR_TIMEOUT);
    EXPECT_EQ(DosReleaseMutexSem(mutex), ERROR_NOT_OWNER);
    EXPECT_EQ(DosCloseMutexSem(mutex), ERROR_SEM_BUSY);
  }).join();
  for (const APIRET expected : {NO_ERROR, NO_ERROR, ERROR_NOT_OWNER}) {
    EXPECT_EQ(DosReleaseMutexSem(mutex), expected);
  }

  // This thread ends while it holds the mutex, which must free it for a request that does not
  // wait.
  std::thread([&] { DosRequestMutexSem(mutex, kForever); }).join();
  EXPECT_EQ(DosRequestMutexSem(mutex, 0), NO_ERROR) << "its owner has ended";
}

TEST(Semaphores, StaleAndMistakenHandlesNameNothing) {
  const HMTX stale = new_mutex();
  ASSERT_EQ(DosCloseMutexSem(stale), NO_ERROR);
  const HMTX fresh = new_mutex();
  // A closed handle stays invalid even after a new mutex has been made, so its value must not be
  // given out again at once.
  for (const HMTX bad : {stale, 0U, ~0U}) {
    EXPECT_EQ(DosOpenMutexSem(bad), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosRequestMutexSem(bad, 0), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(DosPostEventSem(fresh), ERROR_INVALID_HANDLE);
}

PIECE(takes_mutex) {
  const HMTX mutex = parent.receive();
  EXPECT_EQ(DosRequestMutexSem(mutex, 0), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosOpenMutexSem(mutex), NO_ERROR);
  parent.send();
  parent.send(DosRequestMutexSem(mutex, kForever));
  parent.receive();
}

TEST(Mutexes, PassToTheSurvivorWhenOwnerAndFirstWaiterAreKilledTogether) {
  for (int round = 0; round < 10; ++round) {
    const HMTX mutex = new_mutex();
    support::Process owner(takes_mutex), waiter(takes_mutex), survivor(takes_mutex);
    owner.send(mutex);
    owner.receive();
    ASSERT_EQ(owner.receive(), NO_ERROR);
    for (const support::Process* next : {&waiter, &survivor}) {
      next->send(mutex);
      next->receive();
      // Fixes the order of the line: the waiter sleeps before the survivor asks.
      await_sleep(next->pid());
    }
    // The mutex may be passed to the waiter just before or after its death, and must move on to
    // the survivor either way.
    kill(owner.pid(), SIGKILL);
    kill(waiter.pid(), SIGKILL);
    EXPECT_EQ(survivor.receive(), NO_ERROR);
    survivor.send();
    EXPECT_EQ(survivor.wait(), 0);
  }
}

struct Counter {
  RAMSEM lock;
  u32 value;
};
constexpr u32 kIncrements = 20'000;

PIECE(counts) {
  auto* counter = cp::shared_data<Counter>("counter");
  for (u32 i = 0; i < kIncrements; ++i) {
    ASSERT_EQ(Dos16SemRequest(&counter->lock, kForever), NO_ERROR);
    // A plain increment, so two processes inside the lock at once could lose a count.
    ++counter->value;
    ASSERT_EQ(Dos16SemClear(&counter->lock), NO_ERROR);
  }
  Dos16SemRequest(&counter->lock, kForever);  // and ends holding it
}

TEST(RamSemaphores, ExcludeAcrossProcessesAndAreClearedByDeath) {
  auto* counter = cp::shared_data<Counter>("counter");
  for (int round = 1; round <= 2; ++round) {  // between the two, no user is alive
    std::list<support::Process> counters;
    for (int i = 0; i < 4; ++i) counters.emplace_back(counts);
    for (support::Process& each : counters) EXPECT_EQ(each.wait(), 0);
    // Four children add 20,000 each: 80,000 after the first round and 160,000 after the second.
    // They get there only if the lock of a dead holder is cleared for the next.
    EXPECT_EQ(counter->value, round * 4 * kIncrements);
  }
  EXPECT_EQ(Dos16SemRequest(&counter->lock, 0), NO_ERROR);
  // Unlike a mutex it does not nest: a second request by its holder fails even with an endless
  // wait.
  EXPECT_EQ(Dos16SemRequest(&counter->lock, kForever), ERROR_TIMEOUT);
}

PIECE(waits_at_gate) {
  HEV gate = 0;
  EXPECT_EQ(DosOpenEventSem("\\sem32\\Gate", &gate), NO_ERROR);
  parent.send(gate);
  parent.send(DosWaitEventSem(gate, kForever));
  parent.receive();
}

TEST(Events, ReleaseEveryWaiterThoughResetAtOnce) {
  HEV gate = 0;
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\GATE", &gate, true), NO_ERROR);
  EXPECT_EQ(DosPostEventSem(gate), ERROR_ALREADY_POSTED);
  EXPECT_EQ(DosWaitEventSem(gate, 0), NO_ERROR);
  EXPECT_EQ(DosResetEventSem(gate), NO_ERROR);
  EXPECT_EQ(DosResetEventSem(gate), ERROR_ALREADY_RESET);
  EXPECT_EQ(DosWaitEventSem(gate, 10), ERROR_TIMEOUT);

  support::Process waiters[] = {support::Process(waits_at_gate), support::Process(waits_at_gate)};
  for (const support::Process& waiter : waiters) {
    EXPECT_EQ(waiter.receive(), gate);
    await_sleep(waiter.pid());
  }
  EXPECT_EQ(DosPostEventSem(gate), NO_ERROR);
  // Comes before the waiters need have run, and must not put them back to sleep.
  EXPECT_EQ(DosResetEventSem(gate), NO_ERROR);
  for (const support::Process& waiter : waiters) EXPECT_EQ(waiter.receive(), NO_ERROR);
}

TEST(Semaphores, KeepTheirNameUntilTheLastOpenerIsGone) {
  HEV gate = 0;
  HMTX mutex = 0;
  EXPECT_EQ(DosCreateEventSem("\\QUEUES\\GATE", &gate, true), ERROR_INVALID_NAME);
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\GATE", &gate, true), NO_ERROR);
  support::Process opener(waits_at_gate);
  opener.receive();
  EXPECT_EQ(DosCloseEventSem(gate), NO_ERROR);
  // The opener alone keeps the name taken, and mutexes share the names of events.
  EXPECT_EQ(DosCreateMutexSem("\\SEM32\\GATE", &mutex, false), ERROR_DUPLICATE_NAME);

  opener.kill();
  EXPECT_EQ(DosOpenEventSem(nullptr, &gate), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosOpenEventSem("\\SEM32\\GATE", &gate), ERROR_SEM_NOT_FOUND);
  EXPECT_EQ(DosCreateMutexSem("\\SEM32\\GATE", &mutex, false), NO_ERROR);
}

}  // namespace
