/*
 * Checks what processes share through the arena, and what becomes of it when one of them ends, is
 * killed or forks. The children run pieces that make something, report the result and then block
 * in receive, which keeps them alive and holding it until the parent sends a word or kills them.
 * The parent watches from outside through process keys, result codes and the host's list of shared
 * memory segments.
 */
#include <gtest/gtest.h>
#include <sys/shm.h>
#include <sys/wait.h>

#include <sstream>
#include <thread>

#include "cp/memory.h"
#include "cp/processes.h"
#include "cp/queues.h"
#include "host/sync.h"
#include "support/process.h"
#include "support/sandbox.h"

namespace {

using Woken = host::SharedSignal::Woken;

PIECE(idles) { parent.receive(); }

TEST(Processes, LiveUntilTheyEndNotUntilTheyAreWaitedFor) {
  support::Process other(idles);
  // Taken while the child lives; the key stays usable after its end, when the pid no longer yields
  // one.
  const cp::ProcessKey key = cp::process_key(other.pid());
  EXPECT_TRUE(cp::process_lives(key));
  EXPECT_FALSE(cp::wait_for_process_end(key, 50));
  EXPECT_EQ(cp::process_key(getpid()), cp::this_process());

  other.send();
  EXPECT_TRUE(cp::wait_for_process_end(key, SEM_INDEFINITE_WAIT));
  // The child has not been waited for yet, so the host still lists its pid, but it must already
  // count as ended.
  EXPECT_FALSE(cp::process_lives(key));
  other.wait();
  EXPECT_FALSE(cp::process_lives(key));
  EXPECT_EQ(cp::process_key(other.pid()), cp::kNoProcess);
}

// The host lists one entry in this folder for each thread of the process.
std::ptrdiff_t thread_count() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
}

TEST(SharedSignals, EndALongWaitByANotificationOrADeath) {
  support::Process other(idles);
  const cp::ProcessKey key = cp::process_key(other.pid());
  host::SharedSignal signal;
  // The order matters: the child has to live through the round that ends by a notification,
  // because the second round kills it.
  for (const Woken expected : {Woken::kSignalled, Woken::kProcessEnded}) {
    std::atomic<std::ptrdiff_t> threads_before = 0;
    std::thread waiter([&] {
      // The state is read before the wait so that a notification in between is not missed: wait
      // would then see that the state has moved on.
      const u32 seen = signal.state();
      threads_before = thread_count();
      EXPECT_EQ(signal.wait(seen, SEM_INDEFINITE_WAIT, key), expected);
    });
    // A thread beyond those counted appears once the long wait is under way. Acting only then
    // makes sure that a running wait is ended, not one that finds its answer at the start.
    support::eventually([&] { return threads_before != 0 && thread_count() > threads_before; });
    expected == Woken::kSignalled ? signal.notify_all() : void(other.kill());
    waiter.join();
  }
}

// The result tells whose arena the child is in: ERROR_DUPLICATE_NAME if it shares one with a
// process that holds the name, NO_ERROR if it does not. The second receive keeps the semaphore
// open.
PIECE(makes_a_semaphore) {
  HEV event = 0;
  parent.send(DosCreateEventSem("\\SEM32\\ONE", &event, false));
  parent.receive();
}

bool made_a_segment(int process) {
  std::istringstream segments(support::read_file("/proc/sysvipc/shm"));
  for (std::string line; std::getline(segments, line);) {
    int creator = 0;
    // Skips key, id, mode and size to reach the pid of the creator. The heading does not start
    // with a number, so it is passed over.
    if (std::sscanf(line.c_str(), "%*d %*d %*o %*u %d", &creator) == 1 && creator == process) {
      return true;
    }
  }
  return false;
}

TEST(Arena, GoesWithItsLastProcessAndIsNotSharedWithACopyOfTheRoot) {
  support::Process first(makes_a_semaphore);
  EXPECT_EQ(first.receive(), NO_ERROR);
  EXPECT_TRUE(made_a_segment(first.pid()));
  EXPECT_EQ(support::Process(makes_a_semaphore).receive(), ERROR_DUPLICATE_NAME);

  const std::filesystem::path copy = support::root() / "copy";
  // The copied file names the segment of the first root, yet a child of the copy must get an arena
  // of its own.
  support::write_file(copy / "arena", support::read_file(support::root() / "arena"));
  setenv("KVX_ROOT", copy.c_str(), 1);
  EXPECT_EQ(support::Process(makes_a_semaphore).receive(), NO_ERROR);

  first.kill();
  // The host may take a moment to drop the segment after its last user is gone.
  EXPECT_TRUE(support::eventually([&] { return !made_a_segment(first.pid()); }));
}

// The id of the segment that the root's arena file names.
int named_segment() {
  // The file begins with the id as a 64-bit number. -1 is no valid id and remains if the file is
  // empty.
  i64 segment = -1;
  std::istringstream(support::read_file(support::root() / "arena"))
      .read(reinterpret_cast<char*>(&segment), sizeof segment);
  return static_cast<int>(segment);
}

TEST(Arena, OfAnotherUserIsNeverJoined) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kOtherUser = 65534;
  support::Process first(makes_a_semaphore);
  ASSERT_EQ(first.receive(), NO_ERROR);
  const std::string arena = support::root() / "arena";

  ASSERT_EQ(chown(arena.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(support::Process(makes_a_semaphore).receive(), ERROR_NOT_ENOUGH_MEMORY);
  ASSERT_EQ(chown(arena.c_str(), geteuid(), getegid()), 0);
  // The duplicate name shows that the refusal left the first arena as it was.
  EXPECT_EQ(support::Process(makes_a_semaphore).receive(), ERROR_DUPLICATE_NAME);

  // Taken for another segment that was given the id of this root's old one.
  const int segment = named_segment();
  shmid_ds status{};
  // IPC_SET writes the mode along with the owner, so the present values are fetched first.
  ASSERT_EQ(shmctl(segment, IPC_STAT, &status), 0);
  status.shm_perm.uid = kOtherUser;
  ASSERT_EQ(shmctl(segment, IPC_SET, &status), 0);
  EXPECT_EQ(support::Process(makes_a_semaphore).receive(), NO_ERROR);
  // The first child still uses the old segment, so its id cannot have been given out again.
  EXPECT_NE(named_segment(), segment);
}

TEST(Arena, CallsFailWhenTheRootCannotBeUsed) {
  // A folder in the place of the arena file makes the arena unusable. Calls that need new shared
  // state then report a lack of memory, and those that look for something made earlier report that
  // it is not there.
  std::filesystem::create_directory(support::root() / "arena");
  u32 handle = 1;
  RAMSEM semaphore{};
  EXPECT_EQ(DosCreateMutexSem(nullptr, &handle, true), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(DosOpenEventSem("\\SEM32\\ONE", &handle), ERROR_SEM_NOT_FOUND);
  EXPECT_EQ(DosWriteQueue(handle, {}), ERROR_QUE_INVALID_HANDLE);
  EXPECT_EQ(DosFreeMem(&handle), ERROR_INVALID_ADDRESS);
  EXPECT_EQ(Dos16SemRequest(&semaphore, 0), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(cp::shared_data<u32>("data"), nullptr);
}

TEST(Processes, AForkedChildIsAnotherProcess) {
  HEV event = 0;
  HMTX mutex = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &event, false), NO_ERROR);
  ASSERT_EQ(DosCreateMutexSem(nullptr, &mutex, true), NO_ERROR);
  const pid_t child = fork();
  if (child == 0) {
    // The child has the number of the handle but has not opened it, so it must open the event by
    // that number before it can post it.
    EXPECT_EQ(DosPostEventSem(event), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosOpenEventSem(nullptr, &event), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(event), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(event), NO_ERROR);
    // Its thread is not the one that holds the mutex, though it took over that one's memory.
    EXPECT_EQ(DosOpenMutexSem(mutex), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(mutex, 0), ERROR_TIMEOUT);
    EXPECT_EQ(DosReleaseMutexSem(mutex), ERROR_NOT_OWNER);
    // _exit leaves out the clean-up that belongs to the parent's test run; the status carries the
    // child's failures back.
    _exit(HasFailure() ? 1 : 0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  // The post reaches the parent, and the child's close did not end an event that the parent still
  // has open.
  EXPECT_EQ(DosWaitEventSem(event, 0), NO_ERROR);
}

// Each handle is overwritten by the next but never closed, so they all stay taken while the piece
// waits.
PIECE(fills_the_table) {
  HEV event = 0;
  while (DosCreateEventSem(nullptr, &event, false) == NO_ERROR) continue;
  parent.send();
  parent.receive();
}

TEST(Processes, AFullTableIsClearedOfWhatTheDeadHeld) {
  HEV event = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &event, false), NO_ERROR);
  support::Process hoarder(fills_the_table);
  hoarder.receive();
  // The table is shared: this process holds a single event and still finds no room.
  EXPECT_EQ(DosCreateEventSem(nullptr, &event, false), ERROR_TOO_MANY_HANDLES);
  hoarder.kill();
  // The killed child closed nothing itself, so this call has to find its entries and free them.
  EXPECT_EQ(DosCreateEventSem(nullptr, &event, false), NO_ERROR);
}

}  // namespace
