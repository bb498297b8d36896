// Locks and event semaphores, and all that is shared working together in many processes.

#include <chrono>
#include <functional>
#include <future>
#include <list>

#include "base/text.h"
#include "oss_test.h"

using namespace std::chrono_literals;
using support::Process;

namespace {

using Locks = Attached;
using Semaphores = Attached;
using Sharing = Attached;

// Tests locks and event semaphores alone, then has eight processes use all shared objects at once.
// Children get their handles by message or through a named variable and stop at agreed points, so
// that the parent can kill them or start them together. In the last test, the parent drains both
// queues while the workers fill them, and afterwards compares totals and reference counts with the
// number of rounds.
PIECE(creates_and_holds_a_lock) {
  u32 lock = 0;
  EXPECT_OK(oss_init());
  // The 1 makes the creator the owner at once.
  EXPECT_OK(oss_create_lock(&lock, 1));
  parent.send(lock);
  // No message comes: the process stays here, holding the lock, until it is killed.
  parent.receive();
}

TEST_F(Locks, TimeOutTwiceAndOutliveAKilledCreator) {
  Process holder(creates_and_holds_a_lock);
  const u32 lock = holder.receive();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(oss_request_lock(lock, 100), OSS_RC_TIMEOUT);
  // The request waits its time-out twice before it gives up, so 100 takes at least 200 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(oss_release_lock(lock), OSS_RC_NOT_OWNER);

  holder.kill();
  // The dead owner's lock passes to the next one asking, with an ordinary success code.
  EXPECT_OK(oss_request_lock(lock, OSS_WAIT_FOREVER));
}

TEST_F(Locks, NestAndAreNotDestroyedWhileHeld) {
  u32 lock = 0;
  ASSERT_OK(oss_create_lock(&lock, 2));
  EXPECT_EQ(oss_release_lock(lock), OSS_RC_NOT_OWNER);
  for (int i = 0; i < 2; ++i) EXPECT_OK(oss_request_lock(lock, 0));
  EXPECT_OK(oss_release_lock(lock));
  // Asked from another thread, since this one would simply nest. Two requests less one release
  // still leave the lock held.
  EXPECT_EQ(std::async(std::launch::async, oss_request_lock, lock, 0).get(), OSS_RC_TIMEOUT);
  EXPECT_EQ(oss_destroy_lock(lock), OSS_RC_SEM_BUSY);
  EXPECT_OK(oss_release_lock(lock));
  EXPECT_OK(oss_destroy_lock(lock));
}

// Set means blocked and clear means open. Repeating either call succeeds and changes nothing.
TEST_F(Semaphores, BlockWhileSet) {
  u32 sem = 0;
  ASSERT_OK(oss_create_sem(&sem, 0));
  EXPECT_EQ(oss_wait_sem(sem, 0), OSS_RC_TIMEOUT);
  for (int i = 0; i < 2; ++i) EXPECT_OK(oss_clear_sem(sem));
  EXPECT_OK(oss_wait_sem(sem, 0));
  for (int i = 0; i < 2; ++i) EXPECT_OK(oss_set_sem(sem));
  EXPECT_EQ(oss_wait_sem(sem, 10), OSS_RC_TIMEOUT);

  // Any value but 0, here 7, creates the semaphore clear.
  ASSERT_OK(oss_create_sem(&sem, 7));
  EXPECT_OK(oss_wait_sem(sem, 0));
}

TEST_F(Semaphores, FailuresTraceTheSystemCallAsWritten) {
  oss_trace_options(OSS_TRACE_OSS, "OSS");
  u32 sem = 0;
  ASSERT_OK(oss_create_sem(&sem, 0));
  constexpr u32 kStale = 0xDEADBEEF;
  const std::string stale_open = " DosOpenEventSem(nullptr, &event) returned OS/2 rc: 6.\r\n";
  const std::pair<std::function<OSS_RC()>, std::string> cases[] = {
      {[&] { return oss_wait_sem(sem, 0); },
       " DosWaitEventSem(sem_to_wait_for, u32_timeout) returned OS/2 rc: 640.\r\n"},
      {[] { return oss_wait_sem(kStale, 0); }, stale_open},
      {[] { return oss_set_sem(kStale); }, stale_open},
      {[] { return oss_clear_sem(kStale); }, stale_open}};
  for (const auto& [call, expected] : cases) {
    // Starts each case with an empty trace, so that a line from an earlier case cannot satisfy it.
    std::filesystem::remove("KVXTRACE.LOG");
    EXPECT_NE(call(), OSS_RC_OK);
    EXPECT_THAT(trace_file(), testing::HasSubstr(expected));
    EXPECT_THAT(trace_file(), testing::Not(testing::HasSubstr("_sem() returned OS/2")));
  }
}

TEST_F(Sharing, DestroyedHandlesAreStaleBeforeTheServerHasClosedThem) {
  u32 lock = 0;
  u32 sem = 0;
  ASSERT_OK(oss_create_lock(&lock, 0));
  ASSERT_OK(oss_create_sem(&sem, 1));
  // With the server stopped, it cannot have closed anything yet, so the refusals below must come
  // from the destroy calls themselves.
  kill(server_pid(), SIGSTOP);
  EXPECT_OK(oss_destroy_lock(lock));
  EXPECT_OK(oss_destroy_sem(sem));
  for (const u32 stale : {lock, sem, 0U, 0xDEADBEEFU}) {
    EXPECT_THAT((std::vector{oss_request_lock(stale, 0), oss_release_lock(stale),
                             oss_destroy_lock(stale), oss_wait_sem(stale, 0), oss_set_sem(stale),
                             oss_clear_sem(stale), oss_destroy_sem(stale)}),
                testing::Each(OSS_RC_INVALID_PARAMETER));
  }
  // Has to be reached, or the server stays stopped. After the stop only EXPECT checks are used,
  // which do not leave the test early.
  kill(server_pid(), SIGCONT);
}

constexpr u32 kWorkers = 8;
constexpr u32 kRounds = 500;

// Found by the workers through a named variable.
struct Workplace {
  u32 start;
  u32 lock;
  u32 total;
  squeue_handle* system_queue;
  qqueue_struct* heap_queue;
};

// Each round's number goes through both queues, in one block with a reference for each.
void work_round(Workplace& place, u32 worker, u32 round) {
  // Never given back, so that the final count tells how many rounds were run.
  ASSERT_OK(oss_register_mem(&place, 1));
  ASSERT_OK(oss_request_lock(place.lock, OSS_WAIT_FOREVER));
  ++place.total;
  ASSERT_OK(oss_release_lock(place.lock));

  // Four names per worker, deleted and created over and over. The delete is not checked because in
  // the first four rounds there is nothing to delete.
  const std::string name = text::format("%u/%u", worker, round % 4);
  oss_delete_named_variable(name.c_str());
  ASSERT_OK(oss_set_named_variable(name.c_str(), round));

  u32 sem = 0;
  ASSERT_OK(oss_create_sem(&sem, round % 2));
  // Even rounds create the semaphore set and time out, odd ones create it clear and pass.
  ASSERT_EQ(oss_wait_sem(sem, 0), round % 2 != 0 ? OSS_RC_OK : OSS_RC_TIMEOUT);
  ASSERT_OK(oss_destroy_sem(sem));

  auto* block = static_cast<u32*>(allocate(4 + round));
  *block = round;
  // The second reference must exist before the first write: a reader may release the block as soon
  // as it is in a queue.
  ASSERT_OK(oss_register_mem(block, 1));
  ASSERT_OK(oss_write_squeue(place.system_queue, worker, 4, block, 0));
  ASSERT_OK(oss_write_queue(place.heap_queue, worker, 4, block));
}

PIECE(works) {
  ASSERT_OK(oss_init());
  u32 address = 0;
  ASSERT_OK(oss_query_named_variable("WORKPLACE", &address));
  // A named variable holds 32 bits, so this works only because the heap lies at a low address that
  // is the same in all processes.
  Workplace& place = *reinterpret_cast<Workplace*>(std::uintptr_t{address});
  const u32 worker = parent.receive();
  parent.send();
  // All workers wait here, so that they start together.
  ASSERT_OK(oss_wait_sem(place.start, OSS_WAIT_FOREVER));
  for (u32 round = 0; round < kRounds; ++round) work_round(place, worker, round);
  EXPECT_OK(oss_destroy_squeue(place.system_queue));
}

template <typename Queue, typename Read>
void expect_every_round_in_order(Queue* queue, Read read) {
  // Workers may mix in any order, but the rounds of one worker must arrive in sequence, without
  // gaps or repeats.
  u32 next_round[kWorkers] = {};
  for (u32 i = 0; i < kWorkers * kRounds; ++i) {
    u32 worker = 0, size = 0, priority = 0, element = 0;
    void* block = nullptr;
    ASSERT_OK(read(queue, &worker, &size, &block, &priority, &element, OSS_QUEUE_REMOVE));
    ASSERT_EQ(*static_cast<u32*>(block), next_round[worker]++);
    ASSERT_OK(oss_release_mem(block));
  }
}

TEST_F(Sharing, EightProcessesLoseNothing) {
  auto& place = *new (allocate(sizeof(Workplace))) Workplace{};
  ASSERT_OK(oss_create_sem(&place.start, 0));
  ASSERT_OK(oss_create_lock(&place.lock, 0));
  ASSERT_OK(oss_create_squeue(&place.system_queue));
  ASSERT_OK(oss_create_queue(&place.heap_queue));
  ASSERT_OK(oss_set_named_variable("WORKPLACE", reinterpret_cast<std::uintptr_t>(&place)));

  std::list<Process> workers;
  for (u32 worker = 0; worker < kWorkers; ++worker) workers.emplace_back(works).send(worker);
  for (Process& worker : workers) worker.receive();
  ASSERT_OK(oss_clear_sem(place.start));
  // Read while the workers still write. Releasing a block here leaves it the reference held for
  // the system queue.
  expect_every_round_in_order(place.heap_queue, oss_read_queue);
  expect_every_round_in_order(place.system_queue, oss_read_squeue);
  for (Process& worker : workers) EXPECT_EQ(worker.wait(), 0);

  u32 count = 0, size = 0, value = 0;
  EXPECT_EQ(place.total, kWorkers * kRounds);
  EXPECT_OK(oss_query_mem(&place, &count, &size));
  // The first reference plus 8 * 500 = 4001, well below the limit of 0xFFFF. References of ended
  // processes are not taken back.
  EXPECT_EQ(count, 1 + kWorkers * kRounds);
  EXPECT_OK(oss_query_mem(place.system_queue, &count, &size));
  // Each worker has given up its use, and the creator's remains.
  EXPECT_EQ(count, 1);
  for (u32 worker = 0; worker < kWorkers; ++worker) {
    EXPECT_OK(oss_query_named_variable(text::format("%u/3", worker).c_str(), &value));
    // The last round, 499, has remainder 3 and so was stored under the name ending in 3.
    EXPECT_EQ(value, kRounds - 1);
  }
  EXPECT_EQ(error_file(), "");
}

}  // namespace
