// Attaching and detaching, and cycles that follow each other, also after kills.

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <future>
#include <list>
#include <random>
#include <thread>

#include "base/text.h"
#include "lists.h"
#include "oss_test.h"
#include "support/reader_locks.h"

using namespace std::chrono_literals;
using support::Process;
using testing::HasSubstr;
using testing::Not;

namespace {

void expect_server_serves() {
  u32 lock = 0;
  EXPECT_OK(oss_create_lock(&lock, 1));
  EXPECT_OK(oss_release_lock(lock));
  EXPECT_OK(oss_destroy_lock(lock));
}

void expect_no_cycle() {
  HEV gate = 0;
  void* memory = nullptr;
  EXPECT_EQ(server_pid(), 0);
  EXPECT_EQ(DosOpenEventSem(oss::kGateName, &gate), ERROR_SEM_NOT_FOUND);
  EXPECT_EQ(DosGetNamedSharedMem(&memory, oss::kServerMemoryName), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosGetNamedSharedMem(&memory, oss::OSS_NAME_LISTS), ERROR_FILE_NOT_FOUND);
}

void expect_whole_cycle() {
  ASSERT_OK(oss_init());
  expect_server_serves();
  EXPECT_OK(oss_term());
  expect_no_cycle();
}

void kill_server() {
  const int server = server_pid();
  ASSERT_NE(server, 0);
  const cp::ProcessKey key = cp::process_key(server);
  kill(server, SIGKILL);
  cp::wait_for_process_end(key, SEM_INDEFINITE_WAIT);
}

// ThreadSanitizer runs a thread of its own in every process.
#if defined(__SANITIZE_THREAD__)
constexpr std::ptrdiff_t kSanitizerThreads = 1;
#else
constexpr std::ptrdiff_t kSanitizerThreads = 0;
#endif

// Stopped while it holds a lock of the layer's tables, the server would hold up the whole root. So
// it is stopped only while it waits for requests, when a second thread of its watches a client.
void suspend_server() {
  const int server = server_pid();
  ASSERT_NE(server, 0);
  HQUEUE requests = 0;
  ASSERT_OK(DosOpenQueue(nullptr, &requests, oss::kRequestQueueName));
  const std::filesystem::path threads = text::format("/proc/%d/task", server);
  ASSERT_TRUE(support::eventually([&] {
    u32 waiting = 0;
    return DosQueryQueue(requests, &waiting) == NO_ERROR && waiting == 0 &&
           std::distance(std::filesystem::directory_iterator(threads), {}) == 2 + kSanitizerThreads;
  }));
  kill(server, SIGSTOP);
  ASSERT_TRUE(support::eventually([=] {
    return text::contains(support::read_file(text::format("/proc/%d/stat", server)), ") T ");
  }));
}

void await_requests(u32 count) {
  HQUEUE queue = 0;
  ASSERT_OK(DosOpenQueue(nullptr, &queue, oss::kRequestQueueName));
  ASSERT_TRUE(support::eventually([=] {
    u32 waiting = 0;
    return DosQueryQueue(queue, &waiting) == NO_ERROR && waiting >= count;
  }));
}

// Tells the result of its first oss_init, and ends with two clients when it is told to.
PIECE(client) {
  const OSS_RC rc = oss_init();
  if (rc == OSS_RC_OK) oss_init();
  parent.send(rc);
  parent.receive();
}

TEST(Cycle, LastsUntilTheLastClientHasGone) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_OK(init_tracing("OSS"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  ASSERT_OK(oss_init());
  const cp::ProcessKey server = cp::process_key(server_pid());

  EXPECT_OK(oss_term());
  expect_server_serves();
  EXPECT_OK(oss_term());
  EXPECT_FALSE(cp::process_lives(server));
  expect_no_cycle();
  EXPECT_OK(oss_term());

  const std::string trace = trace_file();
  std::size_t at = 0;
  for (const char* line :
       {"Spawning OSS server process...", "OSS server process is now talking to us...",
        "...and now we can talk back.", "Greeting server...", "oss_init() completed.",
        "Number of OSS clients for this process: 2.",
        "OSS user counts for: all processes = 1;  this process = 1.",
        "OSS user counts for: all processes = 0;  this process = 0.",
        "OSS is now separated from this process.", "OSS is being globally terminated."}) {
    at = trace.find(line, at);
    ASSERT_NE(at, std::string::npos) << line;
  }
  EXPECT_THAT(trace, Not(HasSubstr("returned")));
}

TEST(Cycle, NextOneStartsCleanButQueueNumbersCountOn) {
  ASSERT_OK(oss_init());
  EXPECT_OK(oss_set_named_variable("OLD", 1));
  const void* block = allocate(8);
  EXPECT_OK(oss_term());
  EXPECT_FALSE(cp::is_shared(block, 8));

  ASSERT_OK(oss_init());
  u32 value = 0;
  HQUEUE queue = 0;
  EXPECT_EQ(oss_query_named_variable("OLD", &value), OSS_RC_VARIABLE_NOT_FOUND);
  EXPECT_EQ(DosOpenQueue(nullptr, &queue, R"(\QUEUES\KVX\0)"), ERROR_QUE_NAME_NOT_EXIST);
  EXPECT_OK(DosOpenQueue(nullptr, &queue, R"(\QUEUES\KVX\1)"));
}

TEST(Cycle, OutlivesItsFirstProcess) {
  Process first(client);
  ASSERT_OK(first.receive());
  ASSERT_OK(oss_init());
  first.send();
  EXPECT_EQ(first.wait(), 0);
  expect_server_serves();
  EXPECT_OK(oss_set_named_variable("GUARDED_BY_A_MUTEX_OF_THE_FIRST", 1));
}

PIECE(detaches_and_stays) {
  EXPECT_OK(oss_init());
  parent.send(oss_term());
  parent.receive();
}

TEST(Cycle, DetachedProcessDoesNotBlockTheNextServer) {
  ASSERT_OK(oss_init());
  Process other(detaches_and_stays);
  EXPECT_OK(other.receive());
  EXPECT_OK(oss_term());
  expect_whole_cycle();
}

void come_and_go(int rounds) {
  for (int round = 0; round < rounds; ++round) {
    ASSERT_OK(oss_init());
    expect_server_serves();
    EXPECT_OK(oss_release_mem(allocate(100)));
    ASSERT_OK(oss_term());
    std::this_thread::sleep_for(round % 8 * 2ms);
  }
}

PIECE(comes_and_goes) {
  const std::jthread second(come_and_go, 40);
  come_and_go(40);
}

TEST(Cycle, AttachesRaceDetachesInThreadsAndProcesses) {
  std::list<Process> others;
  for (int i = 0; i < 3; ++i) others.emplace_back(comes_and_goes);
  for (Process& other : others) EXPECT_EQ(other.wait(), 0);
  expect_no_cycle();
}

TEST(Cycle, ExitListDetachesAProcessThatEnds) {
  setenv("KVX_TRACE", "OSS", 1);
  for (const bool terminated : {false, true}) {
    std::filesystem::remove("KVXTRACE.LOG");
    Process only(client);
    ASSERT_OK(only.receive());
    if (!terminated) only.send();
    EXPECT_EQ(terminated ? only.kill(SIGTERM) : only.wait(), terminated ? 128 + SIGTERM : 0);

    expect_no_cycle();
    EXPECT_THAT(trace_file(), HasSubstr("* OSS exit list function called...              *\r\n"));
    EXPECT_THAT(trace_file(), HasSubstr("Unwinding 2 user(s) from this process."));
    EXPECT_EQ(occurrences(trace_file(), "Unintercepted DosKillProcess."), terminated ? 1 : 0);
  }
}

// Forks when it has attached. The child attaches in its turn, once its parent has ended if it is
// told so, and then, when it is told to go on, uses the cycle. It tells how each call went.
PIECE(forks_when_attached) {
  const bool parent_ends = parent.receive() != 0;
  EXPECT_OK(oss_init());
  int parent_alive[2];
  ASSERT_EQ(pipe(parent_alive), 0);
  const pid_t child = fork();
  if (child != 0) {
    if (parent_ends) return;
    close(parent_alive[1]);
    waitpid(child, nullptr, 0);
    return;
  }
  close(parent_alive[1]);
  char ignored = 0;
  EXPECT_EQ(read(parent_alive[0], &ignored, 1), 0);
  parent.send(oss_init());
  parent.receive();
  u32 lock = 0;
  u32 sem = 0;
  qqueue_struct* queue = nullptr;
  void* block = nullptr;
  for (const OSS_RC rc :
       {oss_create_lock(&lock, 0), oss_create_sem(&sem, 0), oss_create_queue(&queue),
        odm_alloc_mem(&block, 16, __FILE__, __LINE__), oss_release_mem(block), oss_term()}) {
    parent.send(rc);
  }
  _exit(0);
}

TEST(Cycle, ForkedChildAttachesOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer cannot start threads in a child forked from threads";
#endif
  // Once this process has attached, the library's shared data outlives any parent; so first the
  // case where it goes with the parent.
  for (const bool parent_ends : {true, false}) {
    const char* const when = parent_ends ? "after its parent" : "beside its parent";
    Process forking(forks_when_attached);
    forking.send(parent_ends);
    EXPECT_OK(forking.receive()) << when;
    // A newcomer now finds the child's cycle, and joins it.
    ASSERT_OK(oss_init());
    expect_server_serves();
    forking.send();
    for (const char* call : {"oss_create_lock", "oss_create_sem", "oss_create_queue",
                             "odm_alloc_mem", "oss_release_mem", "oss_term"}) {
      EXPECT_OK(forking.receive()) << call << " " << when;
    }
    EXPECT_ANY_THROW(forking.receive());  // once the child has ended too
    EXPECT_EQ(forking.wait(), 0);
    expect_server_serves();
    EXPECT_OK(oss_term());
    expect_no_cycle();
  }
}

TEST(Kills, NextDetachUnwindsAKilledProcess) {
  ASSERT_OK(init_tracing("OSS"));
  Process victim(client);
  ASSERT_OK(victim.receive());
  victim.kill();
  EXPECT_OK(oss_term());
  EXPECT_THAT(trace_file(), HasSubstr("Unwinding 2 user(s) from this process."));
  expect_no_cycle();
}

TEST(Kills, NextAttachEndsTheServerOfKilledClients) {
  // The first time round, the library's shared data goes with the victim.
  for (int round = 0; round < 2; ++round) {
    Process victim(client);
    ASSERT_OK(victim.receive());
    const cp::ProcessKey old_server = cp::process_key(server_pid());
    victim.kill();
    expect_whole_cycle();
    EXPECT_FALSE(cp::process_lives(old_server));
  }
}

TEST(Kills, TheServerEndsWithItsLastClientAndNeverHoldsItsFolder) {
  const std::filesystem::path medium = support::drive_c() / "MEDIUM";
  std::filesystem::create_directory(medium);
  std::filesystem::current_path(medium);
  Process victim(client);
  std::filesystem::current_path(support::drive_c());
  ASSERT_OK(victim.receive());
  const int server = server_pid();
  EXPECT_TRUE(
      std::filesystem::equivalent(text::format("/proc/%d/cwd", server), support::drive_c()));

  const cp::ProcessKey key = cp::process_key(server);
  victim.kill();
  EXPECT_TRUE(cp::wait_for_process_end(key, 10'000));
  expect_no_cycle();
}

TEST(Kills, TheServerEndsWithItsLastClientWhileADetachedOneRuns) {
  ASSERT_OK(oss_init());
  Process victim(client);
  ASSERT_OK(victim.receive());
  const cp::ProcessKey server = cp::process_key(server_pid());
  EXPECT_OK(oss_term());
  victim.kill();
  EXPECT_TRUE(cp::wait_for_process_end(server, 30'000));
  expect_no_cycle();
}

TEST(Kills, TheServerStaysForAClientThatAttachedBeforeTheLastOneWasKilled) {
  Process victim(client);
  ASSERT_OK(victim.receive());
  suspend_server();
  ASSERT_OK(oss_init());
  victim.kill();
  kill(server_pid(), SIGCONT);
  expect_server_serves();
}

TEST(Kills, StoppedServerOfAnEndedCycleMakesTheNextAttachFailClearly) {
  Process victim(client);
  ASSERT_OK(victim.receive());
  suspend_server();
  const int server = server_pid();
  victim.kill();
  // It has no error log, as it has not begun a cycle.
  const std::filesystem::path output = support::root() / "newcomer.txt";
  Process newcomer(client, output);
  EXPECT_EQ(newcomer.receive(), OSS_RC_TIMEOUT);
  newcomer.kill();
  EXPECT_EQ(support::read_file(output),
            "KVXOSS: KVXOSSP.EXE, the server of this system, does not answer and does not end.\n");
  kill(server, SIGCONT);
  expect_whole_cycle();
}

TEST(Kills, ClientsOfAKilledServerGetErrors) {
  ASSERT_OK(oss_init());
  suspend_server();
  u32 lock = 0;
  auto waiting = std::async(std::launch::async, oss_create_lock, &lock, 0);
  await_requests(1);
  kill_server();
  EXPECT_NE(waiting.get(), OSS_RC_OK);
  EXPECT_EQ(oss_create_sem(&lock, 0), OSS_RC_QUEUE_INVALID);

  Process newcomer(client);
  EXPECT_NE(newcomer.receive(), OSS_RC_OK);
  EXPECT_OK(oss_term());
  expect_whole_cycle();
}

PIECE(asks_for_a_lock) {
  u32 lock = 0;
  EXPECT_OK(oss_init());
  EXPECT_OK(oss_create_lock(&lock, 0));
  parent.send();
  parent.receive();
  oss_create_lock(&lock, 0);
}

TEST(Kills, RequestOfAKilledClientIsNotAnsweredToTheNext) {
  ASSERT_OK(oss_init());
  Process victim(asks_for_a_lock);
  victim.receive();
  suspend_server();
  victim.send();
  await_requests(1);
  victim.kill();

  u32 sem = 0;
  auto created = std::async(std::launch::async, oss_create_sem, &sem, 1);
  await_requests(2);
  kill(server_pid(), SIGCONT);
  EXPECT_OK(created.get());
  EXPECT_OK(oss_wait_sem(sem, 0));
  expect_server_serves();
}

PIECE(cycles_until_killed) {
  for (bool told = false;; told = true) {
    u32 sem = 0;
    oss_init();
    oss_create_sem(&sem, 0);
    oss_term();
    if (!told) parent.send();
  }
}

TEST(Kills, AtAnyMomentLeaveTheWayFreeForTheNextCycle) {
  std::list<Process> victims;
  for (int i = 0; i < 4; ++i) victims.emplace_back(cycles_until_killed);
  for (Process& victim : victims) victim.receive();
  std::mt19937 random(std::random_device{}());
  const auto pause = [&] { std::this_thread::sleep_for(random() % 20'000 * 1us); };
  for (Process& victim : victims) {
    pause();
    if (const int server = server_pid()) kill(server, SIGKILL);
    pause();
    victim.kill();
  }
  expect_whole_cycle();
}

TEST(FailedAttach, ServerThatEndsDuringTheHandshake) {
  void* obstacle = nullptr;
  ASSERT_OK(DosAllocSharedMem(&obstacle, oss::kServerMemoryName, 16));
  EXPECT_NE(oss_init(), OSS_RC_OK);
  EXPECT_EQ(allocate(8), nullptr);
  DosFreeMem(obstacle);
  expect_whole_cycle();
}

TEST(FailedAttach, ServerThatGetsNoGate) {
  HEV obstacle = 0;
  ASSERT_OK(DosCreateEventSem(oss::kGateName, &obstacle, false));
  setenv("KVX_TRACE", "OSS", 1);
  Process first(client);
  EXPECT_NE(first.receive(), OSS_RC_OK);
  EXPECT_THAT(trace_file(), HasSubstr("hevRunning = 0"));
  DosCloseEventSem(obstacle);
  expect_whole_cycle();
}

// The server's program lies in a folder of libraries of the test's own, which another user may
// read.
TEST(Attach, IsNotHinderedByAnotherUserWhoLocksTheServerOrTheTrace) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can become another user";
  const std::filesystem::path libraries = support::root() / "libraries";
  std::filesystem::create_directory(libraries);
  for (const char* name : {"PLATCP.DLL", "PLATPRF.DLL", "KVXOSS.DLL", "KVXOSSP.EXE"}) {
    std::filesystem::copy(support::build_dir() / "bin" / name, libraries);
  }
  setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
  support::write_file("KVXTRACE.LOG", "");
  setenv("KVX_TRACE", "OSS", 1);
  for (const std::filesystem::path& file :
       {libraries / "KVXOSSP.EXE", support::drive_c() / "KVXTRACE.LOG"}) {
    const support::ReaderLocks locks(file);
    ASSERT_TRUE(locks.holds());
    Process first(client);
    EXPECT_EQ(first.receive(), OSS_RC_OK) << file;
    first.send();
    EXPECT_EQ(first.wait(), 0);
  }
  EXPECT_EQ(occurrences(trace_file(), "oss_init() completed."), 2);
}

TEST(FailedAttach, ServerThatIsMissing) {
  const std::filesystem::path libraries = support::root() / "libraries";
  std::filesystem::create_directory(libraries);
  std::filesystem::copy(support::build_dir() / "bin" / "PLATCP.DLL", libraries);
  setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
  setenv("KVX_TRACE", "OSS", 1);
  Process first(client);
  EXPECT_EQ(first.receive(), OSS_RC_NOT_FOUND);
  EXPECT_THAT(error_file(),
              HasSubstr("KVX1052:  Cannot start KVXOSSP.EXE or find\r\nit in the ORV"));
  for (const char* step : {" oin_start_server", " oin_init", " oss_init"}) {
    EXPECT_THAT(trace_file(), HasSubstr(step + std::string("() returned OSS rc: 5011.\r\n")));
  }
  EXPECT_EQ(occurrences(trace_file(), "returned OSS rc"), 3);
  expect_whole_cycle();
}

TEST(FailedAttach, FullNamePool) {
  ASSERT_OK(oss_init());
  expect_server_serves();
  void* pool = nullptr;
  void* last = nullptr;
  ASSERT_OK(DosGetNamedSharedMem(&pool, oss::kServerMemoryName));
  while (DosSubAllocMem(pool, &last, 16) == NO_ERROR) continue;
  EXPECT_EQ(Process(client).receive(), OSS_RC_NO_MEMORY);
  expect_server_serves();

  DosSubFreeMem(pool, last, 16);
  EXPECT_OK(Process(client).receive());
}

// Takes the server's pool but for room for one reply-queue name, which is zeroed. Null if no two
// free blocks lie side by side.
char* leave_room_for_one_name() {
  constexpr u32 kBlock = 8;
  constexpr u32 kRoom = 16;  // for \QUEUES\KVX\ and three digits
  void* pool = nullptr;
  EXPECT_OK(DosGetNamedSharedMem(&pool, oss::kServerMemoryName));
  std::vector<char*> taken;
  for (void* block = nullptr; DosSubAllocMem(pool, &block, kBlock) == NO_ERROR;) {
    taken.push_back(static_cast<char*>(block));
  }
  for (std::size_t i = 1; i < taken.size(); ++i) {
    if (taken[i] != taken[i - 1] + kBlock) continue;
    std::fill_n(taken[i - 1], kRoom, '\0');
    EXPECT_OK(DosSubFreeMem(pool, taken[i - 1], kRoom));
    return taken[i - 1];
  }
  return nullptr;
}

TEST(FailedAttach, NoneAfterGreetersWereKilledBeforeTheServerSawThem) {
  ASSERT_OK(oss_init());
  expect_server_serves();
  ASSERT_NE(leave_room_for_one_name(), nullptr);
  for (int round = 0; round < 3; ++round) {
    suspend_server();
    Process victim(client);
    ASSERT_OK(victim.receive()) << round;  // announced, not yet seen
    victim.kill();
    kill(server_pid(), SIGCONT);
  }
  EXPECT_OK(Process(client).receive());
  expect_server_serves();
}

// Attaches when it is told to.
PIECE(attaches_when_told) {
  parent.receive();
  parent.send(oss_init());
}

// Whether the traced process is about to write a trace line that holds `text`.
bool writes_trace(pid_t pid, std::string_view text) {
  __ptrace_syscall_info call{};
  ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call);
  if (call.op != PTRACE_SYSCALL_INFO_ENTRY || call.entry.nr != SYS_write) return false;
  std::string line(call.entry.args[2], '\0');
  const std::string memory = text::format("/proc/%d/mem", pid);
  std::ifstream(memory).seekg(call.entry.args[1]).read(line.data(), line.size());
  return text::contains(line, text);
}

// Lets the piece run to its greeting of the server, steps it from there one instruction at a
// time, and kills it once it has begun to write its reply queue's name into `room`.
void kill_while_writing_name(const char* room) {
  Process greeter(attaches_when_told);
  const pid_t pid = greeter.pid();
  int status = 0;
  ASSERT_EQ(ptrace(PTRACE_SEIZE, pid, 0, PTRACE_O_TRACESYSGOOD), 0);
  ptrace(PTRACE_INTERRUPT, pid, 0, 0);
  waitpid(pid, &status, 0);
  greeter.send();
  bool greeting = false;
  for (int signal = 0; room[0] == '\0';) {
    ptrace(greeting ? PTRACE_SINGLESTEP : PTRACE_SYSCALL, pid, 0, std::exchange(signal, 0));
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the greeter ended by itself";
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      greeting = writes_trace(pid, "Greeting server...");
    } else if (WSTOPSIG(status) != SIGTRAP && status >> 16 == 0) {
      signal = WSTOPSIG(status);  // the greeter's own
    }
  }
  EXPECT_EQ(greeter.kill(), 128 + SIGKILL);
}

TEST(FailedAttach, NoneAfterGreetersWereKilledWritingTheirName) {
  ASSERT_OK(init_tracing("OSS"));
  expect_server_serves();
  const char* const room = leave_room_for_one_name();
  ASSERT_NE(room, nullptr);
  for (int round = 0; round < 3; ++round) {
    kill_while_writing_name(room);
    EXPECT_OK(Process(client).receive()) << round;
  }
  expect_server_serves();
}

TEST(FailedAttach, Process257) {
  ASSERT_OK(oss_init());
  std::list<Process> others;
  for (int i = 1; i < 256; ++i) others.emplace_back(client);
  for (Process& other : others) ASSERT_OK(other.receive());
  EXPECT_EQ(Process(client).receive(), OSS_RC_RESOURCE_UNAVAILABLE);
  expect_server_serves();

  others.pop_front();
  EXPECT_OK(Process(client).receive());
}

// How many 8-byte blocks the pool has room for.
std::size_t free_blocks(void* pool) {
  std::vector<void*> taken;
  for (void* block = nullptr; DosSubAllocMem(pool, &block, 8) == NO_ERROR;) taken.push_back(block);
  for (void* block : taken) DosSubFreeMem(pool, block, 8);
  return taken.size();
}

TEST(ForgedRequests, FreeNothingInTheServersPool) {
  ASSERT_OK(oss_init());
  void* pool = nullptr;
  HQUEUE requests = 0;
  ASSERT_OK(DosGetNamedSharedMem(&pool, oss::kServerMemoryName));
  ASSERT_OK(DosOpenQueue(nullptr, &requests, oss::kRequestQueueName));
  expect_server_serves();  // so it is done with this process's name
  const std::size_t room = free_blocks(pool);
  // The server's handle cell and request record open its pool; the name that this process
  // announced follows them, and stays there when it has been freed.
  for (int round = 0; round < 2; ++round) {
    for (u32 offset = 0; offset < 40; offset += 4) {
      EXPECT_OK(
          DosWriteQueue(requests, {oss::OSS_NEW_PROCESS, 4, static_cast<char*>(pool) + offset}));
    }
  }
  expect_server_serves();
  // Else the next name could be taken where the record is, and a create would overwrite it.
  EXPECT_EQ(free_blocks(pool), room);

  Process newcomer(asks_for_a_lock);
  newcomer.receive();
  newcomer.send();
  EXPECT_EQ(newcomer.wait(), 0);
  expect_server_serves();
}

}  // namespace
