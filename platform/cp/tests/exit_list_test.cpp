/*
 * Ends child processes in various ways and checks that their exit routines run in order, with the
 * right reason, after the other threads have stopped. The child registers the routines and starts
 * a worker that holds a mutex and keeps writing to a stream. The routines report over a channel,
 * and the parent compares the reports and then the exit status.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <thread>

#include "cp/processes.h"
#include "cp/threads.h"
#include "support/process.h"

namespace {

const support::Channel reports(support::Process::kChannel);
HMTX held_by_worker = 0;
HMTX held_by_first_thread = 0;
std::atomic<u64> worker_turns;

// Reports its reason, if it finds the other threads ended and their locks free.
void first_routine(u32 reason) {
  const u64 turns = worker_turns;
  const APIRET worker_lock = DosRequestMutexSem(held_by_worker, 0);
  const APIRET first_lock = DosRequestMutexSem(held_by_first_thread, 0);
  // This takes the locks of open streams, and would hang if the worker had been ended while it
  // held one.
  std::fflush(nullptr);
  DosSleep(5);
  // The sum is 0 only if both mutexes were granted at once and the worker made no turn during the
  // sleep.
  reports.send(worker_lock + first_lock + (worker_turns - turns));
  reports.send(reason);
  DosExitList(EXLST_EXIT, nullptr);
}

constexpr u64 kLast = 1234;
void last_routine(u32 /*reason*/) { reports.send(kLast); }
void removed_routine(u32 /*reason*/) { reports.send(~u64{0}); }

void work(void* /*unused*/) {
  FILE* stream = std::fopen("/dev/null", "w");
  DosRequestMutexSem(held_by_worker, SEM_INDEFINITE_WAIT);
  // Long writes keep the worker inside the C library for much of its time, which is where an
  // ending is hardest.
  for (;; ++worker_turns) std::fputs(std::string(3000, 'x').c_str(), stream);
}

void prepare() {
  const rlimit no_core{};
  setrlimit(RLIMIT_CORE, &no_core);
  // The order code sits in the second byte, and lower codes run first. Adding 92, 90 and 86 in
  // this sequence shows that the code decides, not the time of adding.
  DosExitList(EXLST_ADD + 256 * 92, last_routine);
  DosExitList(EXLST_ADD + 256 * 90, removed_routine);
  DosExitList(EXLST_ADD + 256 * 86, first_routine);
  DosExitList(EXLST_REMOVE, removed_routine);
  DosCreateMutexSem(nullptr, &held_by_worker, false);
  DosCreateMutexSem(nullptr, &held_by_first_thread, true);
  TID worker = 0;
  DosCreateThread(&worker, work, nullptr, 0);
  while (worker_turns == 0) DosSleep(1);
}

void expect_routines(const support::Process& process, u32 reason) {
  EXPECT_EQ(process.receive(), 0);
  EXPECT_EQ(process.receive(), reason);
  EXPECT_EQ(process.receive(), kLast);
}

struct Way {
  const char* name;
  void (*end)();
  u32 reason;
  int result;
};

// The page is mapped without access rights, so the write raises SIGSEGV.
void fault() { *static_cast<char*>(mmap(nullptr, 1, 0, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) = 1; }

template <int kSignal>
void receive_signal() {
  kill(getpid(), kSignal);
  for (;;) pause();
}

const Way kWays[] = {
    {"return", [] {}, TC_EXIT, 0},
    {"DosExit", [] { DosExit(EXIT_PROCESS, 3); }, TC_EXIT, 3},
    {"exit elsewhere", [] { std::thread(std::exit, 4).join(); }, TC_EXIT, 4},
    {"SIGTERM", receive_signal<SIGTERM>, TC_KILLPROCESS, 128 + SIGTERM},
    {"SIGINT", receive_signal<SIGINT>, TC_KILLPROCESS, 128 + SIGINT},
    {"SIGHUP, then return", [] { raise(SIGHUP); }, TC_KILLPROCESS, 128 + SIGHUP},
    {"fault", fault, TC_TRAP, 128 + SIGSEGV},
    {"abort", std::abort, TC_EXCEPTION, 128 + SIGABRT},
};

PIECE(ends_as_told) {
  for (const int each : {SIGINT, SIGHUP, SIGSEGV}) signal(each, SIG_DFL);
  prepare();
  kWays[parent.receive()].end();
}

TEST(ExitLists, RunInOrderAndAloneHoweverTheProcessEnds) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    support::Process process(ends_as_told);
    // The child gets the index of its way, as it looks the function up in its own table.
    process.send(&way - kWays);
    expect_routines(process, way.reason);
    EXPECT_EQ(process.wait(), way.result);
  }
}

// The ignored SIGHUP and the handled SIGTERM must not end the process. The fault then runs the
// routines, and the program's own handler still sets the result, 5.
PIECE(has_handlers_of_its_own) {
  signal(SIGHUP, SIG_IGN);
  signal(SIGTERM, [](int) {});
  signal(SIGSEGV, [](int) { _exit(5); });
  prepare();
  raise(SIGHUP);
  raise(SIGTERM);
  fault();
}

TEST(ExitLists, RespectTheProgramsOwnHandlers) {
  support::Process process(has_handlers_of_its_own);
  expect_routines(process, TC_TRAP);
  EXPECT_EQ(process.wait(), 5);
}

TEST(ExitLists, DoNotSwallowASignalToAChildThatIsBeingForked) {
  pthread_atfork(nullptr, nullptr, [] { raise(SIGTERM); });  // runs before the layer's own hook
  ASSERT_EQ(DosExitList(EXLST_ADD, [](u32) {}), NO_ERROR);
  const pid_t child = fork();
  // Reached only if the signal was lost, and then the status shows a normal exit.
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
}

}  // namespace
